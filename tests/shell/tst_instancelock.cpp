#include "shell/instancelock.h"
#include "support/testservices.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestInstanceLock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secondHolderIsRefused();
    void lockOfDeadProcessIsTakenOver();

private:
    QTemporaryDir m_runtime;
};

void TestInstanceLock::initTestCase()
{
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    QCOMPARE(QFileInfo(InstanceLock::lockFilePath()).absolutePath(), m_runtime.path());
}

void TestInstanceLock::secondHolderIsRefused()
{
    TestServices t;
    InstanceLock first(t.services);
    QVERIFY(first.registerMutex());
    QVERIFY(first.held());
    // The file names its holder, so that a later start can tell a live one from a dead one.
    QFile file(InstanceLock::lockFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readLine().trimmed().toLongLong(), QCoreApplication::applicationPid());
    file.close();

    // Another process holding the same file is what a second instance sees.
    QLockFile other(InstanceLock::lockFilePath());
    QVERIFY(!other.tryLock(0));

    first.unregisterMutex();
    QVERIFY(!first.held());
    QVERIFY(other.tryLock(0));
    other.unlock();
}

void TestInstanceLock::lockOfDeadProcessIsTakenOver()
{
    // A lock file written by a process that has ended, as a crash would leave it.
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
    QVERIFY(shell.waitForStarted());
    const qint64 deadPid = shell.processId();
    QVERIFY(shell.waitForFinished());
    QFile file(InstanceLock::lockFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(deadPid) + "\nzuvo\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    file.close();

    TestServices t;
    InstanceLock lock(t.services);
    QVERIFY(lock.registerMutex());
    lock.unregisterMutex();
    QVERIFY(!QFile::exists(InstanceLock::lockFilePath()));
}

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"

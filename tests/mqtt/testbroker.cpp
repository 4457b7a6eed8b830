#include "mqtt/testbroker.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>
#include <QThread>

TestBroker::TestBroker()
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("output.log")), QIODevice::Append);
}

TestBroker::~TestBroker()
{
    stop();
}

void TestBroker::setListeners(const QStringList& addresses, quint16 port)
{
    m_addresses = addresses;
    m_port = port;
}

void TestBroker::setUser(const QString& user, const QByteArray& password)
{
    m_users = {{user, password}};
}

void TestBroker::addUser(const QString& user, const QByteArray& password)
{
    m_users.append({user, password});
}

QByteArray TestBroker::readmeAcl()
{
    QFile readme(QStringLiteral(ZUVO_SOURCE_DIR "/README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = readme.readAll();
    const qsizetype named = text.indexOf("(`/etc/mosquitto/quorvel.acl`)");
    const qsizetype open = named < 0 ? -1 : text.indexOf("\n```\n", named);
    const qsizetype close = open < 0 ? -1 : text.indexOf("\n```\n", open + 5);
    return close < 0 ? QByteArray() : text.mid(open + 5, close - open - 4);
}

quint16 TestBroker::freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// mosquitto's "$6$" form: base64(SHA-512(password + salt)), so no password goes on a command line
// (mosquitto_passwd -b would want it there).
bool TestBroker::writeConfig()
{
    if (m_port == 0)
        m_port = freePort();
    // As root, mosquitto would switch to its own user, who cannot read the test's private folder.
    QByteArray config =
        "user root\npersistence false\nlog_type all\nconnection_messages true\nlog_dest file " +
        m_dir.filePath(QStringLiteral("broker.log")).toUtf8() + '\n';
    for (const QString& address : std::as_const(m_addresses))
        config += "listener " + QByteArray::number(m_port) + ' ' + address.toUtf8() + '\n';
    if (m_users.isEmpty()) {
        config += "allow_anonymous true\n";
    } else {
        QFile passwords(m_dir.filePath(QStringLiteral("passwords")));
        if (!passwords.open(QIODevice::WriteOnly))
            return false;
        for (const auto& [user, password] : std::as_const(m_users)) {
            QByteArray salt(12, '\0');
            for (char& c : salt)
                c = char(QRandomGenerator::global()->bounded(256));
            const QByteArray hash =
                QCryptographicHash::hash(QByteArray(password + salt), QCryptographicHash::Sha512);
            passwords.write(
                QByteArray(user.toUtf8() + ":$6$" + salt.toBase64() + "$" + hash.toBase64() + "\n"));
        }
        passwords.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        config += "allow_anonymous false\npassword_file " + passwords.fileName().toUtf8() + '\n';
    }
    if (!m_acl.isEmpty()) {
        QFile acl(m_dir.filePath(QStringLiteral("acl")));
        if (!acl.open(QIODevice::WriteOnly))
            return false;
        acl.write(m_acl);
        config += "acl_file " + acl.fileName().toUtf8() + '\n';
    }
    QFile file(m_dir.filePath(QStringLiteral("mosquitto.conf")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(config + m_extraConfig);
    return true;
}

QString TestBroker::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("broker.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool TestBroker::start()
{
    if (!m_dir.isValid() || !writeConfig()) {
        m_error = QStringLiteral("the broker's config cannot be written");
        return false;
    }
    const qsizetype logBefore = log().size();
    QStringList command = m_wrapper;
    command << QStringLiteral("mosquitto") << QStringLiteral("-c")
            << m_dir.filePath(QStringLiteral("mosquitto.conf"));
    m_process.start(command.takeFirst(), command);
    if (!m_process.waitForStarted()) {
        m_error = QStringLiteral("mosquitto does not start: ") + m_process.errorString();
        return false;
    }
    // It says so once every listener is open.
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        const QString text = log().mid(logBefore);
        if (text.count(QStringLiteral("Opening ipv")) >= m_addresses.size() &&
            text.contains(QStringLiteral("running")))
            return true;
        if (m_process.state() != QProcess::Running)
            break;
        QTest::qWait(20);
    }
    m_error = QStringLiteral("mosquitto did not come up: ") + log().mid(logBefore);
    return false;
}

void TestBroker::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void TestBroker::kill()
{
    m_process.kill();
    m_process.waitForFinished();
}

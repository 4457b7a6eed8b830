#include "fileformats/xmlhostsfile.h"
#include "hostsfilefixture.h"
#include "support/faildevice.h"
#include "support/tinyfilesystem.h"
#include "support/withoutfileprivileges.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace Qt::StringLiterals;

namespace {
void addHosts(HostsFileFixture& f, int count)
{
    for (int n = 0; n < count; ++n) {
        HostRecord h;
        h.hostName = u"Сервер %1"_s.arg(n);
        h.ipAddress = u"10.0.%1.%2"_s.arg(n / 250).arg(n % 250 + 1);
        h.macAddress = u"00:00:00:00:%1:%2"_s.arg(n / 256, 2, 16, QLatin1Char('0'))
                           .arg(n % 256, 2, 16, QLatin1Char('0'));
        f.registry.addHost(h, true);
    }
}
} // namespace

class TestHostsFileSave : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the small file system; when it is empty, the test that needs it is skipped.
    QString m_tiny;

public:
    explicit TestHostsFileSave(QString tiny) : m_tiny(std::move(tiny)) {}

private slots:
    // Runs while tinyParent in main still exists, so the file system is removed before its parent
    // directory is deleted.
    void cleanupTestCase() { removeTinyFileSystem(m_tiny); }

    // The writer notices a device that stops taking bytes anywhere: at once, inside its first
    // block, at a block's end or far into the file.
    void xmlWriterReportsAFailingDevice_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::newRow("nothing fits") << qint64(0);
        QTest::newRow("a few bytes") << qint64(10);
        // Negative values are markers, as the size is known only after a full write: -2 becomes
        // half of it, -1 one byte less than it.
        QTest::newRow("half the file") << qint64(-2);
        QTest::newRow("all but the last byte") << qint64(-1);
    }

    void xmlWriterReportsAFailingDevice()
    {
        QFETCH(qint64, limit);
        HostsFileFixture f;
        addHosts(f, 300);
        // Room for 1 GiB lets the write complete, which gives the size and the bytes to measure
        // the cut-off write against.
        FailDevice roomy(qint64(1) << 30);
        QVERIFY(XmlHostsFile::write(roomy, f.inventory.hostTable, f.inventory.groupTable, QString()));
        const qint64 size = roomy.written().size();
        if (limit == -2)
            limit = size / 2;
        else if (limit == -1)
            limit = size - 1;
        FailDevice full(limit);
        QVERIFY(!XmlHostsFile::write(full, f.inventory.hostTable, f.inventory.groupTable, QString()));
        // What got through before the failure must be the start of the same file, with nothing
        // skipped or reordered.
        QVERIFY(roomy.written().startsWith(full.written()));
    }

    void failedSaveKeepsTheOldFileAndIsReported_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("report");
        QTest::newRow("XML") << u"hosts.xml"_s << u"The hosts file could not be saved."_s;
        QTest::newRow("MP") << u"hosts.mp"_s << u"SaveHostsList@4"_s;
    }

    void failedSaveKeepsTheOldFileAndIsReported()
    {
        QFETCH(QString, name);
        QFETCH(QString, report);
        if (m_tiny.isEmpty())
            QSKIP("needs a private tmpfs (Linux, CAP_SYS_ADMIN)");
        const QString path = m_tiny + u'/' + name;
        // Rows share this file system: hosts.xml from the first row would take up space and spoil
        // the later check that only the named file exists.
        for (const QString& file : QDir(m_tiny).entryList(QDir::Files))
            QFile::remove(m_tiny + u'/' + file);
        HostsFileFixture small;
        addHosts(small, 2);
        QVERIFY(small.hostsFile.saveHostsList(path, small.inventory.hostTable, small.inventory.groupTable));
        const QByteArray before = fileBytes(path);
        // The rest of the file system is taken, so that even a file of a few KiB, which
        // stays in Qt's write buffer until the end, cannot be written.
        const QString filler = m_tiny + u"/filler"_s;
        fillUp(filler);

        // A second fixture keeps the log line of the first, successful save out of the checks on
        // this one.
        HostsFileFixture large;
        addHosts(large, 12);
        const bool saved =
            large.hostsFile.saveHostsList(path, large.inventory.hostTable, large.inventory.groupTable);
        // Removed before the first check, because a failing QVERIFY leaves the function at once,
        // and because the listing below must not show the filler.
        QFile::remove(filler);
        QVERIFY(!saved);
        QCOMPARE(fileBytes(path), before);
        // No half-written temporary file is left behind either.
        QCOMPARE(QDir(m_tiny).entryList(QDir::Files), QStringList{name});
        QCOMPARE(large.t.prompts.messages.size(), 1);
        const RecordingPrompts::Message& message = large.t.prompts.messages.first();
        QCOMPARE(message.icon, UserPrompts::Icon::Critical);
        QVERIFY2(message.title == report || message.text.contains(report), qPrintable(message.text));
        QVERIFY(large.t.lines.filter(u"Saved file: "_s).isEmpty());
    }

    // Save and load share one size limit: a file one byte over it is not written (the old file
    // stays, the user is told), a file of exactly the limit is written and opens again.
    void saveNeverWritesAFileLoadRefuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("overLimit"); // bytes by which the new file exceeds the limit
        QTest::addColumn<QString>("report");
        const QString xmlReport = u"The hosts file could not be saved."_s;
        QTest::newRow("XML one byte over") << u"hosts.xml"_s << qint64(1) << xmlReport;
        QTest::newRow("XML at the limit") << u"hosts.xml"_s << qint64(0) << QString();
        QTest::newRow("MP one byte over") << u"hosts.mp"_s << qint64(1) << u"SaveHostsList@4"_s;
        QTest::newRow("MP at the limit") << u"hosts.mp"_s << qint64(0) << QString();
    }

    // Saves the same 40 hosts twice: first to a scratch file to learn their size, then with a
    // limit derived from it. If they take 9000 bytes, one byte over means a limit of 8999.
    void saveNeverWritesAFileLoadRefuses()
    {
        QFETCH(QString, name);
        QFETCH(qint64, overLimit);
        QFETCH(QString, report);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        HostsFileFixture small;
        addHosts(small, 2);
        QVERIFY(small.hostsFile.saveHostsList(path, small.inventory.hostTable, small.inventory.groupTable));
        const QByteArray before = fileBytes(path);

        HostsFileFixture large;
        addHosts(large, 40);
        // Keeps the suffix, because the path decides the format and so the size.
        const QString measure = dir.filePath(u"measure."_s + QFileInfo(name).suffix());
        QVERIFY(
            large.hostsFile.saveHostsList(measure, large.inventory.hostTable, large.inventory.groupTable));
        const qint64 size = QFileInfo(measure).size();
        QVERIFY(QFile::remove(measure));
        large.hostsFile.setSizeLimit(size - overLimit);
        // The measuring save succeeded and may have logged so; the checks below must see only the
        // limited save.
        large.t.prompts.messages.clear();
        large.t.lines.clear();

        const bool saved =
            large.hostsFile.saveHostsList(path, large.inventory.hostTable, large.inventory.groupTable);
        QCOMPARE(saved, overLimit == 0);
        if (saved) {
            HostsFileFixture reloaded;
            // Load has to accept a file of exactly the limit, just as save did.
            reloaded.hostsFile.setSizeLimit(size);
            QVERIFY(reloaded.hostsFile.loadFile(path, false));
            QCOMPARE(reloaded.inventory.hostCount, 40);
            return;
        }
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
        QCOMPARE(large.t.prompts.messages.size(), 1);
        const RecordingPrompts::Message& message = large.t.prompts.messages.first();
        QCOMPARE(message.icon, UserPrompts::Icon::Critical);
        QVERIFY2(message.title == report || message.text.contains(report), qPrintable(message.text));
        QVERIFY2(message.text.contains(u"larger than %1 bytes"_s.arg(size - overLimit)),
                 qPrintable(message.text));
        QVERIFY(large.t.lines.filter(u"Saved file: "_s).isEmpty());
    }

    // A writable hosts file in a folder the user cannot write to: the save used to rewrite the only
    // copy in place, and a kill half-way cut it short. It is refused with the reason; the old file
    // stays, byte for byte and as the same file.
    void saveInAnUnwritableFolderIsRefusedWithTheReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("XML") << u"hosts.xml"_s;
        QTest::newRow("MP") << u"hosts.mp"_s;
    }

    void saveInAnUnwritableFolderIsRefusedWithTheReason()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"hosts"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u'/' + name;
        HostsFileFixture small;
        addHosts(small, 2);
        QVERIFY(small.hostsFile.saveHostsList(path, small.inventory.hostTable, small.inventory.groupTable));
        const QByteArray before = fileBytes(path);
        const auto inodeOf = [](const QString& file) {
            struct stat info = {};
            return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_ino : ino_t(0);
        };
        const ino_t inode = inodeOf(path);
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

        HostsFileFixture large;
        addHosts(large, 12);
        bool saved = true;
        const bool ran = runWithoutFilePrivileges([&] {
            saved =
                large.hostsFile.saveHostsList(path, large.inventory.hostTable, large.inventory.groupTable);
        });
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!ran)
            QSKIP("the file permissions cannot be made to bind this test");
        QVERIFY(!saved);
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(inodeOf(path), inode);
        QCOMPARE(large.t.prompts.messages.size(), 1);
        const QString text = large.t.prompts.messages.first().text;
        QVERIFY2(text.contains(u"cannot be written to"_s) && text.contains(folder), qPrintable(text));
    }

    // A hosts file that is, or links to, something other than a regular file is never replaced: the
    // save used to rename its new file over the link's target, a device included. Through a link to
    // a regular file the save goes on working, and the link stays.
    void saveReplacesOnlyARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("link to a device") << u"device"_s << true;
        QTest::newRow("device") << u"device"_s << false;
        QTest::newRow("link to a FIFO") << u"fifo"_s << true;
        QTest::newRow("link to a folder") << u"folder"_s << true;
        QTest::newRow("link to a regular file") << u"file"_s << true;
    }

    void saveReplacesOnlyARegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, throughLink);
        if (m_tiny.isEmpty())
            QSKIP("needs a private tmpfs for a device node of its own (Linux, CAP_SYS_ADMIN)");
        for (const QString& file :
             QDir(m_tiny).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            QFile::remove(m_tiny + u'/' + file);
        QDir(m_tiny).rmdir(u"target"_s);
        const QString path = m_tiny + u"/hosts.xml"_s;
        const QString target = throughLink ? m_tiny + u"/target"_s : path;
        const QByteArray targetName = QFile::encodeName(target);
        if (kind == u"device")
            QVERIFY(::mknod(targetName.constData(), S_IFCHR | 0600, makedev(0, 0)) == 0); // of no driver
        else if (kind == u"fifo")
            QVERIFY(::mkfifo(targetName.constData(), 0600) == 0);
        else if (kind == u"folder")
            QVERIFY(QDir().mkdir(target));
        else
            QVERIFY(writeFile(target, "old"));
        if (throughLink)
            QVERIFY(QFile::link(target, path));

        HostsFileFixture f;
        addHosts(f, 2);
        const bool saved = f.hostsFile.saveHostsList(path, f.inventory.hostTable, f.inventory.groupTable);
        QCOMPARE(QFileInfo(path).isSymLink(), throughLink);
        struct stat info = {};
        QVERIFY(::stat(targetName.constData(), &info) == 0);
        if (kind == u"file") {
            QVERIFY(saved);
            QVERIFY(fileBytes(target).contains("00:00:00:00:00:01"));
            return;
        }
        QVERIFY(!saved);
        QVERIFY(kind == u"device" ? S_ISCHR(info.st_mode)
                : kind == u"fifo" ? S_ISFIFO(info.st_mode)
                                  : S_ISDIR(info.st_mode));
        QCOMPARE(QDir(m_tiny).entryList(QDir::Files | QDir::Hidden).filter(u".hosts"_s), QStringList());
        QCOMPARE(f.t.prompts.messages.size(), 1);
        const QString text = f.t.prompts.messages.first().text;
        QVERIFY2(text.contains(u"not a regular file"_s) && text.contains(path), qPrintable(text));
    }

    void mpFileIsCommentLinesThenHostLinesInUtf8()
    {
        HostsFileFixture f;
        addHosts(f, 1);
        const QString path = m_dir.filePath(u"hosts.mp"_s);
        QVERIFY(f.hostsFile.saveHostsList(path, f.inventory.hostTable, f.inventory.groupTable));
        // The hex escapes spell the name in UTF-8. Lines end in CR LF, tabs separate the fields,
        // and the seven repeats are the days, each with its flag ahead of three numbers. addHosts
        // sets no subnet, mask or icon, so this pins their defaults too.
        const QByteArray expected =
            "# This file is created by the Quorvel utility.  It contains the\r\n"
            "# mappings of IP address to sHostName and to physical address.\r\n"
            "# Each mapping should be kept on an individual line.  Items on a\r\n"
            "# line must be separated from each other by a space or tab.\r\n"
            "\r\n"
            "# Comments (such as these) may be inserted on individual lines\r\n"
            "# or following the physical address denoted by a '#' symbol.\r\n"
            "\r\n"
            "# Internet Address\tsHostName\tPhysical "
            "Address\tbIsDynamicHost\tbWakeOnAlarm\tDaysToWake\tUnused\t"
            "SubnetAddr.\tSubnetMask\tsComment\r\n"
            "10.0.0.1\t\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB5\xD1\x80 "
            "0\t00:00:00:00:00:00\tFalse\tFalse\t" +
            QByteArray("False;0;0;0;").repeated(7) +
            "\t0\t255.255.255.255\t255.0.0.0\t\t\t0\tworkstation_on.ico\t0\t0\tFalse\r\n";
        QCOMPARE(fileBytes(path), expected);
    }

    void activeGroupsComeFromTheGroupListInReverse()
    {
        HostsFileFixture f;
        f.inventory.groupTable = {GroupRecord{u"A"_s, {}, false, {}}, GroupRecord{u"B"_s, {}, false, {}}, {}};
        f.inventory.activeGroups = u"stale"_s;
        // Only the fifth hook is set, the one that supplies the group list. From All, A, B the
        // save leaves out All and writes the rest backwards as B,A; the stale text does not reach
        // the file.
        f.hostsFile.setHooks({{}, {}, {}, {}, [] {
                                  return QStringList{u"All"_s, u"A"_s, u"B"_s};
                              }});
        const QString path = m_dir.filePath(u"groups.xml"_s);
        QVERIFY(f.hostsFile.saveHostsList(path, f.inventory.hostTable, f.inventory.groupTable));
        QVERIFY(fileBytes(path).contains("<ActiveGroups>B,A</ActiveGroups>"));
        HostsFileFixture loaded;
        QVERIFY(loaded.hostsFile.loadFile(path, false));
        // Loading keeps the text as it stands and does not reverse it again.
        QCOMPARE(loaded.inventory.activeGroups, u"B,A"_s);
    }

    void emptyTablesWriteEmptyElements()
    {
        HostsFileFixture f;
        const QString path = m_dir.filePath(u"empty.xml"_s);
        QVERIFY(f.hostsFile.saveHostsList(path, f.inventory.hostTable, f.inventory.groupTable));
        // Hosts and ActiveGroups remain as empty elements, indented with tabs, and lines end in a
        // plain LF.
        QCOMPARE(fileBytes(path), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                             "<Dornquill>\n\t<Hosts/>\n\t<Groups>\n\t\t<ActiveGroups/>\n"
                                             "\t</Groups>\n</Dornquill>\n"));
    }

    void newFileIsTheEmptyDocument()
    {
        // Unlike a save of empty tables, this is the root element alone, without Hosts or Groups.
        QCOMPARE(XmlHostsFile::emptyDocument(),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Dornquill/>\n"));
    }
};

int main(int argc, char** argv)
{
    // The private file system must be made before any thread starts.
    QTemporaryDir tinyParent;
    const QString tiny = makeTinyFileSystem(tinyParent.filePath(u"tiny"_s));
    QCoreApplication app(argc, argv);
    // QTEST_GUILESS_MAIN would create the test object without arguments, but this class needs the
    // path, hence the handwritten main.
    TestHostsFileSave test(tiny);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostsfilesave.moc"

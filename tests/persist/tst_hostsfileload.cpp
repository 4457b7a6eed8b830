#include "fileformats/filecontents.h"
#include "fileformats/mphostsfile.h"
#include "hostsfilefixture.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {
// Selects the set of checks that fixtures() makes on prompts and log. None also demands a log line
// with the host count.
enum class Report
{
    None,
    CouldNotOpen, // the warning "Could not open the file"
    ErrorReport,  // the standard error report with the marker given
};
} // namespace

// Lets Report be a column type, which QTest stores through the meta-type system.
Q_DECLARE_METATYPE(Report)

class TestHostsFileLoad : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Loads happen on a copy, so that nothing can ever change the fixture itself.
    QString copyOfFixture(const QString& name)
    {
        // The folder is shared by all tests of the class and QFile::copy() does not overwrite, so
        // an earlier copy has to go first. An empty result means the copy failed.
        const QString copy = m_dir.filePath(name);
        QFile::remove(copy);
        return QFile::copy(hostsFixture(name), copy) ? copy : QString();
    }

    // Writes down the hooks in the order they are called. The lambdas hold a pointer to this
    // object, so it must outlive the HostsFile that they are given to.
    struct Recorder
    {
        QStringList calls;
        HostsFile::Hooks hooks()
        {
            // The caption hook records its text as it is, so a caption shows up in the list beside
            // the fixed words. The last hook is left empty.
            return {[this] { calls << u"pause"_s; },
                    [this] { calls << u"resume"_s; },
                    [this] { calls << u"clear view"_s; },
                    [this](const QString& c) { calls << c; },
                    {}};
        }
    };

private slots:
    void fixtures_data()
    {
        // The host count applies to failed loads too, since hosts read before an error may stay.
        // An empty detail matches any text and so checks nothing.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("hosts");
        QTest::addColumn<Report>("report");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("detail"); // part of the error report's text

        const QString none;
        QTest::newRow("empty document")
            << u"EmptyDocument.xml"_s << true << 0 << Report::None << none << none;
        QTest::newRow("host without optional fields")
            << u"HostWithoutOptionalFields.xml"_s << true << 1 << Report::None << none << none;
        QTest::newRow("same MAC in other letter case")
            << u"SameMacDifferentCase.xml"_s << true << 1 << Report::None << none << none;
        QTest::newRow("Windows-1252 declared")
            << u"Windows1252Declared.xml"_s << true << 1 << Report::None << none << none;
        // Indexes in these paths start at 0, so Host[1] is the second host. The first was already
        // added when the error came, hence one host although the load fails.
        QTest::newRow("host without timer: hosts before it stay")
            << u"SecondHostWithoutTimer.xml"_s << false << 1 << Report::ErrorReport << u"LoadFile@0"_s
            << u"Type mismatch: /Dornquill/Hosts/Host[1]/Timer/Day_1/WakeHour"_s;
        QTest::newRow("timer value that is no number")
            << u"NonNumericTimerValue.xml"_s << false << 0 << Report::ErrorReport << u"LoadFile@0"_s
            << u"Type mismatch: /Dornquill/Hosts/Host[0]/Timer/Day_3/WakeHour"_s;
        QTest::newRow("number out of range")
            << u"GridPositionOutOfRange.xml"_s << false << 0 << Report::ErrorReport << u"LoadFile@0"_s
            << u"Overflow: /Dornquill/Hosts/Host[0]/GridPositionX"_s;
        // Unlike the error reports above, these cases expect the plain warning and no hosts at
        // all; the reason goes to the log.
        QTest::newRow("not well-formed")
            << u"NotWellFormed.xml"_s << false << 0 << Report::CouldNotOpen << none << none;
        QTest::newRow("truncated host element: nothing is read")
            << u"TruncatedHostElement.xml"_s << false << 0 << Report::CouldNotOpen << none << none;
        QTest::newRow("other root element: not a hosts file")
            << u"OtherRootElement.xml"_s << false << 0 << Report::CouldNotOpen << none << u"<Foo>"_s;
        QTest::newRow("empty XML file")
            << u"Empty.xml"_s << false << 0 << Report::CouldNotOpen << none << none;
        QTest::newRow("binary XML file")
            << u"Binary.xml"_s << false << 0 << Report::CouldNotOpen << none << none;
        QTest::newRow("external entity is refused")
            << u"ExternalEntity.xml"_s << false << 0 << Report::CouldNotOpen << none << none;

        // From here on the fixtures are .mp files.
        QTest::newRow("comment lines only")
            << u"CommentLinesOnly.mp"_s << true << 0 << Report::None << none << none;
        QTest::newRow("three columns only")
            << u"ThreeColumnsOnly.mp"_s << true << 1 << Report::None << none << none;
        QTest::newRow("Windows-1252 MP file")
            << u"Windows1252.mp"_s << true << 1 << Report::None << none << none;
        QTest::newRow("UTF-8 MP file")
            << u"Utf8NonLatinNames.mp"_s << true << 1 << Report::None << none << none;
        QTest::newRow("line feeds only") << u"UnixLineEnds.mp"_s << true << 2 << Report::None << none << none;
        // The two formats differ here: an empty .mp file ends in an error report, while the empty
        // XML file above gets the warning.
        QTest::newRow("MP file without lines") << u"Empty.mp"_s << false << 0 << Report::ErrorReport
                                               << u"LoadFile@2"_s << u"Input past end of file"_s;
        QTest::newRow("binary MP file")
            << u"Binary.mp"_s << false << 0 << Report::CouldNotOpen << none << none;
    }

    // An MP line is capped before the file is decoded: one a byte over the cap refuses the file and the
    // log names the line; one at the cap is read.
    void overlongMpLineIsRefused_data()
    {
        QTest::addColumn<qsizetype>("overCap");
        QTest::newRow("at the cap") << qsizetype(0);
        QTest::newRow("one byte over") << qsizetype(1);
    }

    void overlongMpLineIsRefused()
    {
        QFETCH(qsizetype, overCap);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"hosts.mp"_s);
        const QByteArray start = "127.0.0.1\tpc2\tAA-BB-CC-DD-EE-02\t";
        QVERIFY(writeFile(path, "127.0.0.1\tpc1\tAA-BB-CC-DD-EE-01\r\n" + start +
                                    QByteArray(MpHostsFile::MaxLineBytes - start.size() + overCap, 'x') +
                                    "\r\n"));
        HostsFileFixture f;
        QCOMPARE(f.hostsFile.loadFile(path, false), overCap == 0);
        if (overCap == 0)
            return;
        QCOMPARE(f.t.prompts.messages.size(), 1);
        QVERIFY(!f.t.lines.filter(u"Line 2 is longer than"_s).isEmpty());
    }

    void fixtures()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, loaded);
        QFETCH(int, hosts);
        QFETCH(Report, report);
        QFETCH(QString, marker);
        QFETCH(QString, detail);

        const QString path = copyOfFixture(fixture);
        QVERIFY(!path.isEmpty());
        // Kept to prove later that a refused save left the file untouched.
        const QByteArray before = fileBytes(path);
        HostsFileFixture f;
        // A path from before the load shows the difference between a current file that was cleared
        // and one that was never set.
        f.inventory.currentHostsFile = u"/previous/hosts.xml"_s;
        QCOMPARE(f.hostsFile.loadFile(path, false), loaded);
        QCOMPARE(f.inventory.hostCount, hosts);
        QCOMPARE(f.inventory.currentHostsFile, loaded ? path : QString());
        // The current file is empty after a failed load, and that empty path is what the save
        // gets. It must refuse, even though hosts read before the error may still be in the table.
        if (!loaded) {
            // A file that was not read whole is never saved over.
            QVERIFY(!f.hostsFile.saveHostsList(f.inventory.currentHostsFile, f.inventory.hostTable,
                                               f.inventory.groupTable));
            QCOMPARE(fileBytes(path), before);
        }

        const QList<RecordingPrompts::Message>& messages = f.t.prompts.messages;
        switch (report) {
        case Report::None:
            QVERIFY(messages.isEmpty());
            // With one host, exactly one log line must contain "(1 Hosts)".
            QCOMPARE(f.t.lines.filter(u"(%1 Hosts)"_s.arg(hosts)).size(), 1);
            break;
        case Report::CouldNotOpen: {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.first().icon, UserPrompts::Icon::Warning);
            // The message for the user has just the path. What went wrong is expected in the log,
            // where the detail is looked for.
            QCOMPARE(messages.first().text, u"Could not open the file "_s + path + u"!"_s);
            // The log says why, naming the file.
            const QStringList why = f.t.lines.filter(u"Warning: LoadFile(): "_s + path + u": "_s);
            QCOMPARE(why.size(), 1);
            QVERIFY2(why.first().contains(detail), qPrintable(why.first()));
            break;
        }
        case Report::ErrorReport:
            QCOMPARE(messages.size(), 1);
            // The marker names the function and the place in it, such as LoadFile@0, so that two
            // errors with similar texts are told apart.
            QVERIFY2(f.reported(marker), qPrintable(messages.first().text));
            QVERIFY2(messages.first().text.contains(detail), qPrintable(messages.first().text));
            break;
        }
    }

    void valuesOfTheFixtures()
    {
        // One fixture serves all the loads below. A load that is no import replaces the table, so
        // index 0 belongs to the file loaded last.
        HostsFileFixture f;
        QVERIFY(f.hostsFile.loadFile(copyOfFixture(u"HostWithoutOptionalFields.xml"_s), false));
        const HostRecord& h = f.inventory.hostTable.at(0);
        QCOMPARE(h.isDynamicHost, false);
        QCOMPARE(h.comment, QString());
        QCOMPARE(h.connectionType, qint32(ConnectionLan));
        // Filled in as for every new host.
        QCOMPARE(h.subnetAddress, u"255.255.255.255"_s);
        QCOMPARE(h.iconFile, u"workstation_on.ico"_s);

        // Of two hosts whose MAC addresses differ just in letter case, the later one wins.
        QVERIFY(f.hostsFile.loadFile(copyOfFixture(u"SameMacDifferentCase.xml"_s), false));
        QCOMPARE(f.inventory.hostTable.at(0).hostName, u"later"_s);

        QVERIFY(f.hostsFile.loadFile(copyOfFixture(u"Windows1252Declared.xml"_s), false));
        QCOMPARE(f.inventory.hostTable.at(0).hostName, u"Büro"_s);

        QVERIFY(f.hostsFile.loadFile(copyOfFixture(u"Windows1252.mp"_s), false));
        QCOMPARE(f.inventory.hostTable.at(0).hostName, u"Büro"_s);
        // The euro sign exists in Windows-1252 but not in Latin-1, so decoding as Latin-1 would
        // fail here.
        QCOMPARE(f.inventory.hostTable.at(0).comment, u"Käse €"_s);

        QVERIFY(f.hostsFile.loadFile(copyOfFixture(u"Utf8NonLatinNames.mp"_s), false));
        QCOMPARE(f.inventory.hostTable.at(0).hostName, u"Сервер-東京"_s);
        QCOMPARE(f.inventory.hostTable.at(0).comment, u"Ελληνικά"_s);

        // Drops the log of the loads above, so that what is counted below comes from this load.
        f.t.lines.clear();
        const QString threeColumns = copyOfFixture(u"ThreeColumnsOnly.mp"_s);
        QVERIFY(f.hostsFile.loadFile(threeColumns, false));
        QCOMPARE(f.inventory.hostTable.at(0).macAddress, u"00:11:22:33:44:55"_s);
        // A warning that names the file and the line.
        QCOMPARE(f.t.lines
                     .filter(u"Warning: "_s + threeColumns +
                             u" line 10: host \"pc\" was read with replaced values ("_s)
                     .size(),
                 1);

        // The load returns false, yet the host before the faulty one is in the table.
        QVERIFY(!f.hostsFile.loadFile(copyOfFixture(u"SecondHostWithoutTimer.xml"_s), false));
        QCOMPARE(f.inventory.hostTable.at(0).hostName, u"first"_s);
    }

    void thousandsOfHostsWithOneMacAddressBecomeOne_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("tail");

        QByteArray timer = "<Timer>";
        // Seven days are written because a host with an incomplete timer ends the load with a type
        // mismatch. The replace() call fills in both the opening and the closing tag, such as
        // Day_1.
        for (int d = 1; d <= 7; ++d) {
            timer += QByteArray(
                         "<Day_%1><WakeHour>0</WakeHour><WakeMinute>0</WakeMinute><WakeSecond>0</WakeSecond>"
                         "<WakeEnabled>0</WakeEnabled></Day_%1>")
                         .replace("%1", QByteArray::number(d));
        }
        timer += "</Timer>";
        QTest::newRow("XML") << u"same.xml"_s << QByteArray("<Dornquill><Hosts>")
                             << "<Host><HostName>h</HostName><MACAddress>AA-bb-01</MACAddress>" + timer +
                                    "</Host>\n"
                             << QByteArray("</Hosts></Dornquill>");
        QTest::newRow("MP") << u"same.mp"_s << QByteArray() << QByteArray("10.0.0.1\th\taa-BB-01\r\n")
                            << QByteArray();
    }

    // The same line is repeated 20000 times. The first host is added and the other 19999 each
    // replace the one before, which is the number the warning must give.
    void thousandsOfHostsWithOneMacAddressBecomeOne()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, tail);
        const QString path = m_dir.filePath(name);
        QVERIFY(writeFile(path, head + line.repeated(20000) + tail));
        HostsFileFixture f;
        QVERIFY(f.hostsFile.loadFile(path, false));
        QCOMPARE(f.inventory.hostCount, 1);
        // The loss is never silent.
        QCOMPARE(f.t.lines
                     .filter(u"Warning: "_s + path +
                             u": 19999 hosts were replaced by a later host with the same MAC address."_s)
                     .size(),
                 1);
    }

    // "1 hosts were replaced".
    void oneReplacedHostIsCountedInTheSingular_data() { thousandsOfHostsWithOneMacAddressBecomeOne_data(); }
    void oneReplacedHostIsCountedInTheSingular()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, tail);
        const QString path = m_dir.filePath(name);
        QVERIFY(writeFile(path, head + line.repeated(2) + tail));
        HostsFileFixture f;
        QVERIFY(f.hostsFile.loadFile(path, false));
        QCOMPARE(f.t.lines
                     .filter(u"Warning: "_s + path +
                             u": 1 host was replaced by a later host with the same MAC address."_s)
                     .size(),
                 1);
    }

    // Pause comes first and resume last in every row, failed loads included, so that whatever was
    // paused does not stay so. The caption is set just after a successful load, and an import
    // touches neither view nor caption.
    void hooksRunAroundALoad_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("import");
        QTest::addColumn<QStringList>("calls");

        QTest::newRow("load") << u"HostWithoutOptionalFields.xml"_s << false
                              << QStringList{u"pause"_s, u"clear view"_s,
                                             u"Quorvel: HostWithoutOptionalFields.xml"_s, u"resume"_s};
        QTest::newRow("import keeps list and caption")
            << u"HostWithoutOptionalFields.xml"_s << true << QStringList{u"pause"_s, u"resume"_s};
        QTest::newRow("failed load leaves the caption")
            << u"NotWellFormed.xml"_s << false << QStringList{u"pause"_s, u"clear view"_s, u"resume"_s};
        QTest::newRow("load that ends in an error report")
            << u"Empty.mp"_s << false << QStringList{u"pause"_s, u"clear view"_s, u"resume"_s};
    }

    void hooksRunAroundALoad()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, import);
        // Declared before the fixture, so it is destroyed after the hooks that point to it.
        Recorder recorder;
        HostsFileFixture f;
        f.hostsFile.setHooks(recorder.hooks());
        // The result is not checked, because some rows are meant to fail and the order of the
        // calls is what counts.
        f.hostsFile.loadFile(copyOfFixture(fixture), import);
        QTEST(recorder.calls, "calls");
    }

    // Only regular files are read, and they are told apart before they are opened: a FIFO would block
    // open() for ever (a run that never ends and keeps the instance lock), /dev/zero would be read up
    // to the limit. Links are followed.
    void nonRegularFilesAreRefusedUnopened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("extension");
        for (const QString& extension : {u"xml"_s, u"mp"_s}) {
            // Four kinds with two extensions make eight rows, as XML and .mp files must both
            // refuse these paths.
            for (const QString& kind : {u"fifo"_s, u"link to a fifo"_s, u"link to /dev/zero"_s, u"folder"_s})
                QTest::addRow("%s, .%s", qPrintable(kind), qPrintable(extension)) << kind << extension;
        }
    }

    void nonRegularFilesAreRefusedUnopened()
    {
#ifndef Q_OS_UNIX
        QSKIP("FIFOs and /dev/zero are Unix files.");
#else
        QFETCH(QString, kind);
        QFETCH(QString, extension);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"hosts."_s + extension);
        // The FIFO is made for every kind. The "fifo" row moves it to the path under test, one row
        // links to it, and the others leave it unused.
        const QString fifo = dir.filePath(u"fifo"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (kind == u"fifo")
            QCOMPARE(::rename(QFile::encodeName(fifo).constData(), QFile::encodeName(path).constData()), 0);
        else if (kind == u"link to a fifo")
            QVERIFY(QFile::link(fifo, path));
        else if (kind == u"link to /dev/zero")
            QVERIFY(QFile::link(u"/dev/zero"_s, path));
        else
            QVERIFY(QDir().mkdir(path));
        // Should the FIFO be opened after all, writers that come and go end each read with an empty
        // file, so that the test fails instead of hanging.
        std::atomic<bool> done = false;
        std::thread unblocker([&] {
            // After the rename the FIFO is found at the path under test and no longer under its
            // first name.
            const QByteArray target = QFile::encodeName(kind == u"fifo" ? path : fifo);
            while (!done) {
                // Opening a FIFO for writing with O_NONBLOCK fails at once when nobody reads, so
                // this loop can't hang itself. Once a reader is waiting, the open succeeds, and
                // the close right after it gives that reader an end of file.
                const int fd = ::open(target.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        // A failed check returns from the test early, and destroying a thread that was not joined
        // would end the program. The guard is declared last of these, so it runs before the
        // thread, the flag and the folder go away.
        const auto stop = qScopeGuard([&] {
            done = true;
            unblocker.join();
        });

        FileContents contents;
        QString error;
        // The limit is 4 shifted by 20 bits, 4194304 bytes. It plays no part here, as the refusal
        // has to come from the kind of file.
        QVERIFY(!contents.read(path, qint64(4) << 20, error));
        QCOMPARE(error, u"Not a regular file."_s);
        QVERIFY(contents.bytes().isEmpty());

        HostsFileFixture f;
        QVERIFY(!f.hostsFile.loadFile(path, false));
        QVERIFY(f.inventory.currentHostsFile.isEmpty());
        QCOMPARE(f.t.prompts.messages.size(), 1);
        QVERIFY2(f.t.prompts.messages.first().text.contains(path),
                 qPrintable(f.t.prompts.messages.first().text));
        // For XML the reason is in the log and the prompt has just the path; for .mp the prompt
        // itself must give the reason.
        if (extension == u"xml")
            QCOMPARE(f.t.lines.filter(u"Warning: LoadFile(): "_s + path + u": Not a regular file."_s).size(),
                     1);
        else
            QVERIFY2(f.t.prompts.messages.first().text.contains(u"Not a regular file."_s),
                     qPrintable(f.t.prompts.messages.first().text));
#endif
    }

    void unknownExtensionReadsAndWritesNothing()
    {
        const QString path = m_dir.filePath(u"hosts.txt"_s);
        // The content would be a valid .mp line, so it is the extension alone that makes the load
        // fail.
        QVERIFY(writeFile(path, "10.0.0.1\tpc\taa-bb\r\n"));
        HostsFileFixture f;
        HostRecord h;
        h.macAddress = u"aa-cc"_s;
        // With this host in the table beforehand, the count of 0 below shows that the failed load
        // also emptied the table.
        f.registry.addHost(h, true);
        // Reported as a file that cannot be read, so that a script sees the failure.
        QVERIFY(!f.hostsFile.loadFile(path, false));
        QCOMPARE(f.inventory.hostCount, 0);
        QCOMPARE(f.inventory.currentHostsFile, QString());
        QCOMPARE(f.t.prompts.messages.size(), 1);
        QCOMPARE(f.t.prompts.messages.first().text, u"Could not open the file %1!"_s.arg(path));
        // Saving refuses the extension as well, and the bytes must be the same as before.
        QVERIFY(!f.hostsFile.saveHostsList(path, f.inventory.hostTable, f.inventory.groupTable));
        QCOMPARE(fileBytes(path), QByteArray("10.0.0.1\tpc\taa-bb\r\n"));
    }

    void importAddsMissingGroupsByNameAndKeepsTheCurrentOnes()
    {
        HostsFileFixture other;
        HostRecord imported;
        imported.macAddress = u"00:11:22:33:44:55"_s;
        imported.hostName = u"imported"_s;
        other.registry.addHost(imported, true);
        // The table ends with an empty record. "Lab" also exists on the importing side with
        // another comment, while "Garage" does not.
        other.inventory.groupTable = {GroupRecord{u"Lab"_s, u"theirs"_s, true, {}},
                                      GroupRecord{u"Garage"_s, QString(), false, {}}, GroupRecord{}};
        other.inventory.activeGroups = u"Garage"_s;
        const QString path = m_dir.filePath(u"import.xml"_s);
        QVERIFY(other.hostsFile.saveHostsList(path, other.inventory.hostTable, other.inventory.groupTable));

        HostsFileFixture f;
        HostRecord mine;
        mine.macAddress = u"aa:aa:aa:aa:aa:aa"_s;
        f.registry.addHost(mine, true);
        HostRecord replaced;
        // This has the MAC address of the host to be imported, so the import replaces it at index
        // 1 and the count stays 2.
        replaced.macAddress = u"00:11:22:33:44:55"_s;
        replaced.hostName = u"old name"_s;
        f.registry.addHost(replaced, true);
        f.inventory.groupTable = {GroupRecord{u"Office"_s, QString(), false, {}},
                                  GroupRecord{u"Lab"_s, u"mine"_s, false, {}}, GroupRecord{}};
        f.inventory.activeGroups = u"Office"_s;
        f.inventory.currentHostsFile = u"/home/me/hosts.xml"_s;

        // Office, Lab and the closing empty record become Office, Lab, Garage and the empty
        // record: the new group goes in before the end. Lab is matched by name and keeps its own
        // comment, and the imported active group is not taken over.
        QVERIFY(f.hostsFile.loadFile(path, true));
        QCOMPARE(f.inventory.hostCount, 2);
        QCOMPARE(f.inventory.hostTable.at(1).hostName, u"imported"_s);
        const GroupTable& groups = f.inventory.groupTable;
        QCOMPARE(groups.size(), 4);
        QCOMPARE(groups.at(0).groupName, u"Office"_s);
        QCOMPARE(groups.at(1).groupName, u"Lab"_s);
        QCOMPARE(groups.at(1).comment, u"mine"_s);
        QCOMPARE(groups.at(2).groupName, u"Garage"_s);
        QVERIFY(groups.at(3).groupName.isEmpty());
        QCOMPARE(f.inventory.activeGroups, u"Office"_s);
        QCOMPARE(f.inventory.currentHostsFile, u"/home/me/hosts.xml"_s);
    }

    void failedImportKeepsTheTablesAndTheCurrentFile()
    {
        HostsFileFixture f;
        HostRecord mine;
        mine.macAddress = u"aa:aa:aa:aa:aa:aa"_s;
        f.registry.addHost(mine, true);
        f.inventory.currentHostsFile = u"/home/me/hosts.xml"_s;
        // Loaded without import, this same fixture clears the current file. As an import it must
        // change nothing.
        QVERIFY(!f.hostsFile.loadFile(copyOfFixture(u"TruncatedHostElement.xml"_s), true));
        QCOMPARE(f.inventory.hostCount, 1);
        QCOMPARE(f.inventory.hostTable.at(0).macAddress, u"aa:aa:aa:aa:aa:aa"_s);
        QCOMPARE(f.inventory.currentHostsFile, u"/home/me/hosts.xml"_s);
    }

    void missingFileIsReported_data()
    {
        QTest::addColumn<QString>("name");
        // True expects the warning icon, false the critical one together with an error report
        // marked LoadFile@1.
        QTest::addColumn<bool>("warning");
        QTest::newRow("XML") << u"missing.xml"_s << true;
        QTest::newRow("MP") << u"missing.mp"_s << false;
    }

    void missingFileIsReported()
    {
        QFETCH(QString, name);
        QFETCH(bool, warning);
        HostsFileFixture f;
        QVERIFY(!f.hostsFile.loadFile(m_dir.filePath(name), false));
        QCOMPARE(f.t.prompts.messages.size(), 1);
        QCOMPARE(f.t.prompts.messages.first().icon,
                 warning ? UserPrompts::Icon::Warning : UserPrompts::Icon::Critical);
        // The marker is looked for in the .mp case only; the XML warning has none to check.
        QVERIFY(warning || f.reported(u"LoadFile@1"_s));
        QVERIFY(f.inventory.currentHostsFile.isEmpty());
        // Whichever way it is reported, the report names the file.
        QVERIFY(f.t.prompts.messages.first().text.contains(m_dir.filePath(name)));
    }
};

QTEST_GUILESS_MAIN(TestHostsFileLoad)
#include "tst_hostsfileload.moc"

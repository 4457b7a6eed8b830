#include "lan/lantest.h"
#include "shell/zuvohome.h"
#include "wake/packetreceiver.h"

#include <QLockFile>
#include <QRegularExpression>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The distinct MAC addresses are what ties a received packet to its host. Group names matter too:
// "Lab2" is not a group that any test lists in a hosts file, which wakesGroupsWhateverTheirCase()
// relies on.
const ZuvoHome::Host Pc1{QStringLiteral("pc1"), QStringLiteral("02:00:00:00:00:01"),
                         QStringLiteral("Office")};
const ZuvoHome::Host Pc2{QStringLiteral("pc2"), QStringLiteral("02:00:00:00:00:02"), QStringLiteral("Lab2")};
const ZuvoHome::Host Pc3{QStringLiteral("pc3"), QStringLiteral("02:00:00:00:00:03"),
                         QStringLiteral("Garage")};

// Turns "02:00:00:00:00:01" into the six raw bytes 02 00 00 00 00 01, the form in which the
// receiver is queried.
QByteArray macOf(const ZuvoHome::Host& host)
{
    // remove() edits the string in place, so it works on a copy of the const host's text.
    return QByteArray::fromHex(QString(host.mac).remove(QLatin1Char(':')).toLatin1());
}

} // namespace

// The built program, started as a process with a home of its own; the magic packets are received on
// the loopback address. Inside the test sandbox (as root) nothing can leave the machine at all.
class TestZuvo : public QObject
{
    Q_OBJECT

private slots:
    void wakesNamedHostsOfWakeFile_data();
    void wakesNamedHostsOfWakeFile();
    void wakesEveryHostOfTheName();
    void wakesGroupsWhateverTheirCase();
    void wakesEveryHostOfStandardFile();
    void bindsPacketSocket_data();
    void bindsPacketSocket();
    void secondInstance_data();
    void secondInstance();
    void failSafeWithoutDisplayKeepsSettings();
    void programOptions_data();
    void programOptions();
    void standardFileFollowsActionsInWindowMode();
    void statusReport_data();
    void statusReport();
    void closeRunExitCodes_data();
    void closeRunExitCodes();
    void unwritableLogFileIsReportedOnce();
    void logFileOnStandardError_data();
    void logFileOnStandardError();
    void windowThatCannotSaveEndsAtASignal();
    void statusReportShowsNoControlCharacters();
    void terminationDuringFirstStartMessage();
    void closeRunLeavesTheHostsFileAlone_data();
    void closeRunLeavesTheHostsFileAlone();
    void closeRunProbesNoHost_data();
    void closeRunProbesNoHost();
    void hostsFileThatIsAFifoEndsTheRun();
};

void TestZuvo::wakesNamedHostsOfWakeFile_data()
{
    // Both rows go through the same checks, so the two spellings of the command line have to
    // behave alike.
    QTest::addColumn<bool>("gnu");
    QTest::newRow("switches") << false;
    QTest::newRow("GNU spellings") << true;
}

void TestZuvo::wakesNamedHostsOfWakeFile()
{
    QFETCH(bool, gnu);
    ZuvoHome home;
    PacketReceiver receiver;
    // The receiver has to exist before the settings are written, because its port number goes into
    // them.
    home.setSettings({{QStringLiteral("ZuvoDestinationPort"), QString::number(receiver.port())}});
    // A folder with capitals: the path must survive as written.
    QDir(home.path(QString())).mkpath(QStringLiteral("My Hosts"));
    const QString file = home.writeHostsFile(QStringLiteral("My Hosts/Hosts.XML.xml"), {Pc1, Pc2, Pc3});
    // Covers three cases in one run: an exact name, a name in another case, and a name that
    // matches no host. The unknown name must not keep the other two from being woken.
    const QString names = QStringLiteral("pc1;PC2;nosuch");
    // The GNU form also mixes the two ways to pass a value: "--log-file=" joined to it, the others
    // as a separate argument. In both forms "-1" has to be read as the level's value although it
    // starts with a dash.
    const QStringList args =
        gnu ? QStringList{QStringLiteral("--wake"),      names,
                          QStringLiteral("--wake-file"), file,
                          QStringLiteral("--close"),     QStringLiteral("--log-file=") + home.logFile(),
                          QStringLiteral("--log-level"), QStringLiteral("-1")}
            : QStringList{QStringLiteral("/Wake"),
                          names,
                          QStringLiteral("/WakeFile"),
                          file,
                          QStringLiteral("/Close"),
                          QStringLiteral("/LogFile"),
                          home.logFile(),
                          QStringLiteral("/LogLevel"),
                          QStringLiteral("-1")};

    // "nosuch" is not in the file: a script sees that in the exit code.
    QCOMPARE(home.run(args, [&] { receiver.collect(); }), 1);

    for (const auto& host : {Pc1, Pc2}) {
        // Filtering by MAC keeps the check independent of the order in which the two hosts were
        // woken.
        const auto packets = receiver.forMac(macOf(host));
        // A wake sends the same packet twice. The size check must come first, since QCOMPARE
        // leaves the slot on failure and the lines below index both entries.
        QCOMPARE(packets.size(), 2);
        QCOMPARE(packets[0].data, PacketReceiver::expectedPacket(macOf(host)));
        QCOMPARE(packets[1].data, packets[0].data);
        // The second copy has to follow after a pause: a gap of 5 ms would mean that both left
        // together, one of 1500 ms that the run stalled. The limits apply to arrival times, so
        // they leave room for scheduling.
        const qint64 gap = packets[1].arrivedMs - packets[0].arrivedMs;
        QVERIFY2(gap >= 100 && gap <= 1000, qPrintable(QString::number(gap)));
    }
    // pc3 is in the file but was not named, so it must stay asleep.
    QCOMPARE(receiver.forMac(macOf(Pc3)).size(), 0);

    QVERIFY(home.logHas(QStringLiteral("Could not wake host 'nosuch'! (not found)")));
    // The log file starts with the level switch's own line; the version line came before the file was set.
    const QStringList lines = home.logLines();
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.first().endsWith(QStringLiteral("Debug: LogLevel changed to -1")),
             qPrintable(lines.first()));
    QVERIFY(!home.logHas(QStringLiteral("Quorvel v. ")));
    QVERIFY(home.logHas(QStringLiteral("pc1: ZUVO package send")));
    // The log uses the file's spelling "pc2", although the command line said "PC2".
    QVERIFY(home.logHas(QStringLiteral("pc2: ZUVO package send")));
    // A wake changes nothing the file keeps: it is not written.
    QVERIFY(home.stillHandWritten(file));
}

// One name, two cards: the command line wakes every host of the name, as web access does.
void TestZuvo::wakesEveryHostOfTheName()
{
    ZuvoHome home;
    PacketReceiver receiver;
    home.setSettings({{QStringLiteral("ZuvoDestinationPort"), QString::number(receiver.port())}});
    const ZuvoHome::Host secondCard{QStringLiteral("PC1"), QStringLiteral("02:00:00:00:00:04")};
    const QString file = home.writeHostsFile(QStringLiteral("hosts.xml"), {Pc1, Pc2, secondCard});
    QCOMPARE(home.run({QStringLiteral("/Wake"), QStringLiteral("pc1"), QStringLiteral("/WakeFile"), file,
                       QStringLiteral("/Close")},
                      [&] { receiver.collect(); }),
             0);
    QCOMPARE(receiver.forMac(macOf(Pc1)).size(), 2);
    QCOMPARE(receiver.forMac(macOf(secondCard)).size(), 2);
    QCOMPARE(receiver.forMac(macOf(Pc2)).size(), 0);
}

void TestZuvo::wakesGroupsWhateverTheirCase()
{
    ZuvoHome home;
    PacketReceiver receiver;
    home.setSettings({{QStringLiteral("ZuvoDestinationPort"), QString::number(receiver.port())}});
    // The last argument lists the groups that the file declares. "Garage" and "Lab2" are missing
    // from it, although pc3 and pc2 carry these names.
    const QString file = home.writeHostsFile(QStringLiteral("hosts.xml"), {Pc1, Pc2, Pc3},
                                             {QStringLiteral("Office"), QStringLiteral("Lab")});
    // The switches are in other cases than elsewhere, and the list ends in a comma. The empty
    // piece after that comma must not count as a group that was not found, or the exit code would
    // be 1 instead of 0.
    QCOMPARE(
        home.run({QStringLiteral("/WAKEGROUP"), QStringLiteral("office,LAB,"), QStringLiteral("/wakefile"),
                  file, QStringLiteral("/close"), QStringLiteral("/logfile"), home.logFile()},
                 [&] { receiver.collect(); }),
        0);
    QCOMPARE(receiver.forMac(macOf(Pc1)).size(), 2);
    QCOMPARE(receiver.forMac(macOf(Pc2)).size(), 2); // Lab2 belongs to Lab
    QCOMPARE(receiver.forMac(macOf(Pc3)).size(), 0);
    // Here the log repeats the group as typed, "office" and "LAB", not as the file spells it. The
    // count of 1 for LAB is pc2, matched through "Lab2".
    QVERIFY(home.logHas(QStringLiteral("Group waked: office (1 Hosts)")));
    QVERIFY(home.logHas(QStringLiteral("Group waked: LAB (1 Hosts)")));
}

void TestZuvo::wakesEveryHostOfStandardFile()
{
    ZuvoHome home;
    PacketReceiver receiver;
    // Written before the settings, because its path is stored in them.
    const QString file = home.writeHostsFile(QStringLiteral("standard.xml"), {Pc1, Pc2, Pc3});
    home.setSettings({{QStringLiteral("ZuvoDestinationPort"), QString::number(receiver.port())},
                      {QStringLiteral("StandartHostsFile"), file}});
    // /Wake stands without names and there is no /WakeFile, so the hosts come from the file in the
    // settings and the whole list is woken. "/Close" right after "/Wake" must be read as a switch,
    // not as a host name.
    QCOMPARE(home.run({QStringLiteral("/Wake"), QStringLiteral("/Close")}, [&] { receiver.collect(); }), 0);
    for (const auto& host : {Pc1, Pc2, Pc3})
        QCOMPARE(receiver.forMac(macOf(host)).size(), 2);
    QVERIFY(home.stillHandWritten(file));
}

void TestZuvo::bindsPacketSocket_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("sent");
    QTest::newRow("local address") << QStringLiteral("127.0.0.2") << true;
    // No interface has this address: the wake fails instead of leaving from another one.
    QTest::newRow("address missing") << QStringLiteral("192.0.2.77") << false;
}

void TestZuvo::bindsPacketSocket()
{
    QFETCH(QString, address);
    QFETCH(bool, sent);
    ZuvoHome home;
    PacketReceiver receiver;
    home.setSettings({{QStringLiteral("ZuvoDestinationPort"), QString::number(receiver.port())}});
    const QString file = home.writeHostsFile(QStringLiteral("hosts.xml"), {Pc1});
    QCOMPARE(home.run({QStringLiteral("/BindTo"), address, QStringLiteral("/Wake"), QStringLiteral("pc1"),
                       QStringLiteral("/WakeFile"), file, QStringLiteral("/Close"),
                       QStringLiteral("/LogFile"), home.logFile()},
                      [&] { receiver.collect(); }),
             sent ? 0 : 1); // a packet that could not be sent shows in the exit code
    // The callback drops what collect() returns during the run, so this check relies on the list
    // still holding the packets gathered then.
    const auto packets = receiver.collect();
    // This is the check that counts in the failing row, where the loop below has nothing to go
    // through.
    QCOMPARE(packets.size(), sent ? 2 : 0);
    for (const auto& packet : packets)
        QCOMPARE(packet.sender, address);
    QCOMPARE(home.logHas(QStringLiteral("pc1: ZUVO package send")), sent);
    // The address is fixed in the text because it is that of the failing row; in the other row the
    // line must be absent.
    QCOMPARE(
        home.logHas(QStringLiteral("pc1: Host not found or not ZUVO capable (Cannot bind to 192.0.2.77")),
        !sent);
}

void TestZuvo::secondInstance_data()
{
    // DisableInstanceCheck is stored as text, "0" or "1". With the check on, nobody can answer the
    // question in this run, so it counts as "no": no packets and exit code 3, which differs from
    // the 1 of a failed wake and the 2 of an unreadable file.
    QTest::addColumn<QString>("disableCheck");
    QTest::addColumn<int>("packets");
    QTest::addColumn<int>("exitCode");
    // A wake that never happened must not read as done to cron.
    QTest::newRow("question takes its safe answer") << QStringLiteral("0") << 0 << 3;
    QTest::newRow("instance check disabled") << QStringLiteral("1") << 2 << 0;
}

void TestZuvo::secondInstance()
{
    QFETCH(QString, disableCheck);
    QFETCH(int, packets);
    QFETCH(int, exitCode);
    ZuvoHome home;
    PacketReceiver receiver;
    home.setSettings({{QStringLiteral("ZuvoDestinationPort"), QString::number(receiver.port())},
                      {QStringLiteral("DisableInstanceCheck"), disableCheck}});
    const QString file = home.writeHostsFile(QStringLiteral("hosts.xml"), {Pc1});
    // The lock of a running first instance (this test process is alive).
    QLockFile first(home.lockFile());
    // A timeout of 0 means that the lock is taken at once or the test fails. The object must live
    // until the end of the slot, because its destructor releases the lock and the child would then
    // find no first instance.
    QVERIFY(first.tryLock(0));

    QCOMPARE(home.run({QStringLiteral("/Wake"), QStringLiteral("pc1"), QStringLiteral("/WakeFile"), file,
                       QStringLiteral("/Close"), QStringLiteral("/LogFile"), home.logFile()},
                      [&] { receiver.collect(); }),
             exitCode);
    QCOMPARE(receiver.collect().size(), packets);
    // With the check disabled the wake goes ahead, and the packet count and exit code above
    // already prove it.
    if (packets == 0) {
        QVERIFY(home.logHas(
            QStringLiteral("The Quorvel seems to be running. Do you want to start it again? -> no")));
        // Nothing was loaded, so no hosts file is written; the first instance keeps its lock.
        QVERIFY(home.stillHandWritten(file));
        QVERIFY(QFile::exists(home.lockFile()));
    }
}

void TestZuvo::failSafeWithoutDisplayKeepsSettings()
{
    ZuvoHome home;
    // Two settings with recognizable values, to be compared after the run.
    home.setSettings({{QStringLiteral("ZuvoDestinationPort"), QStringLiteral("4242")},
                      {QStringLiteral("RefreshTime"), QStringLiteral("7000")}});
    QString output;
    QCOMPARE(home.run({QStringLiteral("/FailSafe"), QStringLiteral("/Close"), QStringLiteral("/LogFile"),
                       home.logFile()},
                      {}, &output),
             0);
    QVERIFY(home.logHas(QStringLiteral("Running in FailSafe mode. Nothing Loaded!")));
    QVERIFY2(output.contains(QStringLiteral("The settings were not changed.")), qPrintable(output));
    // Without anyone to confirm, the stored settings are neither replaced nor emptied.
    QSettings settings(home.settingsFile(), QSettings::IniFormat);
    // A new QSettings object reads what the ended process left on disk. A key that had been
    // removed would come back as an empty string and fail against "4242" just as a replaced value
    // would.
    QCOMPARE(settings.value(QStringLiteral("Settings/ZuvoDestinationPort")).toString(),
             QStringLiteral("4242"));
    QCOMPARE(settings.value(QStringLiteral("Settings/RefreshTime")).toString(), QStringLiteral("7000"));
}

void TestZuvo::programOptions_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    // What needs no window is answered alike by both programs.
    for (const char* program : {"zuvo", "zuvod"}) {
        const QString path = QStringLiteral(ZUVO_BIN_DIR "/") + QLatin1String(program);
        const auto row = [program](const char* name) -> QTestData& {
            return QTest::addRow("%s: %s", program, name);
        };
        row("help") << path << QStringList{QStringLiteral("--help")} << 0
                    << QStringLiteral("--wake-file FILE");
        row("version") << path << QStringList{QStringLiteral("--version")} << 0
                       << QStringLiteral("%1 (Quorvel) " ZUVO_VERSION).arg(QLatin1String(program));
        row("unknown option") << path << QStringList{QStringLiteral("--wakeup")} << 2
                              << QStringLiteral("unknown option --wakeup");
        row("status without hosts file")
            << path << QStringList{QStringLiteral("--status")} << 2 << QStringLiteral("no hosts file");
        row("status of a file type it cannot read")
            << path
            << QStringList{QStringLiteral("--status"), QStringLiteral("--wake-file"),
                           QStringLiteral("hosts.txt")}
            << 2 << QStringLiteral("cannot be read");
        row("wake file without its file")
            << path
            << QStringList{QStringLiteral("/Wake"), QStringLiteral("pc1"), QStringLiteral("/WakeFile"),
                           QStringLiteral("/Close")}
            << 2 << QStringLiteral("/WakeFile needs a file name");
    }
    QTest::newRow("zuvo: window without display") << QStringLiteral(ZUVO_BIN_DIR "/zuvo") << QStringList{}
                                                  << 2 << QStringLiteral("no display available");
    QTest::newRow("zuvod: no window at all") << QStringLiteral(ZUVO_BIN_DIR "/zuvod") << QStringList{} << 2
                                             << QStringLiteral("this needs the window");
    QTest::newRow("zuvod: no scanner window")
        << QStringLiteral(ZUVO_BIN_DIR "/zuvod") << QStringList{QStringLiteral("--scan-window")} << 2
        << QStringLiteral("this needs the window");
}

void TestZuvo::programOptions()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    ZuvoHome home;
    home.headlessProgram = program;
    QString printed;
    QCOMPARE(home.run(args, {}, &printed), exitCode);
    QVERIFY2(printed.contains(output), qPrintable(printed));
}

void TestZuvo::standardFileFollowsActionsInWindowMode()
{
    ZuvoHome home;
    PacketReceiver receiver;
    // The two files share no host, so a packet for pc1 can only stem from the action's file.
    const QString actionFile = home.writeHostsFile(QStringLiteral("action.xml"), {Pc1});
    const QString standard = home.writeHostsFile(QStringLiteral("standard.xml"), {Pc2, Pc3});
    home.setSettings({{QStringLiteral("ZuvoDestinationPort"), QString::number(receiver.port())},
                      {QStringLiteral("StandartHostsFile"), standard},
                      {QStringLiteral("MinimizeToTray"), QStringLiteral("1")}});
    QProcess zuvo;
    home.prepare(zuvo, true);
    // There is no /Close, so the program stays open after the wake and goes on to load its
    // standard file.
    zuvo.setArguments({QStringLiteral("/Wake"), QStringLiteral("pc1"), QStringLiteral("/WakeFile"),
                       actionFile, QStringLiteral("/LogFile"), home.logFile()});
    zuvo.start();
    QVERIFY(zuvo.waitForStarted());
    // Gives the index of the first log line that names the file and says "was loaded", or -1 while
    // there is none. It reads the log anew at each call, so it can be polled.
    const auto loadedLine = [&](const QString& file) {
        const QStringList lines = home.logLines();
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].contains(file) && lines[i].contains(QStringLiteral("was loaded")))
                return i;
        }
        return -1;
    };
    // The standard file is loaded last, so its line shows that the action is over. Startup takes a
    // varying time, hence polling for up to 15 seconds instead of a fixed wait.
    QTRY_VERIFY_WITH_TIMEOUT(loadedLine(standard) >= 0, 15000);
    // The log tells of sending, not of arrival, so both copies are awaited before they are
    // counted.
    QVERIFY(receiver.waitFor(2));
    QCOMPARE(receiver.forMac(macOf(Pc1)).size(), 2);
    const QStringList lines = home.logLines();
    // indexOf() with a regular expression has to match the whole line; the leading ".*" takes in
    // whatever the log puts before the message.
    const int woken = int(lines.indexOf(QRegularExpression(QStringLiteral(".*pc1: ZUVO package send$"))));
    QVERIFY(woken >= 0);
    QVERIFY(loadedLine(actionFile) < woken);
    QVERIFY(woken < loadedLine(standard));

    // Asked to end by the system, the program leaves through its exit and writes the standard file back.
    zuvo.terminate();
    QVERIFY(zuvo.waitForFinished(10000));
    // Tells a program that left through its own exit from one that was killed by the signal. The
    // exit code below has a meaning only in the first case.
    QCOMPARE(zuvo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(zuvo.exitCode(), 0);
    QVERIFY(!home.stillHandWritten(standard));
    // The action's file was replaced by the standard file before it could be written.
    QVERIFY(home.stillHandWritten(actionFile));
    QVERIFY(!QFile::exists(home.lockFile()));
}

void TestZuvo::statusReport_data()
{
    QTest::addColumn<bool>("secondAnswers");
    QTest::addColumn<int>("exitCode");
    // A report in which one host is silent gives 1, so a script can tell the two results apart
    // without reading the text.
    QTest::newRow("all answer") << true << 0;
    QTest::newRow("one is silent") << false << 1;
}

void TestZuvo::statusReport()
{
    QFETCH(bool, secondAnswers);
    QFETCH(int, exitCode);
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    QVERIFY2(lan.isReady(), qPrintable(lan.error()));
    LanHost* first = lan.addHost(QStringLiteral("192.0.2.11"));
    LanHost* second = lan.addHost(QStringLiteral("192.0.2.12"));
    // Both pointers are checked before the next line dereferences one of them.
    QVERIFY2(first && second, qPrintable(lan.error()));
    QVERIFY(lan.setAnswersEcho(*second, secondAnswers));

    ZuvoHome home;
    // The hosts take MAC and IP address from the virtual LAN, so the file describes machines that
    // really exist there. The empty braces leave the group blank.
    const QString file = home.writeHostsFile(
        QStringLiteral("lan.xml"), {{QStringLiteral("one"), first->macAddress, {}, first->address},
                                    {QStringLiteral("two"), second->macAddress, {}, second->address}});
    QString output;
    QCOMPARE(home.run({QStringLiteral("--status"), QStringLiteral("--wake-file"), file}, {}, &output),
             exitCode);
    // The output ends in a newline, which would give an empty third piece; skipping it leaves one
    // line per host.
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QStringList one = lines[0].split(QLatin1Char('\t'));
    QCOMPARE(one.size(), 4);
    QCOMPARE(one.mid(0, 3), (QStringList{QStringLiteral("one"), first->address, QStringLiteral("Online")}));
    QVERIFY2(one[3].endsWith(QStringLiteral(" ms")), qPrintable(one[3]));
    const QStringList two = lines[1].split(QLatin1Char('\t'));
    // value() gives an empty string when a column is missing, where operator[] would read out of
    // range.
    QCOMPARE(two.value(2), secondAnswers ? QStringLiteral("Online") : QStringLiteral("Offline"));
    QCOMPARE(two.value(3) == QStringLiteral("-"), !secondAnswers);
    // A report only reads: the hosts file stays as it was.
    QVERIFY(home.stillHandWritten(file));
}

void TestZuvo::closeRunExitCodes_data()
{
    QTest::addColumn<QStringList>("args"); // FILE stands for the hosts file
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("exitCode");
    // A null array means "keep the hosts file as written". The test asks isNull(), so an array
    // that is empty but not null would empty the file instead.
    const QByteArray none;
    QTest::newRow("every host found") << QStringList{QStringLiteral("/Wake"), QStringLiteral("pc1;pc2")}
                                      << none << QStringLiteral("hosts.xml") << 0;
    // Partial success still counts as failure: pc1 is woken, but the exit code is 1.
    QTest::newRow("a name not found") << QStringList{QStringLiteral("/Wake"), QStringLiteral("pc1;nosuch")}
                                      << none << QStringLiteral("hosts.xml") << 1;
    QTest::newRow("a group not found")
        << QStringList{QStringLiteral("/WakeGroup"), QStringLiteral("Office,Nowhere")} << none
        << QStringLiteral("hosts.xml") << 1;
    QTest::newRow("group switch without groups")
        << QStringList{QStringLiteral("/WakeGroup")} << none << QStringLiteral("hosts.xml") << 1;
    // From here on the file itself is the problem, which gives 2 instead of 1: broken XML, then
    // valid XML with a foreign root element, then a file name ending in .txt.
    QTest::newRow("hosts file not well-formed")
        << QStringList{QStringLiteral("/Wake"), QStringLiteral("pc1")} << QByteArray("<Dornquill><Hosts>")
        << QStringLiteral("hosts.xml") << 2;
    QTest::newRow("hosts file of another kind")
        << QStringList{QStringLiteral("/Wake"), QStringLiteral("pc1")}
        << QByteArray("<?xml version=\"1.0\"?><Foo><Hosts/></Foo>\n") << QStringLiteral("hosts.xml") << 2;
    QTest::newRow("unknown file type") << QStringList{QStringLiteral("/Wake"), QStringLiteral("pc1")}
                                       << QByteArray("pc1\n") << QStringLiteral("hosts.txt") << 2;
}

void TestZuvo::closeRunExitCodes()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, contents);
    QFETCH(QString, name);
    QFETCH(int, exitCode);
    ZuvoHome home;
    PacketReceiver receiver;
    home.setSettings({{QStringLiteral("ZuvoDestinationPort"), QString::number(receiver.port())}});
    QString file = home.writeHostsFile(name, {Pc1, Pc2, Pc3}, {QStringLiteral("Office")});
    // Replaces the hosts file with the row's own bytes. The inner scope closes the file, which
    // flushes it before the program reads it.
    if (!contents.isNull()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(contents);
    }
    // Keeps the bytes for the comparison after the run; the lambda closes the file again before
    // the program starts.
    const QByteArray before = [&] {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }();
    QString output;
    QCOMPARE(home.run(
                 args + QStringList{QStringLiteral("/WakeFile"), file, QStringLiteral("/Close"),
                                    QStringLiteral("/LogFile"), home.logFile()},
                 [&] { receiver.collect(); }, &output),
             exitCode);
    if (exitCode == 2) {
        // Nothing is ever saved over a file that could not be read, and the log says why.
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), before);
        QVERIFY(home.logHas(QStringLiteral("LoadFile(): ") + file + QStringLiteral(": ")));
    }
    // The level word is written once.
    QVERIFY2(!output.contains(QStringLiteral("Error: Error")), qPrintable(output));
    QVERIFY(!home.logHas(QStringLiteral("Error: Error")));
    QVERIFY(!home.logHas(QStringLiteral("Warning: Warning")));
}

void TestZuvo::unwritableLogFileIsReportedOnce()
{
    ZuvoHome home;
    PacketReceiver receiver;
    home.setSettings({{QStringLiteral("ZuvoDestinationPort"), QString::number(receiver.port())}});
    const QString file = home.writeHostsFile(QStringLiteral("hosts.xml"), {Pc1});
    QString output;
    // The folder of the log file does not exist. The wake must still succeed with exit code 0,
    // since a missing log is no reason to leave a host asleep.
    QCOMPARE(home.run(
                 {QStringLiteral("/Wake"), QStringLiteral("pc1"), QStringLiteral("/WakeFile"), file,
                  QStringLiteral("/Close"), QStringLiteral("/LogFile"),
                  home.path(QStringLiteral("missing/folder/zuvo.log"))},
                 [&] { receiver.collect(); }, &output),
             0);
    // Each further log line would meet the same problem, so the count shows that the message is
    // not repeated. The text is compared letter for letter with the one the program prints.
    QCOMPARE(output.count(QStringLiteral("Cannot wirte to the logfile!")), 1);
    QVERIFY(output.contains(QStringLiteral("missing/folder/zuvo.log")));
}

// `--log-file /dev/stderr`: every line used to come after Qt's "QFile::at: Cannot set file position 0"
// on a pipe, and into a file the log's own descriptor wrote over the program's messages.
void TestZuvo::logFileOnStandardError_data()
{
    QTest::addColumn<bool>("intoFile");
    QTest::newRow("pipe") << false;
    QTest::newRow("file") << true;
}

void TestZuvo::logFileOnStandardError()
{
    QFETCH(bool, intoFile);
    ZuvoHome home;
    const QString errors = home.path(QStringLiteral("stderr.txt"));
    QProcess zuvo;
    home.prepare(zuvo);
    if (intoFile)
        zuvo.setStandardErrorFile(errors);
    zuvo.setArguments({QStringLiteral("--status"), QStringLiteral("--wake-file"),
                       home.path(QStringLiteral("missing.xml")), QStringLiteral("--log-file"),
                       QStringLiteral("/dev/stderr")});
    zuvo.start();
    QVERIFY(zuvo.waitForFinished(20000));
    QString output = QString::fromLocal8Bit(zuvo.readAllStandardError());
    if (intoFile) {
        QFile in(errors);
        QVERIFY(in.open(QIODevice::ReadOnly));
        output = QString::fromLocal8Bit(in.readAll());
    }
    QVERIFY2(!output.contains(QStringLiteral("QFile::")), qPrintable(output));
    // The log's line and the program's own message, each whole, in the order written.
    const qsizetype logLine = output.indexOf(QStringLiteral("] Language English.lng loaded.\n"));
    const qsizetype message = output.indexOf(QStringLiteral("zuvo: the hosts file"));
    QVERIFY2(logLine >= 0 && message > logLine, qPrintable(output));
}

// Ended by the system while its hosts file cannot be saved (here a folder has taken its place), the
// window logs the failure and ends, instead of waiting for ever on a message box nobody will see.
void TestZuvo::windowThatCannotSaveEndsAtASignal()
{
    ZuvoHome home;
    const QString file = home.writeHostsFile(QStringLiteral("hosts.xml"), {Pc1});
    home.setSettings({{QStringLiteral("StandartHostsFile"), file}});
    QProcess zuvo;
    home.prepare(zuvo, true);
    zuvo.setArguments({QStringLiteral("/LogFile"), home.logFile()});
    zuvo.start();
    QVERIFY(zuvo.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(home.logHas(QStringLiteral("was loaded")), 15000);
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkdir(file));
    zuvo.terminate();
    const bool ended = zuvo.waitForFinished(15000);
    if (!ended) {
        zuvo.kill();
        zuvo.waitForFinished();
    }
    QVERIFY(ended);
    QCOMPARE(zuvo.exitStatus(), QProcess::NormalExit);
    QVERIFY(home.logHas(QStringLiteral("The hosts file could not be saved.")));
    QVERIFY(!QFile::exists(home.lockFile()));
}

void TestZuvo::statusReportShowsNoControlCharacters()
{
    ZUVO_REQUIRE_LAN();
    ZuvoHome home;
    const QString file = home.path(QStringLiteral("hosts.mp"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // One host per line: address, name and MAC, separated by tabs. The name holds ESC "[2J", which
    // clears a terminal, and the bell character, so printing it raw would act on the user's
    // screen.
    out.write("127.0.0.1\tev\x1b[2Jil\x07\tAA-BB-CC-DD-EE-01\r\n");
    // Closing flushes the line to disk before the program reads it.
    out.close();
    QString output;
    // The loopback address answers its own echo request, so the host is online and the exit code
    // is 0.
    QCOMPARE(home.run({QStringLiteral("--status"), QStringLiteral("--wake-file"), file}, {}, &output), 0);
    // Host names lose their control characters when loaded (blanks, as the files keep them).
    QVERIFY2(output.startsWith(QStringLiteral("ev [2Jil \t127.0.0.1\tOnline\t")), qPrintable(output));
    // Tab and newline separate the columns and rows of the report, so they are the two control
    // characters allowed in it.
    for (const QChar c : output)
        QVERIFY(c == QLatin1Char('\t') || c == QLatin1Char('\n') || c.category() != QChar::Other_Control);
}

// Ended by the system while the first-start message is open, the program must still end.
void TestZuvo::terminationDuringFirstStartMessage()
{
    ZuvoHome home;
    // Makes the program treat this run as its first start, which opens the message.
    home.setSettings({{QStringLiteral("FirstStart"), QStringLiteral("1")}});
    QProcess zuvo;
    home.prepare(zuvo, true);
    zuvo.setArguments(
        {QStringLiteral("/LogFile"), home.logFile(), QStringLiteral("/LogLevel"), QStringLiteral("-1")});
    zuvo.start();
    QVERIFY(zuvo.waitForStarted());
    // This log line shows that startup has come far enough; the fixed wait below covers the rest
    // of the way to the message box.
    QTRY_VERIFY_WITH_TIMEOUT(home.logHas(QStringLiteral("Bind to: ")), 15000);
    QTest::qWait(1500); // the message box is open by now
    zuvo.terminate();
    // The result is kept instead of checked at once: a failing QVERIFY leaves the slot, and a
    // hanging program has to be killed and reaped before that.
    const bool ended = zuvo.waitForFinished(10000);
    if (!ended) {
        zuvo.kill();
        zuvo.waitForFinished();
    }
    QVERIFY(ended);
    QCOMPARE(zuvo.exitStatus(), QProcess::NormalExit);
    QVERIFY(!QFile::exists(home.lockFile()));
}

// A /Close run changes only the states of the hosts, which the file does not keep, so the file stays
// byte for byte as it was, even where loading it dropped hosts (here: 100 hosts sharing one MAC).
void TestZuvo::closeRunLeavesTheHostsFileAlone_data()
{
    QTest::addColumn<QStringList>("action");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("unknown name") << QStringList{QStringLiteral("/Wake"), QStringLiteral("nosuch")} << 1;
    // With one MAC shared by 100 hosts, a later entry replaces the earlier one, so pc99 is the one
    // that remains and can be found by name.
    QTest::newRow("known name") << QStringList{QStringLiteral("/Wake"), QStringLiteral("pc99")} << 0;
    QTest::newRow("every host") << QStringList{QStringLiteral("/Wake")} << 0;
    QTest::newRow("group") << QStringList{QStringLiteral("/WakeGroup"), QStringLiteral("Office")} << 0;
}

void TestZuvo::closeRunLeavesTheHostsFileAlone()
{
    QFETCH(QStringList, action);
    QFETCH(int, exitCode);
    ZuvoHome home;
    PacketReceiver receiver;
    home.setSettings({{QStringLiteral("ZuvoDestinationPort"), QString::number(receiver.port())}});
    QList<ZuvoHome::Host> hosts;
    for (int n = 0; n < 100; ++n)
        hosts.append({QStringLiteral("pc%1").arg(n), Pc1.mac, QStringLiteral("Office")});
    const QString file = home.writeHostsFile(QStringLiteral("hosts.xml"), hosts, {QStringLiteral("Office")});
    // The same object reads the file before and after the run. It is closed in between, so the
    // second open() starts at the beginning and sees the current contents.
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray before = in.readAll();
    in.close();

    QCOMPARE(home.run(action + QStringList{QStringLiteral("/WakeFile"), file, QStringLiteral("/Close"),
                                           QStringLiteral("/LogFile"), home.logFile()},
                      [&] { receiver.collect(); }),
             exitCode);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), before);
    // Shows that hosts were indeed dropped in memory, 99 of 100, so a save would have changed the
    // file.
    QVERIFY(home.logHas(QStringLiteral("99 hosts were replaced")));
    QVERIFY(!home.logHas(QStringLiteral("Saved file: ")));
}

namespace {
// Counts the ICMP echo requests that arrive on this network namespace's interfaces (loopback
// included), through a raw socket; needs the sandbox (root).
class EchoRequestCounter
{
public:
    // Non-blocking, so that take() can stop once the queue is empty, and close-on-exec, so that
    // the started program does not inherit the socket. Without the right to open raw sockets the
    // descriptor is -1.
    EchoRequestCounter() : m_socket(::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP))
    {}
    ~EchoRequestCounter()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    bool isOpen() const { return m_socket >= 0; }

    // Echo requests to 127.0.0.0/8 that arrived since the last call.
    int take()
    {
        int count = 0;
        unsigned char packet[2048];
        // Empties the queue: with nothing left, recv() returns -1 at once and the count is handed
        // back. On a socket that failed to open it does the same, which would look like "no
        // probes", so callers check isOpen() first.
        for (;;) {
            const ssize_t size = ::recv(m_socket, packet, sizeof packet, 0);
            if (size <= 0)
                return count;
            // A raw IPv4 socket delivers the IP header too. Its length is the low half of the
            // first byte in units of four bytes: 0x45 gives 5 * 4 = 20.
            const size_t headerSize = size_t(packet[0] & 0x0F) * 4;
            // Byte 16 is the first byte of the destination address, and the first byte after the
            // header is the ICMP type, 8 for an echo request. The replies, type 0, also pass over
            // loopback and must not be counted.
            if (size_t(size) > headerSize && packet[16] == 127 && packet[headerSize] == 8)
                ++count;
        }
    }

private:
    int m_socket;
};
} // namespace

// A /Close run probes no host: loading its file runs no probe pass, so a cron wake sends packets only
// to the hosts it wakes. --status, which probes every host once, shows that the count sees them.
void TestZuvo::closeRunProbesNoHost_data()
{
    QTest::addColumn<QStringList>("args"); // FILE stands for the hosts file
    QTest::addColumn<bool>("probes");
    QTest::newRow("wake one host") << QStringList{QStringLiteral("/Wake"), QStringLiteral("pc1"),
                                                  QStringLiteral("/WakeFile"), QStringLiteral("FILE"),
                                                  QStringLiteral("/Close")}
                                   << false;
    QTest::newRow("wake a group") << QStringList{QStringLiteral("/WakeGroup"), QStringLiteral("Office"),
                                                 QStringLiteral("/WakeFile"), QStringLiteral("FILE"),
                                                 QStringLiteral("/Close")}
                                  << false;
    QTest::newRow("status report") << QStringList{QStringLiteral("--status"), QStringLiteral("--wake-file"),
                                                  QStringLiteral("FILE")}
                                   << true;
}

void TestZuvo::closeRunProbesNoHost()
{
    QFETCH(QStringList, args);
    QFETCH(bool, probes);
    ZUVO_REQUIRE_LAN();
    constexpr int hostCount = 20;
    ZuvoHome home;
    PacketReceiver receiver;
    home.setSettings({{QStringLiteral("ZuvoDestinationPort"), QString::number(receiver.port())}});
    QList<ZuvoHome::Host> hosts;
    for (int n = 1; n <= hostCount; ++n)
        hosts.append({QStringLiteral("pc%1").arg(n),
                      QStringLiteral("02:00:00:00:01:%1").arg(n, 2, 10, QLatin1Char('0')),
                      QStringLiteral("Office"), QStringLiteral("127.0.0.%1").arg(n + 1)});
    const QString file = home.writeHostsFile(QStringLiteral("hosts.xml"), hosts, {QStringLiteral("Office")});
    // The path is known only once the home exists, so the table carries a placeholder. The
    // replacement is case-sensitive and leaves "/WakeFile" and "--wake-file" alone.
    args.replaceInStrings(QStringLiteral("FILE"), file);
    // Opened before the run, because a raw socket receives just what arrives after its creation.
    EchoRequestCounter echoes;
    QVERIFY(echoes.isOpen());
    // Discards requests that came in before the program starts.
    echoes.take();

    // The exit code is not the subject here, so any value that is not negative will do.
    QVERIFY(home.run(args, [&] { receiver.collect(); }) >= 0);
    const int requests = echoes.take();
    // A lower bound, so a repeated probe does no harm; without this row, a counter that sees
    // nothing would pass the other two.
    if (probes)
        QVERIFY2(requests >= hostCount, qPrintable(QString::number(requests)));
    else
        QCOMPARE(requests, 0);
}

// A hosts file that is a FIFO (nobody writing) is refused before it is opened: the run ends with
// exit code 2 at once instead of hanging in open() with the instance lock held.
void TestZuvo::hostsFileThatIsAFifoEndsTheRun()
{
    ZuvoHome home;
    const QString fifo = home.path(QStringLiteral("hosts.xml"));
    // mkfifo() creates the pipe under the name of the hosts file, readable and writable for the
    // owner; 0 means success.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // No packet receiver is needed, since the run has to stop at the file, before any wake.
    QCOMPARE(home.run({QStringLiteral("/Wake"), QStringLiteral("pc1"), QStringLiteral("/WakeFile"), fifo,
                       QStringLiteral("/Close"), QStringLiteral("/LogFile"), home.logFile()}),
             2);
    QVERIFY(home.logHas(QStringLiteral("LoadFile(): ") + fifo + QStringLiteral(": Not a regular file.")));
    // The early end must release the lock too, or the next start would find a trace of this one.
    QVERIFY(!QFile::exists(home.lockFile()));
}

// The Q_OBJECT class is defined in this source file, so the moc output has to be included here,
// after the class.
ZUVO_LAN_TEST_MAIN(TestZuvo)
#include "tst_zuvo.moc"

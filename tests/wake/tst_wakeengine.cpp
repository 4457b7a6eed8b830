/*
 * Wakes hosts through a real engine and checks three results: the datagrams that reach the
 * receiver, the state left in the host table, and the status texts, log lines and prompts. Each
 * test builds its own WakeFixture, adds hosts and groups, sets the settings or the selection, and
 * only then calls the engine. A successful wake returns with its first packet sent and the repeat
 * still pending, so a test that counts packets has to let that repeat go out first. Slots ending
 * in _data supply the rows for the slot of the same name.
 */
#include "core/statetexts.h"
#include "wake/wakefixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Mac = QStringLiteral("00:11:22:AA:BB:CC");

// A program that writes its arguments, one a line, to the file named by its first argument.
QString writeRecorder(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("record.sh"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    // The shift drops the output name, so only the other arguments are recorded, and the quoted
    // "$@" keeps an argument with spaces on one line. Writing to a .tmp file and renaming it means
    // that a polling test finds either no file or a complete one.
    script.write(
        "#!/bin/sh\nout=\"$1\"; shift\nprintf '%s\\n' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
    // Closing flushes the text to disk, and Linux refuses to execute a file that is still open for
    // writing.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QStringList readLines(const QString& path)
{
    // A file that does not exist yet reads as an empty list, so QTRY_COMPARE can keep calling this
    // until the script has finished.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The text ends in a newline, which would otherwise add an empty last entry. An empty argument
    // would be dropped in the same way.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestWakeEngine : public QObject
{
    Q_OBJECT

private slots:
    void sendsTwoIdenticalPacketsApart_data();
    void sendsTwoIdenticalPacketsApart();
    void secondPacketWaitsForTheEventLoop();
    void manyWakesShareOnePause();
    void quietWakeWritesNoLine();
    void invalidMacSendsNothing_data();
    void invalidMacSendsNothing();
    void failedSendIsNotReportedAsSuccess_data();
    void failedSendIsNotReportedAsSuccess();
    void nonHexMacShowsErrorReport();
    void eventCommandsGetHostValues();
    void indexMinusOneTakesLastSelectedHost_data();
    void indexMinusOneTakesLastSelectedHost();
    void indexOutOfRangeShowsErrorReport();
    void groupWakeMatchesNamePart();
    void groupByNameRespectsCaseFlag_data();
    void groupByNameRespectsCaseFlag();
    void groupMenuWakesAllOrNamedGroups();
    void selectedHostsAreWokenAndRedrawn();
};

void TestWakeEngine::sendsTwoIdenticalPacketsApart_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QByteArray>("bytes");
    // The explicit length of 6 is needed because the address starts with a zero byte; built from
    // the pointer alone, the array would end there and be empty.
    QTest::newRow("colons, lower case")
        << QStringLiteral("00:11:22:aa:bb:cc") << QByteArray("\x00\x11\x22\xAA\xBB\xCC", 6);
    QTest::newRow("dashes") << QStringLiteral("00-11-22-AA-BB-CC")
                            << QByteArray("\x00\x11\x22\xAA\xBB\xCC", 6);
    // A magic packet starts with six 0xFF bytes, so with this address the head and the repeated
    // address look the same.
    QTest::newRow("all ones") << QStringLiteral("ff:ff:ff:ff:ff:ff") << QByteArray(6, char(0xFF));
}

void TestWakeEngine::sendsTwoIdenticalPacketsApart()
{
    QFETCH(QString, mac);
    QFETCH(QByteArray, bytes);
    WakeFixture f;
    f.addHost(QStringLiteral("pc1"), mac);
    // Selecting the row first gives the later check for -1 its meaning: the wake itself must clear
    // the selection.
    f.inventory.selectedHost = 0;

    QVERIFY(f.engine.wakeHost(0, false));
    QVERIFY(f.receiver.waitFor(2));
    // Nothing is left to send, so no third packet can come.
    QCOMPARE(f.engine.pendingPackets(), 0);
    const auto packets = f.receiver.collect();
    QCOMPARE(packets.size(), 2);
    // The first packet is checked against bytes written out by hand and the second against the
    // first, so both are covered in full.
    QCOMPARE(packets[0].data, PacketReceiver::expectedPacket(bytes));
    QCOMPARE(packets[1].data, packets[0].data);
    const qint64 gap = packets[1].arrivedMs - packets[0].arrivedMs;
    // The lower bound proves that the repeat was held back, and the upper one leaves room for a
    // slow machine. On failure the measured gap is printed.
    QVERIFY2(gap >= 100 && gap <= 1000, qPrintable(QString::number(gap)));

    const HostRecord& host = f.inventory.hostTable.at(0);
    // The casts give both sides of the comparison the type of the field.
    QCOMPARE(host.state, qint32(StateStarting));
    QCOMPARE(host.waitSeconds, qint16(0));
    QCOMPARE(f.inventory.selectedHost, -1);
    QVERIFY(f.t.logged(QStringLiteral("pc1: ZUVO package send")));
    // Text 37 has no built-in default, so without a language file its lookup says so.
    QCOMPARE(f.view.statusTexts,
             QStringList{QStringLiteral("Translation Error!Waiting for host to appear...")});
}

// qSleep blocks the thread without running the event loop, so the repeat cannot go out during it,
// however long it lasts. Replacing it with QTest::qWait would let the repeat leave and break the
// counts of one.
void TestWakeEngine::secondPacketWaitsForTheEventLoop()
{
    WakeFixture f;
    f.addHost(QStringLiteral("pc1"), Mac);
    QVERIFY(f.engine.wakeHost(0, false));
    // The wake has returned without waiting: only the first packet is out, the second is scheduled.
    QTest::qSleep(300);
    QCOMPARE(f.receiver.collect().size(), 1);
    QCOMPARE(f.engine.pendingPackets(), 1);
    // This sends what is still scheduled before it returns, so the pending count is already 0 on
    // the next line.
    f.engine.waitForPendingPackets();
    QCOMPARE(f.engine.pendingPackets(), 0);
    // The count is a total: the packet collected earlier is one of the two.
    QVERIFY(f.receiver.waitFor(2));
}

// Pauses overlap instead of adding up. With at least 100 ms for each host, a hundred wakes that
// waited in turn would take over ten seconds.
void TestWakeEngine::manyWakesShareOnePause()
{
    WakeFixture f;
    constexpr int hosts = 100;
    // The index goes into the last two bytes as two-digit hex, so each host gets its own address:
    // host 99 becomes 02:00:00:00:00:63.
    for (int i = 0; i < hosts; ++i)
        f.addHost(QStringLiteral("pc%1").arg(i), QStringLiteral("02:00:00:00:%1:%2")
                                                     .arg(i / 256, 2, 16, QLatin1Char('0'))
                                                     .arg(i % 256, 2, 16, QLatin1Char('0')));
    for (int i = 0; i < hosts; ++i)
        QVERIFY(f.engine.wakeHost(i, true));
    // No event loop has run since the first wake, so each host still has its repeat waiting.
    // Waiting for the receiver first would spoil this count.
    QCOMPARE(f.engine.pendingPackets(), hosts);
    QVERIFY(f.receiver.waitFor(2 * hosts));
    for (int i = 0; i < hosts; ++i) {
        // The same address as raw bytes; the length of 4 keeps the three zero bytes.
        const QByteArray mac = QByteArray("\x02\x00\x00\x00", 4) + char(i / 256) + char(i % 256);
        // Packets of different hosts may arrive interleaved, so they are picked out by address and
        // not by position.
        const auto packets = f.receiver.forMac(mac);
        QCOMPARE(packets.size(), 2);
        QCOMPARE(packets[1].data, packets[0].data);
    }
}

// The second argument of wakeHost silences the log line only; the host still changes to the
// starting state.
void TestWakeEngine::quietWakeWritesNoLine()
{
    WakeFixture f;
    f.addHost(QStringLiteral("pc1"), Mac);
    QVERIFY(f.engine.wakeHost(0, true));
    QVERIFY(!f.t.logged(QStringLiteral("pc1: ZUVO package send")));
    QCOMPARE(f.inventory.hostTable.at(0).state, qint32(StateStarting));
}

void TestWakeEngine::invalidMacSendsNothing_data()
{
    QTest::addColumn<QString>("mac");
    QTest::newRow("placeholder text") << QStringLiteral("No mac address");
    QTest::newRow("empty") << QString();
    // All twelve digits are there, but without separators the engine does not accept the address.
    QTest::newRow("compact form") << QStringLiteral("001122AABBCC");
}

void TestWakeEngine::invalidMacSendsNothing()
{
    QFETCH(QString, mac);
    QTemporaryDir dir;
    const QString recorder = writeRecorder(dir);
    WakeFixture f;
    f.addHost(QStringLiteral("pc1"), mac);
    // Both commands are switched on, so a missing after-wake run comes from the failed wake and
    // not from the settings.
    f.settings.runBeforeWakeCommand = f.settings.runAfterWakeCommand = true;
    // The recorder takes its output file as first argument, so each command leaves its own file.
    // The engine replaces %1 with the host name.
    f.settings.beforeWakeCommand =
        recorder + QLatin1Char(' ') + dir.filePath(QStringLiteral("before")) + QStringLiteral(" %1");
    f.settings.afterWakeCommand =
        recorder + QLatin1Char(' ') + dir.filePath(QStringLiteral("after")) + QStringLiteral(" %1");

    QVERIFY(!f.engine.wakeHost(0, false));
    QCOMPARE(f.view.statusTexts, QStringList{QStringLiteral("MAC is invalid!")});
    QCOMPARE(f.inventory.hostTable.at(0).state, qint32(StateOffline));
    // The before-wake command runs ahead of the check, the after-wake command does not.
    QTRY_COMPARE(readLines(dir.filePath(QStringLiteral("before"))), QStringList{QStringLiteral("pc1")});
    // Every command is started inside the wake: the after-wake command never was.
    QCOMPARE(f.t.lines.filter(QStringLiteral("modMain::fExecuteCommand() sCommand = ")).size(), 1);
    // A missing file alone would prove little, as a started script might not have written it yet;
    // the log shows that it was not started.
    QVERIFY(f.t.lines.filter(dir.filePath(QStringLiteral("after"))).isEmpty());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("after"))));
    QCOMPARE(f.receiver.collect().size(), 0);
}

void TestWakeEngine::failedSendIsNotReportedAsSuccess_data()
{
    QTest::addColumn<QString>("bindTo");
    QTest::addColumn<QString>("subnetAddress");
    QTest::addColumn<qint32>("port");
    QTest::addColumn<QString>("reason");
    // 192.0.2.77 belongs to no interface here, so binding to it fails and nothing is sent.
    QTest::newRow("bind address missing") << QStringLiteral("192.0.2.77") << QStringLiteral("127.0.0.1") << 0
                                          << QStringLiteral("Cannot bind to 192.0.2.77");
    QTest::newRow("no subnet address")
        << QString() << QString() << 0 << QStringLiteral("no MAC address or no subnet address");
    // 70000 is above 65535, the highest UDP port, so the column has to be wider than 16 bits.
    QTest::newRow("port out of range") << QString() << QStringLiteral("127.0.0.1") << 70000
                                       << QStringLiteral("Invalid destination port 70000");
}

void TestWakeEngine::failedSendIsNotReportedAsSuccess()
{
    QFETCH(QString, bindTo);
    QFETCH(QString, subnetAddress);
    QFETCH(qint32, port);
    QFETCH(QString, reason);
    WakeFixture f;
    f.addHost(QStringLiteral("pc1"), Mac);
    f.inventory.hostTable[0].subnetAddress = subnetAddress;
    // A port of 0 in a row means that the fixture's own port stays in use.
    if (port)
        f.settings.destinationPort = port;
    // Binding must fail in the row that names an address and succeed in the two that leave it
    // empty. The wake is tried either way and has to report the earlier bind failure itself.
    QCOMPARE(f.socket.bindTo(bindTo), bindTo.isEmpty());

    QVERIFY(!f.engine.wakeHost(0, false));
    QCOMPARE(f.view.statusTexts, QStringList{QStringLiteral("Host not found or not ZUVO capable")});
    QCOMPARE(f.inventory.hostTable.at(0).state, qint32(StateOffline));
    QVERIFY(!f.t.logged(QStringLiteral("pc1: ZUVO package send")));
    // The opening bracket is matched but not the closing one, so further detail may follow the
    // reason.
    const QString prefix = QStringLiteral("pc1: Host not found or not ZUVO capable (") + reason;
    QVERIFY2(std::any_of(f.t.lines.cbegin(), f.t.lines.cend(),
                         [&](const QString& l) { return l.startsWith(prefix); }),
             qPrintable(f.t.lines.join(QLatin1Char('\n'))));
    // A failed first packet must not leave a repeat scheduled.
    QCOMPARE(f.engine.pendingPackets(), 0);
    QCOMPARE(f.receiver.collect().size(), 0);
}

// This address has the usual separators and length but a first pair that is not hex. It ends in a
// prompt and the text for a failed send, not in "MAC is invalid!".
void TestWakeEngine::nonHexMacShowsErrorReport()
{
    WakeFixture f;
    f.addHost(QStringLiteral("pc1"), QStringLiteral("GG:11:22:33:44:55"));
    QVERIFY(!f.engine.wakeHost(0, false));
    QCOMPARE(f.t.prompts.messages.size(), 1);
    QVERIFY(f.t.prompts.messages[0].text.contains(QStringLiteral("ZUVO()@0")));
    QVERIFY(f.t.prompts.messages[0].text.contains(QStringLiteral("Invalid Nic Address")));
    QCOMPARE(f.inventory.hostTable.at(0).state, qint32(StateOffline));
    QCOMPARE(f.view.statusTexts.last(), QStringLiteral("Host not found or not ZUVO capable"));
}

// The values are %1 name, %2 the state being entered, %3 the state at that moment, %4 subnet
// address and %5 MAC. Only %3 differs between the runs: Offline before the wake, Starting after
// it.
void TestWakeEngine::eventCommandsGetHostValues()
{
    QTemporaryDir dir;
    const QString recorder = writeRecorder(dir);
    WakeFixture f;
    // The space and the semicolon must arrive inside one argument. Filling in the name before
    // splitting the command, or handing it to a shell, would break it apart.
    f.addHost(QStringLiteral("pc 1; x"), Mac);
    const QString args = QStringLiteral(" %1 %2 %3 %4 %5");
    f.settings.runBeforeWakeCommand = f.settings.runAfterWakeCommand = true;
    f.settings.beforeWakeCommand =
        recorder + QLatin1Char(' ') + dir.filePath(QStringLiteral("before")) + args;
    f.settings.afterWakeCommand = recorder + QLatin1Char(' ') + dir.filePath(QStringLiteral("after")) + args;

    QVERIFY(f.engine.wakeHost(0, false));
    const QStringList common{QStringLiteral("pc 1; x"), QStringLiteral("Starting")};
    const QStringList before =
        common + QStringList{QStringLiteral("Offline"), QStringLiteral("127.0.0.1"), Mac};
    const QStringList after =
        common + QStringList{QStringLiteral("Starting"), QStringLiteral("127.0.0.1"), Mac};
    QTRY_COMPARE(readLines(dir.filePath(QStringLiteral("before"))), before);
    QTRY_COMPARE(readLines(dir.filePath(QStringLiteral("after"))), after);
}

void TestWakeEngine::indexMinusOneTakesLastSelectedHost_data()
{
    QTest::addColumn<QList<qint32>>("selection");
    QTest::addColumn<qint32>("woken");
    // The last entry of the list counts, not the highest row: {2, 1} wakes host 1.
    QTest::newRow("last of the selection") << QList<qint32>{2, 1} << 1;
    // With an empty selection, -1 falls back to row 0.
    QTest::newRow("nothing selected") << QList<qint32>{} << 0;
}

void TestWakeEngine::indexMinusOneTakesLastSelectedHost()
{
    QFETCH(QList<qint32>, selection);
    QFETCH(qint32, woken);
    WakeFixture f;
    for (int i = 0; i < 3; ++i)
        f.addHost(QStringLiteral("pc%1").arg(i), QStringLiteral("02:00:00:00:00:0%1").arg(i));
    f.view.selection = selection;
    QVERIFY(f.engine.wakeHost(-1, false));
    // Each row is checked, so a wake of a second host would fail the test too.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(f.inventory.hostTable.at(i).state, qint32(i == woken ? StateStarting : StateOffline));
}

// With one host only index 0 exists. Index 5 gives false and a single prompt instead of reading
// past the table.
void TestWakeEngine::indexOutOfRangeShowsErrorReport()
{
    WakeFixture f;
    f.addHost(QStringLiteral("pc1"), Mac);
    QVERIFY(!f.engine.wakeHost(5, false));
    QCOMPARE(f.t.prompts.messages.size(), 1);
    QVERIFY(f.t.prompts.messages[0].text.contains(QStringLiteral("WakeHost()@2")));
}

// A host belongs to the group when its group text contains the name in either case, so "Lab" also
// finds "Office,LAB2". Host d matches as well but has no valid MAC, so it is not counted and the
// result is 2.
void TestWakeEngine::groupWakeMatchesNamePart()
{
    WakeFixture f;
    f.addHost(QStringLiteral("a"), QStringLiteral("02:00:00:00:00:01"), QStringLiteral("Lab"));
    f.addHost(QStringLiteral("b"), QStringLiteral("02:00:00:00:00:02"), QStringLiteral("Office,LAB2"));
    f.addHost(QStringLiteral("c"), QStringLiteral("02:00:00:00:00:03"), QStringLiteral("Office"));
    f.addHost(QStringLiteral("d"), QStringLiteral("No mac address"), QStringLiteral("Lab"));
    f.addGroup(QStringLiteral("Lab"));
    QCOMPARE(f.engine.wakeGroup(0), 2);
    QCOMPARE(f.inventory.hostTable.at(2).state, qint32(StateOffline));
    // Group members are woken quietly.
    QVERIFY(!f.t.logged(QStringLiteral("a: ZUVO package send")));
    // Two woken hosts with two packets each.
    QVERIFY(f.receiver.waitFor(4));
    // The spare slot has no name; it must not match every host.
    QCOMPARE(f.engine.wakeGroup(1), 0);
    QCOMPARE(f.engine.wakeGroup(7), 0);
}

void TestWakeEngine::groupByNameRespectsCaseFlag_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<qint32>("woken");
    QTest::newRow("other case, flag set") << QStringLiteral("office") << true << 1;
    QTest::newRow("other case, flag cleared") << QStringLiteral("office") << false << 0;
    QTest::newRow("exact, flag cleared") << QStringLiteral("Office") << false << 1;
    QTest::newRow("unknown") << QStringLiteral("Garage") << true << 0;
    // An empty name finds no group, rather than matching each of them.
    QTest::newRow("empty name") << QString() << true << 0;
}

// Each group holds one host, so the result is 1 when the name was found and 0 when it was not.
void TestWakeEngine::groupByNameRespectsCaseFlag()
{
    QFETCH(QString, name);
    QFETCH(bool, caseInsensitive);
    QFETCH(qint32, woken);
    WakeFixture f;
    f.addHost(QStringLiteral("a"), QStringLiteral("02:00:00:00:00:01"), QStringLiteral("Lab"));
    f.addHost(QStringLiteral("b"), QStringLiteral("02:00:00:00:00:02"), QStringLiteral("Office"));
    f.addGroup(QStringLiteral("Lab"));
    f.addGroup(QStringLiteral("Office"));
    QCOMPARE(f.engine.wakeGroupByName(name, caseInsensitive), woken);
}

void TestWakeEngine::groupMenuWakesAllOrNamedGroups()
{
    WakeFixture f;
    f.addHost(QStringLiteral("a"), QStringLiteral("02:00:00:00:00:01"), QStringLiteral("Lab"));
    f.addHost(QStringLiteral("b"), QStringLiteral("02:00:00:00:00:02"), QStringLiteral("Lab2"));
    f.addHost(QStringLiteral("c"), QStringLiteral("02:00:00:00:00:03"), QStringLiteral("Office"));
    f.addGroup(QStringLiteral("Lab"));

    f.engine.wakeSelectedGroups({QStringLiteral("Lab")});
    QVERIFY(f.t.logged(QStringLiteral("Group waked: Lab (2 Hosts)")));
    // This must come before the call with "All", which writes this very line: a named group is
    // woken quietly, "All" is not.
    QVERIFY(!f.t.logged(QStringLiteral("a: ZUVO package send")));

    f.engine.wakeSelectedGroups({QStringLiteral("All")});
    for (const char* name : {"a", "b", "c"})
        QVERIFY(f.t.logged(QLatin1String(name) + QStringLiteral(": ZUVO package send")));
    // Lab and Lab2 were woken twice and Office once: five wakes with two packets each.
    QVERIFY(f.receiver.waitFor(10));
}

void TestWakeEngine::selectedHostsAreWokenAndRedrawn()
{
    WakeFixture f;
    f.addHost(QStringLiteral("a"), QStringLiteral("02:00:00:00:00:01"));
    f.addHost(QStringLiteral("bad"), QStringLiteral("No mac address"));
    f.addHost(QStringLiteral("c"), QStringLiteral("02:00:00:00:00:03"));
    f.engine.wakeSelectedHosts({2, 1});
    // The failed host is redrawn too, in the order given. The extra parentheses keep the comma in
    // the braces from splitting the macro's arguments.
    QCOMPARE(f.view.shownHosts, (QList<qint32>{2, 1}));
    QCOMPARE(f.inventory.hostTable.at(2).state, qint32(StateStarting));
    // Nothing was sent for it, so it is not shown as starting.
    QCOMPARE(f.inventory.hostTable.at(1).state, qint32(StateOffline));
    QCOMPARE(f.inventory.hostTable.at(0).state, qint32(StateOffline));
}

// Runs without a display but still has the event loop that the repeats need. The moc file is
// included below because the Q_OBJECT class is defined in this source.
QTEST_GUILESS_MAIN(TestWakeEngine)
#include "tst_wakeengine.moc"

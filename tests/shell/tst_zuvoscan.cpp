#include "lan/lantest.h"
#include "scanner/lanhosts.h"
#include "shell/zuvohome.h"

#include <QFileInfo>
#include <QTest>

// `zuvo --scan` as a script runs it, on the virtual LAN (the program inherits the test's sandbox, so
// its datagrams never leave this machine).
class TestZuvoScan : public QObject
{
    Q_OBJECT

private slots:
    void scanSavesFileStatusReportsOnline();
    void existingSaveFileKept();
    // Qt Test pairs a slot with the one of the same name plus _data by name alone, so the two have
    // to be renamed together.
    void noNetworkCard_data();
    void noNetworkCard();
    void namesPrintedWithoutControlCharacters();
    void savedHostsKeepTheirOwnValues();
    void linkAsSaveFileRefused_data();
    void linkAsSaveFileRefused();
    void noHostNetworkRefused_data();
    void noHostNetworkRefused();
    void unreachableNetworkFails();
    void silentHostsFoundInEveryScan();
    void movedHostFollowedAfterScan_data();
    void movedHostFollowedAfterScan();
};

namespace {
// Blank lines are dropped but empty fields are kept, so that a missing manufacturer doesn't shift
// the name: "a\tb\t\tc" gives four fields with the third empty. ZuvoHome::run puts standard error
// after standard output, so a message printed there counts as a line too, and the size checks in
// the tests notice it.
QList<QStringList> fieldsOf(const QString& output)
{
    QList<QStringList> lines;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines.append(line.split(QLatin1Char('\t')));
    return lines;
}
} // namespace

void TestZuvoScan::scanSavesFileStatusReportsOnline()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    QList<LanHost*> hosts;
    for (const char* address : {"192.0.2.11", "192.0.2.12", "192.0.2.40"}) {
        hosts.append(lan.addHost(QLatin1String(address)));
        QVERIFY2(hosts.last(), qPrintable(lan.error()));
    }
    // Just the first host gets a name; the others show what is printed when none is known.
    QVERIFY(LanSandbox::setHostsEntries({{QStringLiteral("pc1.lan"), hosts[0]->address}}));
    // A card with an Intel prefix: the MAC resolver shipped beside zuvo names its manufacturer.
    const QString intelMac = QStringLiteral("00:1b:21:0a:0b:0c");
    // This changes the card after addHost, so the expected line below is built from intelMac and
    // not from the host's macAddress.
    QVERIFY(lan.runInHost(*hosts[0], {QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"),
                                      QStringLiteral("eth0"), QStringLiteral("address"), intelMac}));
    ZuvoHome home;
    const QString file = home.path(QStringLiteral("scanned.xml"));

    QString output;
    // 0 means that the scan and the save both worked.
    QCOMPARE(home.run({QStringLiteral("--scan"), QStringLiteral("--save"), file}, {}, &output), 0);
    const QList<QStringList> lines = fieldsOf(output);
    // This machine (the bridge) and the three hosts, by address.
    QCOMPARE(lines.size(), 4);
    // The fields are address, MAC, manufacturer and name. The bridge's own MAC is compared with
    // itself, so any value passes there, while the other fields and their number are fixed.
    QCOMPARE(lines[0], (QStringList{VirtualLan::BridgeAddress, lines[0].value(1), QString(),
                                    VirtualLan::BridgeAddress}));
    // MAC addresses are printed in upper case, hence toUpper() on each expected one.
    QCOMPARE(lines[1], (QStringList{hosts[0]->address, intelMac.toUpper(), QStringLiteral("Intel Corporate"),
                                    QStringLiteral("pc1.lan")}));
    // Without a known manufacturer the third field is empty, and without a name the address takes
    // its place.
    QCOMPARE(lines[2],
             (QStringList{hosts[1]->address, hosts[1]->macAddress.toUpper(), QString(), hosts[1]->address}));
    QCOMPARE(lines[3].value(0), hosts[2]->address);

    QString status;
    // The scan's file serves as the hosts file here. 0 needs every host in it to be online, this
    // machine included.
    QCOMPARE(home.run({QStringLiteral("--status"), QStringLiteral("--wake-file"), file}, {}, &status), 0);
    const QList<QStringList> states = fieldsOf(status);
    QCOMPARE(states.size(), 4);
    for (const QStringList& state : states)
        QVERIFY2(state.value(2) == QStringLiteral("Online"), qPrintable(state.join(QLatin1Char(' '))));
    // --status puts the name before the address, the reverse of the order that --scan starts with.
    QCOMPARE(states[1].mid(0, 2), (QStringList{QStringLiteral("pc1.lan"), hosts[0]->address}));
}

void TestZuvoScan::existingSaveFileKept()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    QVERIFY2(lan.addHost(QStringLiteral("192.0.2.11")), qPrintable(lan.error()));
    ZuvoHome home;
    // An empty hosts list is enough, as only the marker comment in the file matters.
    const QString file = home.writeHostsFile(QStringLiteral("existing.xml"), {});
    QString output;
    // The scan itself succeeds, so its lines are still printed; 1 reports that the result was not
    // saved. The joined form --save=FILE is exercised here, the form with two arguments in the
    // other tests.
    QCOMPARE(home.run({QStringLiteral("--scan"), QStringLiteral("--save=") + file}, {}, &output), 1);
    QVERIFY(output.contains(QStringLiteral("192.0.2.11\t")));
    // The marker would be gone had zuvo written its own XML over the file.
    QVERIFY(home.stillHandWritten(file));
}

void TestZuvoScan::noNetworkCard_data()
{
    // Without the LAN the sandbox has just the loopback device. In the rows with it a usable card
    // exists, so the failure must come from the network asked for.
    QTest::addColumn<bool>("withLan");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("loopback only") << false << QStringList{QStringLiteral("--scan")};
    QTest::newRow("loopback network asked for")
        << true
        << QStringList{QStringLiteral("--scan"), QStringLiteral("--subnet"), QStringLiteral("127.0.0")};
    QTest::newRow("0.x network asked for")
        << true << QStringList{QStringLiteral("--scan"), QStringLiteral("--subnet=0.0.0")};
}

void TestZuvoScan::noNetworkCard()
{
    QFETCH(bool, withLan);
    QFETCH(QStringList, arguments);
    ZUVO_REQUIRE_LAN();
    // Held by pointer so that it can be left out, and declared out here so that the LAN outlives
    // the block and is still up during the run.
    std::unique_ptr<VirtualLan> lan;
    if (withLan) {
        lan = std::make_unique<VirtualLan>();
        QVERIFY2(lan->addHost(QStringLiteral("192.0.2.11")), qPrintable(lan->error()));
    }
    ZuvoHome home;
    QString output;
    // The reason is looked for in the log, so the run needs a log file of its own.
    QCOMPARE(home.run(arguments + QStringList{QStringLiteral("--log-file"), home.logFile()}, {}, &output), 2);
    QVERIFY2(!output.contains(QLatin1Char('\t')), qPrintable(output)); // no host lines
    QVERIFY(home.logHas(QStringLiteral("No NIC found!")));
}

void TestZuvoScan::namesPrintedWithoutControlCharacters()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    LanHost* host = lan.addHost(QStringLiteral("192.0.2.12"));
    QVERIFY2(host, qPrintable(lan.error()));
    // A name as a name server or /etc/hosts may hand it out: an escape sequence retitling the terminal,
    // BEL, DEL and a C1 CSI (UTF-8 bytes C2 9B).
    QVERIFY(LanSandbox::setHostsEntries({{QString::fromLatin1("\x1b]0;owned\x07pc\x7f\xc2\x9b"
                                                              "2J"),
                                          host->address}}));
    ZuvoHome home;
    const QString file = home.path(QStringLiteral("scanned.xml"));
    QString output;
    QCOMPARE(home.run({QStringLiteral("--scan"), QStringLiteral("--save"), file}, {}, &output), 0);
    // Other_Control covers the C0 range, DEL and the C1 range. Newline and tab belong to it as
    // well but are let through, since they separate lines and fields. A BEL that got out would be
    // reported as "U+0007 printed".
    for (const QChar c : std::as_const(output))
        QVERIFY2(c == QLatin1Char('\n') || c == QLatin1Char('\t') || c.category() != QChar::Other_Control,
                 qPrintable(QStringLiteral("U+%1 printed").arg(c.unicode(), 4, 16, QLatin1Char('0'))));
    // One question mark for each control character: ESC, BEL, DEL and the CSI, whose two bytes
    // count as one character. The printable rest of the sequences stays.
    const QString shown = QStringLiteral("?]0;owned?pc??2J");
    const QList<QStringList> lines = fieldsOf(output);
    QCOMPARE(lines.size(), 2); // this machine and the host
    QCOMPARE(lines[1], (QStringList{host->address, host->macAddress.toUpper(), QString(), shown}));
    // The saved name is the one shown.
    QString status;
    // The exit code is left aside; this run is only about the name that comes back from the file.
    home.run({QStringLiteral("--status"), QStringLiteral("--wake-file"), file}, {}, &status);
    const QList<QStringList> states = fieldsOf(status);
    QCOMPARE(states.size(), 2);
    QCOMPARE(states[1].mid(0, 2), (QStringList{shown, host->address}));
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The bytes can be searched directly because the name holds no character that XML has to
    // escape.
    QVERIFY(saved.readAll().contains(shown.toUtf8()));
}

void TestZuvoScan::savedHostsKeepTheirOwnValues()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    LanHost* host = lan.addHost(QStringLiteral("192.0.2.11"));
    QVERIFY2(host, qPrintable(lan.error()));
    // A name that looks like the MAC and address part of a result line.
    const QString name = QStringLiteral("x(11:22:33:44:55:66/198.51.100.250)y");
    QVERIFY(LanSandbox::setHostsEntries({{name, host->address}}));
    ZuvoHome home;
    const QString file = home.path(QStringLiteral("scanned.xml"));
    QString output;
    QCOMPARE(home.run({QStringLiteral("--scan"), QStringLiteral("--save"), file}, {}, &output), 0);
    // The two tabs in a row enclose the empty manufacturer field.
    QVERIFY2(output.contains(host->address + QLatin1Char('\t') + host->macAddress.toUpper() +
                             QStringLiteral("\t\t") + name),
             qPrintable(output));

    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(saved.readAll());
    // The tag is part of the search because the name legitimately contains the false MAC; it must
    // not turn up as the value of a MACAddress element.
    QVERIFY2(xml.contains(QStringLiteral("<MACAddress>%1<").arg(host->macAddress.toUpper())) &&
                 !xml.contains(QStringLiteral("<MACAddress>11:22:33:44:55:66<")),
             qPrintable(xml));
    QString status;
    home.run({QStringLiteral("--status"), QStringLiteral("--wake-file"), file}, {}, &status);
    const QList<QStringList> states = fieldsOf(status);
    QCOMPARE(states.size(), 2);
    // The name has to survive the way through the file unchanged, brackets, colons and slash
    // included.
    QCOMPARE(states[1].mid(0, 2), (QStringList{name, host->address}));
}

void TestZuvoScan::linkAsSaveFileRefused_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::newRow("dangling link") << true;
    QTest::newRow("link to a file") << false;
}

void TestZuvoScan::linkAsSaveFileRefused()
{
    QFETCH(bool, dangling);
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    QVERIFY2(lan.addHost(QStringLiteral("192.0.2.11")), qPrintable(lan.error()));
    ZuvoHome home;
    // Placed by someone else in a shared folder, aimed at a file of the user who scans.
    const QString target = home.path(QStringLiteral("victim.xml"));
    // Only this row gives the link something to point at. In the dangling row the target must not
    // exist before the run, or the check at the end would mean nothing.
    if (!dangling)
        home.writeHostsFile(QStringLiteral("victim.xml"), {});
    const QString link = home.path(QStringLiteral("shared.xml"));
    QVERIFY(QFile::link(target, link));
    QString output;
    // 1 as for an existing file: the hosts are found and printed, only the save is refused.
    QCOMPARE(home.run({QStringLiteral("--scan"), QStringLiteral("--save"), link}, {}, &output), 1);
    QVERIFY(output.contains(QStringLiteral("192.0.2.11\t")));
    // The message tells this refusal from the one for a file that already exists, which gives the
    // same exit code.
    QVERIFY2(output.contains(QStringLiteral("is a symbolic link")), qPrintable(output));
    // Writing through a dangling link would create its target, and writing through the other would
    // replace the marked file. An existence test on the link alone would miss the first case,
    // because QFile::exists() follows links and reports a dangling one as absent.
    if (dangling)
        QVERIFY(!QFileInfo::exists(target));
    else
        QVERIFY(home.stillHandWritten(target));
    // The link itself must stay too: writing a new file and renaming it over the link would spare
    // the target but replace the link.
    QVERIFY(QFileInfo(link).isSymbolicLink());
}

void TestZuvoScan::noHostNetworkRefused_data()
{
    // The first three numbers of the network, as --subnet takes them. Both ends of the multicast
    // range are here, so a bound that is off by one shows.
    QTest::addColumn<QString>("subnet");
    QTest::newRow("multicast, first") << QStringLiteral("224.0.0");
    QTest::newRow("multicast, last") << QStringLiteral("239.255.255");
    QTest::newRow("reserved") << QStringLiteral("240.0.0");
    QTest::newRow("broadcast") << QStringLiteral("255.255.255");
}

void TestZuvoScan::noHostNetworkRefused()
{
    QFETCH(QString, subnet);
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    QVERIFY2(lan.addHost(QStringLiteral("192.0.2.11")), qPrintable(lan.error()));
    ZuvoHome home;
    QString output;
    // 2 as for a missing card, but here the reason is printed and not just logged.
    QCOMPARE(home.run({QStringLiteral("--scan"), QStringLiteral("--subnet"), subnet}, {}, &output), 2);
    // Host lines are the ones with tabs, so no tab means that no host was reported.
    QVERIFY2(!output.contains(QLatin1Char('\t')), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("not a network of hosts")), qPrintable(output));
}

void TestZuvoScan::unreachableNetworkFails()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    QVERIFY2(lan.addHost(QStringLiteral("192.0.2.11")), qPrintable(lan.error()));
    ZuvoHome home;
    const QString file = home.path(QStringLiteral("scanned.xml"));
    QString output;
    // The sandbox routes only 192.0.2.0/24: nothing can be sent to 10.9.8.x.
    QCOMPARE(home.run({QStringLiteral("--scan"), QStringLiteral("--subnet"), QStringLiteral("10.9.8"),
                       QStringLiteral("--save"), file},
                      {}, &output),
             3);
    QVERIFY2(output.contains(QStringLiteral("Network is unreachable")), qPrintable(output));
    // A failed scan must not leave an empty or partial hosts file behind.
    QVERIFY(!QFileInfo::exists(file));
}

void TestZuvoScan::silentHostsFoundInEveryScan()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    // The first host is left as it is, for comparison with the two that makeKind changes below.
    LanHost* plain = lan.addHost(QStringLiteral("192.0.2.11"));
    LanHost* silent = lan.addHost(QStringLiteral("192.0.2.12"));
    LanHost* flood = lan.addHost(QStringLiteral("192.0.2.13"));
    QVERIFY2(plain && silent && flood, qPrintable(lan.error()));
    QVERIFY2(makeKind(lan, *silent, HostKind::DropsUdp), qPrintable(lan.error()));
    QVERIFY2(makeKind(lan, *flood, HostKind::FloodsEcho), qPrintable(lan.error()));
    QVERIFY(shortenRecheckDelay());
    ZuvoHome home;
    // Ten rounds on one LAN, because a host that is missed only now and then could slip through a
    // single scan. Rounds 2, 4, 6, 8 and 10 start with aged entries, the others with what the
    // round before left.
    for (int round = 1; round <= 10; ++round) {
        // Every other scan meets the entries stale, as back-to-back scans do now and then.
        if (round % 2 == 0)
            QVERIFY(ageNeighbours({plain, silent, flood}));
        QString output;
        QCOMPARE(home.run({QStringLiteral("--scan")}, {}, &output), 0);
        const QList<QStringList> lines = fieldsOf(output);
        QStringList found;
        // Address and MAC are joined so that both must stand in the same line; a host printed
        // without its MAC doesn't count as found.
        for (const QStringList& line : lines)
            found.append(line.mid(0, 2).join(QLatin1Char(' ')));
        for (const LanHost* host : {plain, silent, flood})
            QVERIFY2(found.contains(host->address + QLatin1Char(' ') + host->macAddress.toUpper()),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(output)));
    }
}

void TestZuvoScan::movedHostFollowedAfterScan_data()
{
    QTest::addColumn<bool>("follow");
    QTest::newRow("followed (the default)") << true;
    QTest::newRow("FollowHostsByMac=0") << false;
}

void TestZuvoScan::movedHostFollowedAfterScan()
{
    ZUVO_REQUIRE_LAN();
    QFETCH(bool, follow);
    VirtualLan lan;
    LanHost* pc = lan.addHost(QStringLiteral("192.0.2.11"));
    QVERIFY2(pc, qPrintable(lan.error()));
    ZuvoHome home;
    if (!follow)
        home.setSettings({{QStringLiteral("FollowHostsByMac"), QStringLiteral("0")}});
    const QString file = home.writeHostsFile(QStringLiteral("hosts.xml"),
                                             {{QStringLiteral("pc"), pc->macAddress, {}, pc->address}});
    {
        QFile xml(file);
        QVERIFY(xml.open(QIODevice::ReadWrite));
        QByteArray text = xml.readAll();
        text.replace("<SubnetMask>255.255.255.255</SubnetMask>", "<SubnetMask>255.255.255.0</SubnetMask>");
        xml.resize(0);
        xml.write(text);
    }
    const QStringList status{QStringLiteral("--status"), QStringLiteral("--wake-file"), file};
    QString output;
    QCOMPARE(home.run(status, {}, &output), 0);

    // A new lease; a scan of the subnet meets the card at its new address.
    QVERIFY(lan.changeAddress(*pc, QStringLiteral("192.0.2.21")));
    // The kernel still takes the card to be at the old address until its entry ages (up to a minute).
    QVERIFY(VirtualLan::run({QStringLiteral("ip"), QStringLiteral("neigh"), QStringLiteral("del"),
                             QStringLiteral("192.0.2.11"), QStringLiteral("dev"), QStringLiteral("br0")}));
    QCOMPARE(home.run({QStringLiteral("--scan")}, {}, &output), 0);
    QVERIFY2(output.contains(QStringLiteral("192.0.2.21\t")), qPrintable(output));

    // The report finds the host at its new address and probes it there in the same run; being a
    // report, it leaves the file as it was.
    QFile before(file);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray bytesBefore = before.readAll();
    const int code =
        home.run(status + QStringList{QStringLiteral("--log-file"), home.logFile()}, {}, &output);
    QCOMPARE(
        fieldsOf(output).value(0).mid(0, 3),
        follow
            ? (QStringList{QStringLiteral("pc"), QStringLiteral("192.0.2.21"), QStringLiteral("Online")})
            : (QStringList{QStringLiteral("pc"), QStringLiteral("192.0.2.11"), QStringLiteral("Offline")}));
    QCOMPARE(code, follow ? 0 : 1);
    QCOMPARE(home.logHas(QStringLiteral(") has moved from 192.0.2.11 to 192.0.2.21")), follow);
    QVERIFY(home.stillHandWritten(file));
    QFile after(file);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), bytesBefore);
}

ZUVO_LAN_TEST_MAIN(TestZuvoScan)
#include "tst_zuvoscan.moc"

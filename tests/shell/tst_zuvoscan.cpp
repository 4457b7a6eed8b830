#include "lan/lantest.h"
#include "shell/zuvohome.h"

#include <QTest>

// `zuvo --scan` as a script runs it, on the virtual LAN (the program inherits the test's sandbox, so
// its datagrams never leave this machine).
class TestZuvoScan : public QObject
{
    Q_OBJECT

private slots:
    void scanSavesFileStatusReportsOnline();
    void existingSaveFileKept();
    void noNetworkCard_data();
    void noNetworkCard();
};

namespace {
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
    QVERIFY(LanSandbox::setHostsEntries({{QStringLiteral("pc1.lan"), hosts[0]->address}}));
    // A card with an Intel prefix: the MAC resolver shipped beside zuvo names its manufacturer.
    const QString intelMac = QStringLiteral("00:1b:21:0a:0b:0c");
    QVERIFY(lan.runInHost(*hosts[0], {QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"),
                                      QStringLiteral("eth0"), QStringLiteral("address"), intelMac}));
    ZuvoHome home;
    const QString file = home.path(QStringLiteral("scanned.xml"));

    QString output;
    QCOMPARE(home.run({QStringLiteral("--scan"), QStringLiteral("--save"), file}, {}, &output), 0);
    const QList<QStringList> lines = fieldsOf(output);
    // This machine (the bridge) and the three hosts, by address.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], (QStringList{VirtualLan::BridgeAddress, lines[0].value(1), QString(),
                                    VirtualLan::BridgeAddress}));
    QCOMPARE(lines[1], (QStringList{hosts[0]->address, intelMac.toUpper(), QStringLiteral("Intel Corporate"),
                                    QStringLiteral("pc1.lan")}));
    QCOMPARE(lines[2],
             (QStringList{hosts[1]->address, hosts[1]->macAddress.toUpper(), QString(), hosts[1]->address}));
    QCOMPARE(lines[3].value(0), hosts[2]->address);

    QString status;
    QCOMPARE(home.run({QStringLiteral("--status"), QStringLiteral("--wake-file"), file}, {}, &status), 0);
    const QList<QStringList> states = fieldsOf(status);
    QCOMPARE(states.size(), 4);
    for (const QStringList& state : states)
        QVERIFY2(state.value(2) == QStringLiteral("Online"), qPrintable(state.join(QLatin1Char(' '))));
    QCOMPARE(states[1].mid(0, 2), (QStringList{QStringLiteral("pc1.lan"), hosts[0]->address}));
}

void TestZuvoScan::existingSaveFileKept()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    QVERIFY2(lan.addHost(QStringLiteral("192.0.2.11")), qPrintable(lan.error()));
    ZuvoHome home;
    const QString file = home.writeHostsFile(QStringLiteral("existing.xml"), {});
    QString output;
    QCOMPARE(home.run({QStringLiteral("--scan"), QStringLiteral("--save=") + file}, {}, &output), 1);
    QVERIFY(output.contains(QStringLiteral("192.0.2.11\t")));
    QVERIFY(home.stillHandWritten(file));
}

void TestZuvoScan::noNetworkCard_data()
{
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
    std::unique_ptr<VirtualLan> lan;
    if (withLan) {
        lan = std::make_unique<VirtualLan>();
        QVERIFY2(lan->addHost(QStringLiteral("192.0.2.11")), qPrintable(lan->error()));
    }
    ZuvoHome home;
    QString output;
    QCOMPARE(home.run(arguments + QStringList{QStringLiteral("--log-file"), home.logFile()}, {}, &output), 2);
    QVERIFY2(!output.contains(QLatin1Char('\t')), qPrintable(output)); // no host lines
    QVERIFY(home.logHas(QStringLiteral("No NIC found!")));
}

ZUVO_LAN_TEST_MAIN(TestZuvoScan)
#include "tst_zuvoscan.moc"

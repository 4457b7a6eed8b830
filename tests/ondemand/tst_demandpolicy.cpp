#include "core/hostinventory.h"
#include "ondemand/demandpolicy.h"
#include "ondemand/synwatch.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString Nas = u"192.0.2.11"_s;
constexpr quint32 NasAddress = 0xC000020B;
constexpr quint32 Client = 0xC0000214;  // 192.0.2.20
constexpr quint32 Gateway = 0xC00002FE; // 192.0.2.254

HostInventory inventoryWith(bool wakeOnDemand, qint32 state)
{
    HostInventory inventory;
    HostRecord other;
    other.hostName = u"pc"_s;
    other.ipAddress = u"192.0.2.12"_s;
    other.wakeOnDemand = true;
    HostRecord nas;
    nas.hostName = u"nas"_s;
    nas.ipAddress = Nas;
    nas.wakeOnDemand = wakeOnDemand;
    nas.state = state;
    inventory.hostTable.resize(2);
    inventory.hostTable.store(0, other);
    inventory.hostTable.store(1, nas);
    inventory.hostCount = 2;
    return inventory;
}

ArpRequest request(quint32 sender, quint32 target = NasAddress)
{
    return {QByteArray::fromHex("021122334455"), sender, target};
}
} // namespace

// Which ARP requests are a demand that wakes a host.
class TestDemandPolicy : public QObject
{
    Q_OBJECT

private slots:
    void decidesWhoWakes_data();
    void decidesWhoWakes();
    void wakesOncePerPause();
    void readsRequestsOnly_data();
    void readsRequestsOnly();
    void readsIgnoredAddresses();
    void readsSynsOnly_data();
    void readsSynsOnly();
};

void TestDemandPolicy::decidesWhoWakes_data()
{
    QTest::addColumn<bool>("wakeOnDemand");
    QTest::addColumn<qint32>("state");
    QTest::addColumn<quint32>("sender");
    QTest::addColumn<quint32>("target");
    QTest::addColumn<qint32>("woken");
    QTest::newRow("a client asks for the sleeping host")
        << true << qint32(StateOffline) << Client << NasAddress << 1;
    QTest::newRow("the gateway re-ARPs") << true << qint32(StateOffline) << Gateway << NasAddress << -1;
    QTest::newRow("an ignored address") << true << qint32(StateOffline) << 0xC0000205u << NasAddress << -1;
    QTest::newRow("host without wake on demand")
        << false << qint32(StateOffline) << Client << NasAddress << -1;
    QTest::newRow("host is Online") << true << qint32(StateOnline) << Client << NasAddress << -1;
    QTest::newRow("host is Starting already") << true << qint32(StateStarting) << Client << NasAddress << -1;
    QTest::newRow("host is shutting down") << true << qint32(StateShuttingDown) << Client << NasAddress << -1;
    QTest::newRow("ARP probe (sender 0.0.0.0)") << true << qint32(StateOffline) << 0u << NasAddress << -1;
    QTest::newRow("gratuitous request") << true << qint32(StateOffline) << NasAddress << NasAddress << -1;
    QTest::newRow("an address no host has") << true << qint32(StateOffline) << Client << 0xC0000263u << -1;
    // Host 0 is Offline with wake on demand, but not the one asked for.
    QTest::newRow("the other host") << false << qint32(StateOffline) << Client << 0xC000020Cu << 0;
}

void TestDemandPolicy::decidesWhoWakes()
{
    QFETCH(bool, wakeOnDemand);
    QFETCH(qint32, state);
    QFETCH(quint32, sender);
    QFETCH(quint32, target);
    QFETCH(qint32, woken);
    const HostInventory inventory = inventoryWith(wakeOnDemand, state);
    DemandPolicy policy;
    policy.setIgnored({Gateway, 0xC0000205u});
    QCOMPARE(policy.hostToWake(inventory, request(sender, target), 1000), woken);
}

// However many requests come, one wake per host per 30 s; another host has a pause of its own.
void TestDemandPolicy::wakesOncePerPause()
{
    const HostInventory inventory = inventoryWith(true, StateOffline);
    DemandPolicy policy;
    int wakes = 0;
    for (int i = 0; i < 200; ++i)
        wakes += policy.hostToWake(inventory, request(Client), 1000 + i) == 1;
    QCOMPARE(wakes, 1);
    QCOMPARE(policy.hostToWake(inventory, request(Client, 0xC000020C), 1500), 0);
    QCOMPARE(policy.hostToWake(inventory, request(Client), 1000 + DemandPolicy::PauseMs - 1), -1);
    QCOMPARE(policy.hostToWake(inventory, request(Client), 1000 + DemandPolicy::PauseMs), 1);
}

void TestDemandPolicy::readsRequestsOnly_data()
{
    const QByteArray head = QByteArray::fromHex("ffffffffffff021122334455"
                                                "0806"
                                                "0001080006040001");
    const QByteArray body = QByteArray::fromHex("021122334455c0000214"
                                                "000000000000c000020b");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("isRequest");
    QTest::newRow("request") << head + body << true;
    QTest::newRow("request with padding") << head + body + QByteArray(18, 0) << true;
    QTest::newRow("reply") << QByteArray(head).replace(21, 1, "\x02") + body << false;
    QTest::newRow("cut short") << QByteArray(head + body).left(41) << false;
    QTest::newRow("IPv4 frame") << QByteArray(head).replace(13, 1, "\x00") + body << false;
}

void TestDemandPolicy::readsRequestsOnly()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, isRequest);
    const std::optional<ArpRequest> request = parseArpRequest(frame);
    QCOMPARE(request.has_value(), isRequest);
    if (!request)
        return;
    QCOMPARE(request->senderAddress, Client);
    QCOMPARE(request->targetAddress, NasAddress);
    QCOMPARE(request->who(), u"02:11:22:33:44:55 (192.0.2.20)"_s);
}

void TestDemandPolicy::readsIgnoredAddresses()
{
    QStringList bad;
    QCOMPARE(parseIgnoredAddresses(u" 192.0.2.1,,192.0.2.5 , router, 300.1.1.1"_s, &bad),
             (QList<quint32>{0xC0000201, 0xC0000205}));
    QCOMPARE(bad, (QStringList{u"router"_s, u"300.1.1.1"_s}));
}

void TestDemandPolicy::readsSynsOnly_data()
{
    const QByteArray ethernet = QByteArray::fromHex("0211223344aa"
                                                    "021122334455"
                                                    "0800");
    // IPv4 header without options, TCP from 192.0.2.20 to 192.0.2.11.
    const QByteArray ip = QByteArray::fromHex("45000028000040004006"
                                              "0000"
                                              "c0000214"
                                              "c000020b");
    const QByteArray options = QByteArray::fromHex("4600002c000040004006"
                                                   "0000"
                                                   "c0000214"
                                                   "c000020b"
                                                   "01010101");
    const auto tcp = [](const char* flags) {
        return QByteArray::fromHex(QByteArray("c3501f90"
                                              "00000001"
                                              "00000000"
                                              "50") +
                                   flags +
                                   "faf0"
                                   "0000"
                                   "0000");
    };
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("isSyn");
    QTest::newRow("SYN") << ethernet + ip + tcp("02") << true;
    QTest::newRow("SYN behind IP options") << ethernet + options + tcp("02") << true;
    QTest::newRow("SYN-ACK") << ethernet + ip + tcp("12") << false;
    QTest::newRow("ACK") << ethernet + ip + tcp("10") << false;
    QTest::newRow("UDP") << ethernet + QByteArray(ip).replace(9, 1, "\x11") + tcp("02") << false;
    QTest::newRow("cut short") << QByteArray(ethernet + ip + tcp("02")).left(40) << false;
}

void TestDemandPolicy::readsSynsOnly()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, isSyn);
    const std::optional<TcpSyn> syn = parseTcpSyn(frame);
    QCOMPARE(syn.has_value(), isSyn);
    if (!syn)
        return;
    QCOMPARE(syn->sourceMac, QByteArray::fromHex("021122334455"));
    QCOMPARE(syn->sourceAddress, Client);
    QCOMPARE(syn->destinationAddress, NasAddress);
    QCOMPARE(syn->destinationPort, quint16(8080));
}

QTEST_GUILESS_MAIN(TestDemandPolicy)
#include "tst_demandpolicy.moc"

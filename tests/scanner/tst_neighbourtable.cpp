/*
 * Checks how text in the format of the kernel's ARP table becomes neighbour entries, how hardware
 * address bytes become MAC text, and which interface address a scan starts from. The parser gets a
 * data file and the choice gets hand-made candidates, so those results do not depend on the
 * machine. The last test reads the live table and can therefore check only its form. The tests
 * share no state and can run in any order.
 */
#include "scanner/localinterface.h"
#include "scanner/neighbourtable.h"

#include <QFile>
#include <QTest>

// Lets a list of these addresses be a test data column; it has to stand outside any namespace and
// before its first use in addColumn().
Q_DECLARE_METATYPE(InterfaceAddress)

// Reading the neighbour table and choosing the card a scan starts from.
class TestNeighbourTable : public QObject
{
    Q_OBJECT

private slots:
    void onlyCompleteEntriesHaveMac();
    void macFormat_data();
    void macFormat();
    void localInterface_data();
    void localInterface();
    void systemTableReads();
};

// Incomplete entries stay in the parsed table, in file order; it is the lookup that leaves them
// out. The static entry shows that completeness is one bit among the flags: 0x6 is 0x2 (complete)
// plus 0x4 (permanent), so comparing with 0x2 alone would miss it.
void TestNeighbourTable::onlyCompleteEntriesHaveMac()
{
    QFile file(QStringLiteral(ZUVO_TEST_DATA_DIR "/neighbours/IncompleteEntry.arp"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<NeighbourEntry> table = parseProcNetArp(file.readAll());
    QCOMPARE(table.size(), 4);

    QCOMPARE(completeMacAddress(table, QStringLiteral("192.0.2.11")), QStringLiteral("02:AA:BB:CC:DD:01"));
    QVERIFY(table.at(0).confirmsPresence());
    // Asked but never answered: no MAC, no presence.
    QCOMPARE(completeMacAddress(table, QStringLiteral("192.0.2.12")), QString());
    QVERIFY(!table.at(1).confirmsPresence());
    // Marked complete with an all-zero address: as good as none.
    QCOMPARE(completeMacAddress(table, QStringLiteral("192.0.2.13")), QString());
    // A static entry (flags 0x6) is complete.
    QCOMPARE(completeMacAddress(table, QStringLiteral("192.0.2.14")), QStringLiteral("0A:1B:2C:3D:4E:5F"));
    // An address that is not found gives the same empty string as one that never answered.
    QCOMPARE(completeMacAddress(table, QStringLiteral("192.0.2.99")), QString());
}

void TestNeighbourTable::macFormat_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Each byte takes two digits, so 0x07 becomes "07" and not "7".
    QTest::newRow("upper case, zero bytes as 00")
        << QByteArray::fromHex("000c293ea107") << QStringLiteral("00:0C:29:3E:A1:07");
    // Right length, but zeros alone are no address. The next two rows have 5 and 20 bytes, and
    // only 6 are accepted.
    QTest::newRow("all zero") << QByteArray(6, '\0') << QString();
    QTest::newRow("too short") << QByteArray::fromHex("000c293ea1") << QString();
    QTest::newRow("infiniband length") << QByteArray(20, '\x01') << QString();
}

void TestNeighbourTable::macFormat()
{
    QFETCH(QByteArray, bytes);
    QTEST(formatMacAddress(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size()), "text");
}

void TestNeighbourTable::localInterface_data()
{
    QTest::addColumn<QList<InterfaceAddress>>("candidates");
    QTest::addColumn<QString>("chosen");

    // The MAC is the same for every card because the test compares only the chosen address.
    const auto card = [](const QString& name, const QString& address, bool up, bool loopback) {
        InterfaceAddress a;
        a.card = {name, address, QStringLiteral("02:00:00:00:00:01")};
        a.up = up;
        a.loopback = loopback;
        return a;
    };
    const InterfaceAddress lo = card(QStringLiteral("lo"), QStringLiteral("127.0.0.1"), true, true);
    const InterfaceAddress eth = card(QStringLiteral("eth0"), QStringLiteral("192.168.1.20"), true, false);
    QTest::newRow("loopback only: No NIC") << QList<InterfaceAddress>{lo} << QString();
    QTest::newRow("first real card") << QList<InterfaceAddress>{lo, eth} << eth.card.address;
    // Same name and address as `eth`, so the `up` flag alone makes the difference.
    QTest::newRow("card down") << QList<InterfaceAddress>{lo, card(QStringLiteral("eth0"), eth.card.address,
                                                                   false, false)}
                               << QString();
    // The name-maps-to-127.0.1.1 case: a loopback address on a card that is no loopback.
    QTest::newRow("127.0.1.1 on a card")
        << QList<InterfaceAddress>{card(QStringLiteral("dummy0"), QStringLiteral("127.0.1.1"), true, false),
                                   eth}
        << eth.card.address;
    QTest::newRow("0.x address") << QList<InterfaceAddress>{card(QStringLiteral("eth1"),
                                                                 QStringLiteral("0.0.0.0"), true, false)}
                                 << QString();
    // 224 to 239 in the first byte is multicast, which cannot be a card's own address.
    QTest::newRow("multicast address")
        << QList<InterfaceAddress>{card(QStringLiteral("eth1"), QStringLiteral("239.1.2.3"), true, false)}
        << QString();
    // An unusable address is skipped and does not end the search.
    QTest::newRow("reserved address, then a real card")
        << QList<InterfaceAddress>{card(QStringLiteral("eth1"), QStringLiteral("240.0.0.1"), true, false),
                                   eth}
        << eth.card.address;
}

void TestNeighbourTable::localInterface()
{
    QFETCH(QList<InterfaceAddress>, candidates);
    QTEST(chooseLocalInterface(candidates).address, "chosen");
}

void TestNeighbourTable::systemTableReads()
{
    // Reading only: whatever the table holds, it can be read and every MAC is well formed.
    bool ok = false;
    // `ok` starts as false, so the call itself has to report success; an empty table is fine.
    const QList<NeighbourEntry> table = readNeighbourTable(&ok);
    QVERIFY(ok);
    // Six pairs of digits and five colons make 17 characters; entries without a MAC are allowed.
    for (const NeighbourEntry& entry : table)
        QVERIFY(entry.macAddress.isEmpty() || entry.macAddress.size() == 17);
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestNeighbourTable)
#include "tst_neighbourtable.moc"

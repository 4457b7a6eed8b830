#include "core/hostinventory.h"
#include "pluginhost/api/secretstore.h"
#include "pluginhost/secureonpasswords.h"
#include "support/slowsecretstore.h"
#include "support/testservices.h"
#include "wake/packetreceiver.h"
#include "wake/packetsocket.h"
#include "wake/wakeclock.h"
#include "wake/wakeengine.h"
#include "wake/waketimer.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// A secret store in memory that counts how often it is read.
class CountingStore : public SecretStore
{
public:
    QHash<QString, QString> secrets;
    // When false, all three operations answer Unavailable and leave the secrets untouched.
    bool available = true;
    int reads = 0;

    Result readSecret(const QString& key) override
    {
        // Counted before the checks, so that attempts on an unavailable store or a missing key
        // show up in the count too.
        ++reads;
        if (!available)
            return {Status::Unavailable, {}, u"no store"_s};
        if (!secrets.contains(key))
            return {Status::NotFound, {}, u"not found"_s};
        return {Status::Ok, secrets.value(key), {}};
    }
    Result writeSecret(const QString& key, const QString& secret) override
    {
        if (!available)
            return {Status::Unavailable, {}, u"no store"_s};
        secrets.insert(key, secret);
        return {Status::Ok, {}, {}};
    }
    Result deleteSecret(const QString& key) override
    {
        if (!available)
            return {Status::Unavailable, {}, u"no store"_s};
        // Removing a key that is not there gives NotFound, not Ok.
        return {secrets.remove(key) ? Status::Ok : Status::NotFound, {}, {}};
    }
};

const QString HostMac = u"00:11:22:aa:bb:cc"_s;

// The wake engine of the program, its passwords from the store, its packets to the receiver.
template <class Store = CountingStore> struct SecureOnFixture
{
    TestServices t;
    Store store;
    SecureOnPasswords passwords{store, t.log};
    HostInventory inventory;
    PacketSocket socket;
    PacketReceiver receiver;
    WakeEngine engine{t.services, inventory, socket, [this] {
                          WakeSettings settings;
                          settings.destinationPort = receiver.port();
                          return settings;
                      }};

    SecureOnFixture()
    {
        engine.setSecureOnLookup([this](const QString& mac, std::function<void()> known) {
            return passwords.passwordFor(mac, std::move(known));
        });
        HostRecord host;
        host.hostName = u"pc1"_s;
        host.macAddress = HostMac;
        host.ipAddress = host.subnetAddress = u"127.0.0.1"_s;
        host.subnetMask = u"255.255.255.255"_s;
        inventory.hostTable.store(0, host);
        inventory.hostCount = 1;
    }

    QList<QByteArray> wakeAndCollect()
    {
        const qsizetype before = receiver.collect().size();
        if (!engine.wakeHost(0, false))
            return {};
        return collectFrom(before, 2);
    }

    // The packets that came after the first `before`, once `count` of them have.
    QList<QByteArray> collectFrom(qsizetype before, qsizetype count)
    {
        engine.waitForPendingPackets();
        receiver.waitFor(before + count);
        QList<QByteArray> packets;
        for (const PacketReceiver::Packet& p : receiver.collect().mid(before))
            packets.append(p.data);
        return packets;
    }

    // Case is ignored, so hex digits of a password would be found in either spelling.
    bool logMentions(const QString& text) const
    {
        QMutexLocker lock(&t.linesMutex);
        return std::any_of(t.lines.cbegin(), t.lines.cend(),
                           [&](const QString& line) { return line.contains(text, Qt::CaseInsensitive); });
    }
};
} // namespace

class TestSecureOnPasswords : public QObject
{
    Q_OBJECT

private slots:
    void passwordFollowsThePacket_data()
    {
        QTest::addColumn<QString>("typed"); // stored through the host's MAC in another notation
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("none") << QString() << QByteArray();
        QTest::newRow("six bytes") << u"01-23-45-67-89-ab"_s << QByteArray::fromHex("0123456789ab");
        QTest::newRow("four bytes") << u"192.168.1.10"_s << QByteArray::fromHex("c0a8010a");
    }

    void passwordFollowsThePacket()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, tail);
        SecureOnFixture<> f;
        if (!typed.isEmpty()) {
            QString error;
            QVERIFY2(f.passwords.setPassword(u"00-11-22-AA-BB-CC"_s, typed, &error), qPrintable(error));
        }
        const QList<QByteArray> packets = f.wakeAndCollect();
        QCOMPARE(packets.size(), 2);
        QCOMPARE(packets.at(0), PacketReceiver::expectedPacket(QByteArray::fromHex("001122aabbcc")) + tail);
        QCOMPARE(packets.at(1), packets.at(0));
        if (!typed.isEmpty()) {
            // The secret is kept by MAC, and the log never shows it.
            QCOMPARE(f.store.secrets.keys(), QStringList{u"SecureOn/001122AABBCC"_s});
            QVERIFY(!f.logMentions(typed));
            QVERIFY(!f.logMentions(f.store.secrets.value(u"SecureOn/001122AABBCC"_s)));
            QVERIFY(!f.logMentions(QString::fromLatin1(tail.toHex())));
        }
    }

    void removedPasswordIsNoLongerSent()
    {
        SecureOnFixture<> f;
        QVERIFY(f.passwords.setPassword(HostMac, u"01:23:45:67:89:AB"_s));
        QCOMPARE(f.wakeAndCollect().value(0).size(), 108);
        QVERIFY(f.passwords.setPassword(HostMac, QString()));
        QVERIFY(f.store.secrets.isEmpty());
        QCOMPARE(f.wakeAndCollect().value(0).size(), 102);
    }

    void badPasswordIsRefused()
    {
        SecureOnFixture<> f;
        QString error;
        QVERIFY(!f.passwords.setPassword(HostMac, u"letmein"_s, &error));
        QVERIFY(error.contains(u"six bytes"_s));
        QVERIFY(f.store.secrets.isEmpty());
        QVERIFY(!f.logMentions(u"letmein"_s));
    }

    void storeIsReadOncePerCard()
    {
        SecureOnFixture<> f;
        f.store.secrets.insert(u"SecureOn/001122AABBCC"_s, u"192.168.1.10"_s);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(f.wakeAndCollect().value(0).size(), 106);
        QCOMPARE(f.store.reads, 1);
    }

    void unreachableStoreIsAskedOnce()
    {
        SecureOnFixture<> f;
        f.store.available = false;
        QCOMPARE(f.wakeAndCollect().value(0).size(), 102);
        QCOMPARE(f.passwords.passwordFor(u"00:11:22:33:44:55"_s, [] {}), std::optional(QByteArray()));
        QCOMPARE(f.store.reads, 1);
        QString error;
        QVERIFY(!f.passwords.setPassword(HostMac, u"192.168.1.10"_s, &error));
        QVERIFY(error.contains(u"could not be stored"_s));
    }

    // Every way a wake starts (the list, the web server and Home Assistant call wakeHost; a
    // relay's command wakeOnLan; the weekly timer its tick) goes on without waiting for a slow
    // store, and its packets carry the password once the store has answered.
    void slowStoreDelaysThePacketsNotTheWake_data()
    {
        QTest::addColumn<QString>("start");
        QTest::newRow("host") << u"host"_s;
        QTest::newRow("relay command") << u"relay"_s;
        QTest::newRow("timer") << u"timer"_s;
    }

    void slowStoreDelaysThePacketsNotTheWake()
    {
        QFETCH(QString, start);
        SecureOnFixture<SlowSecretStore> f;
        f.store.secrets.insert(u"SecureOn/001122AABBCC"_s, u"01:23:45:67:89:AB"_s);
        struct Clock : WakeClock
        {
            QDateTime now() const override { return QDateTime(QDate(2024, 1, 3), QTime(6, 0)); }
        } clock;
        WakeTimer timer(f.t.services, f.inventory, f.engine, clock);
        HostRecord& host = f.inventory.hostTable[0];
        host.wakeOnAlarm = true;
        host.timer[3] = WakeDay{6, 0, 0, true}; // Wednesday, 2024-01-03
        const auto wake = [&] {
            if (start == u"host")
                return f.engine.wakeHost(0, true);
            if (start == u"relay")
                return f.engine.wakeOnLan(HostMac, host.subnetMask, host.subnetAddress);
            timer.runWakeTick();
            return f.t.lines.contains(u"Waked by timer: pc1"_s);
        };
        // Two wakes before the answer: both wait, and the store is read once.
        QVERIFY(wake());
        QVERIFY(start == u"timer" || wake());
        const int wakes = start == u"timer" ? 1 : 2;
        QCOMPARE(f.engine.pendingPackets(), wakes);
        QCOMPARE(f.receiver.collect().size(), 0);
        const QList<QByteArray> packets = f.collectFrom(0, 2 * wakes);
        QCOMPARE(packets.size(), 2 * wakes);
        for (const QByteArray& packet : packets)
            QCOMPARE(packet, PacketReceiver::expectedPacket(QByteArray::fromHex("001122aabbcc")) +
                                 QByteArray::fromHex("0123456789ab"));
        QCOMPARE(f.store.reads, 1);
        QCOMPARE(f.engine.failedWakes(), 0);
        // Known now: the next wake sends at once.
        QVERIFY(f.engine.wakeOnLan(HostMac, host.subnetMask, host.subnetAddress));
        QCOMPARE(f.engine.pendingPackets(), 1);
        QVERIFY(f.receiver.waitFor(2 * wakes + 1));
    }

    void slowUnreachableStoreLetsTheWakeGoWithoutPassword()
    {
        SecureOnFixture<SlowSecretStore> f;
        f.store.available = false;
        const QList<QByteArray> packets = f.wakeAndCollect();
        QCOMPARE(packets.size(), 2);
        QCOMPARE(packets.at(0), PacketReceiver::expectedPacket(QByteArray::fromHex("001122aabbcc")));
        QCOMPARE(f.passwords.passwordFor(u"00:11:22:33:44:55"_s, [] {}), std::optional(QByteArray()));
        QCOMPARE(f.store.reads, 1);
    }

    // A password typed while the store's read is under way is the one the waiting wake sends.
    void passwordStoredDuringTheReadWins()
    {
        SecureOnFixture<SlowSecretStore> f;
        f.store.secrets.insert(u"SecureOn/001122AABBCC"_s, u"01:23:45:67:89:AB"_s);
        QVERIFY(f.engine.wakeHost(0, true));
        QVERIFY(f.passwords.setPassword(HostMac, u"192.168.1.10"_s));
        f.store.secrets.insert(u"SecureOn/001122AABBCC"_s, u"01:23:45:67:89:AB"_s); // a stale answer
        const QList<QByteArray> packets = f.collectFrom(0, 2);
        QCOMPARE(packets.value(0).right(4), QByteArray::fromHex("c0a8010a"));
    }

    // The properties dialog hears whether the card has a password without waiting for it.
    void hasPasswordIsAnsweredLater()
    {
        SecureOnFixture<SlowSecretStore> f;
        f.store.secrets.insert(u"SecureOn/001122AABBCC"_s, u"192.168.1.10"_s);
        QList<bool> answers;
        f.passwords.findOutHasPassword(HostMac, [&](bool has) { answers.append(has); });
        QVERIFY(answers.isEmpty());
        QTRY_COMPARE(answers, QList<bool>{true});
        f.passwords.findOutHasPassword(u"00:11:22:33:44:55"_s, [&](bool has) { answers.append(has); });
        QTRY_COMPARE(answers, (QList<bool>{true, false}));
        f.passwords.findOutHasPassword(HostMac, [&](bool has) { answers.append(has); });
        QCOMPARE(answers, (QList<bool>{true, false, true}));
    }

    // Answers that come after the passwords (or the engine) have gone are dropped.
    void answerAfterTheEndIsDropped()
    {
        SlowSecretStore store;
        TestServices t;
        bool called = false;
        {
            SecureOnPasswords passwords(store, t.log);
            QVERIFY(!passwords.passwordFor(HostMac, [&] { called = true; }));
        }
        QTest::qWait(60);
        QVERIFY(!called);
    }

    // Without a store (cron, ssh) the packets went without the password and only a debug line said so.
    void unreachableStoreIsReportedOnceARun()
    {
        SecureOnFixture f;
        f.store.available = false;
        f.wakeAndCollect();
        f.passwords.passwordFor(u"00:11:22:33:44:55"_s, [] {});
        const QString warning =
            u"Warning: SecureOn passwords cannot be read (no store); this run sends magic "
            "packets without them, so cards that need their password will not wake."_s;
        QCOMPARE(f.t.lines.count(warning), 1);
    }
};

QTEST_GUILESS_MAIN(TestSecureOnPasswords)
#include "tst_secureonpasswords.moc"

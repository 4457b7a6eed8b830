/*
 * Loads a HostImageList from icon folders written on the spot and checks the picture keys and
 * pixels it gives for hosts in different states. A key is the icon's name, then online or offline,
 * then endings for the timer and the connection. The tests load the overlays before the icons, as
 * the composed pictures need both. Each icon file has a colour of its own, so one pixel tells
 * which file a picture came from. Where a host's icon is not loaded, the built-in img_ keys take
 * its place.
 */
#include "core/hosttable.h"
#include "support/testservices.h"
#include "ui/iconfixture.h"
#include "ui/icons/hostimagelist.h"
#include "ui/textlist.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>

namespace {
// Reads the middle pixel, number 16 of 32 or 8 of 16 each way. The overlays in the keys checked
// here leave the middle free, so it shows the colour of the icon below them.
QRgb centreOf(const QIcon& icon, int size)
{
    return icon.pixmap(size, size).toImage().pixel(size / 2, size / 2);
}

// A new table already has a slot 0, so the host can be stored without a resize.
HostTable oneHost(const HostRecord& host)
{
    HostTable table;
    table.store(0, host);
    return table;
}
} // namespace

// Loading the icon folders, the picture keys and the built-in fall-backs.
class TestHostIcons : public QObject
{
    Q_OBJECT

private slots:
    // Seven icon files make six names: pc_on.ico and pc_off.ico are joined under the first, and
    // the others stand alone. The "_on" and "_off" count only at the end of the name, just before
    // the extension.
    void pairsAndSingleIcons()
    {
        TestServices t;
        IconFixture folder;
        folder.writeOverlays();
        folder.writeIcon(QStringLiteral("pc_on.ico"), Qt::green);
        folder.writeIcon(QStringLiteral("pc_off.ico"), Qt::red);
        folder.writeIcon(QStringLiteral("nas_on.ico"), Qt::blue);           // no partner
        folder.writeIcon(QStringLiteral("laptop_off.png"), Qt::yellow);     // no partner: an icon of its own
        folder.writeIcon(QStringLiteral("printer_office.ico"), Qt::cyan);   // "_of" inside the name
        folder.writeIcon(QStringLiteral("my_online_box.ico"), Qt::magenta); // "_on" inside the name
        folder.writeIcon(QStringLiteral("Server.ICO"), Qt::gray);
        // Opening the file for writing is enough to create it. It is no picture and must not turn
        // up among the names.
        QFile(folder.path() + QStringLiteral("/notes.txt")).open(QIODevice::WriteOnly);

        HostImageList images(t.log);
        QVERIFY(images.loadOverlays(folder.path()));
        images.loadIcons(folder.path());

        QStringList names = images.iconNames();
        // Sorted so that the comparison does not depend on the order in which the folder was read.
        names.sort();
        // Server.ICO is listed in lower case. Six names make 4 + 8 + 32 * 6 = 204 pictures in the
        // check that follows.
        QCOMPARE(names, strings({"laptop_off.png", "my_online_box.ico", "nas_on.ico", "pc_on.ico",
                                 "printer_office.ico", "server.ico"}));
        // 4 built-in pictures, 8 overlays, 32 composed pictures per icon.
        QCOMPARE(images.pictureCount(), 4 + 8 + 32 * names.size());
        // The pair gives green from its "on" file and red from its "off" file, while nas_on.ico
        // has no partner and stays blue even when offline.
        QCOMPARE(centreOf(images.icon(QStringLiteral("pc_on.ico_online")), 32), QColor(Qt::green).rgb());
        QCOMPARE(centreOf(images.icon(QStringLiteral("pc_on.ico_offline_timer_vpn")), 16),
                 QColor(Qt::red).rgb());
        QCOMPARE(centreOf(images.icon(QStringLiteral("nas_on.ico_offline")), 32), QColor(Qt::blue).rgb());
        // The overlay is drawn over the picture, transparent elsewhere.
        const QImage composed =
            images.icon(QStringLiteral("pc_on.ico_online_timer")).pixmap(32, 32).toImage();
        // White at the top left is the timer overlay; the opposite corner still shows the green
        // icon.
        QCOMPARE(composed.pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(composed.pixel(31, 31), QColor(Qt::green).rgb());
        // The "off" half of a pair serves only the offline pictures of its partner and gets no
        // keys of its own.
        QVERIFY(!images.contains(QStringLiteral("pc_off.ico_online")));

        // The index counts from 1, which leaves 0 free for a name that is not loaded.
        QCOMPARE(images.hostIconIndex(QStringLiteral("server.ico")),
                 qint16(images.iconNames().indexOf(QStringLiteral("server.ico")) + 1));
        // Names are put in lower case when loaded and compared exactly afterwards, so the spelling
        // from the disk finds nothing.
        QCOMPARE(images.hostIconIndex(QStringLiteral("Server.ICO")), qint16(0));
        HostRecord host;
        host.iconFile = QStringLiteral("Server.ICO"); // another case than the loaded name
        QCOMPARE(images.hostIcon(oneHost(host), 0, IconDisplay{}, false), QStringLiteral("img_offline"));
    }

    void missingOverlayLoadsNoIcon()
    {
        TestServices t;
        IconFixture folder;
        folder.writeOverlays();
        // One file missing from the set is enough for loadOverlays to fail.
        QFile::remove(folder.path() + QStringLiteral("/Overlays/overlay_vpn.ico"));
        HostImageList images(t.log);
        QVERIFY(!images.loadOverlays(folder.path()));
        // The built-in pictures still stand in for every host.
        HostRecord host;
        host.iconFile = QStringLiteral("workstation_on.ico");
        host.state = StateOnline;
        QCOMPARE(images.hostIcon(oneHost(host), 0, IconDisplay{}, false), QStringLiteral("img_online"));
        // A key alone does not prove that there is a picture, so the icon behind it is asked for
        // too.
        QVERIFY(!images.icon(QStringLiteral("img_online")).isNull());
    }

    // Unlike with a missing overlay, loading succeeds here, and the built-in pictures are used
    // only because no icon bears the host's name.
    void noIconsInFolder()
    {
        TestServices t;
        IconFixture folder;
        folder.writeOverlays();
        HostImageList images(t.log);
        QVERIFY(images.loadOverlays(folder.path()));
        images.loadIcons(folder.path());
        QVERIFY(images.iconNames().isEmpty());
        // Hosts are drawn with the built-in pictures instead.
        HostRecord host;
        host.iconFile = QStringLiteral("workstation_on.ico");
        host.state = StateOnline;
        QCOMPARE(images.hostIcon(oneHost(host), 0, IconDisplay{}, false), QStringLiteral("img_online"));
        QVERIFY(!images.icon(QStringLiteral("img_online")).isNull());
    }

    // Each row gives a host's state, timer and connection, the three display switches, the preview
    // flag and the expected key. A hidden timer or connection loses its ending, but a hidden state
    // is drawn as offline, since a key needs one of the two states.
    void keys_data()
    {
        QTest::addColumn<qint32>("state");
        QTest::addColumn<bool>("timer");
        QTest::addColumn<qint32>("connection");
        QTest::addColumn<bool>("showState");
        QTest::addColumn<bool>("showTimer");
        QTest::addColumn<bool>("showConnection");
        QTest::addColumn<bool>("allOverlays");
        QTest::addColumn<QString>("key");

        QTest::newRow("online, timer, W-Lan, all shown")
            << qint32(StateOnline) << true << qint32(ConnectionWLan) << true << true << true << false
            << QStringLiteral("pc_on.ico_online_timer_wlan");
        QTest::newRow("connection type hidden ends in the timer")
            << qint32(StateOnline) << true << qint32(ConnectionWLan) << true << true << false << false
            << QStringLiteral("pc_on.ico_online_timer");
        QTest::newRow("starting is drawn offline")
            << qint32(StateStarting) << false << qint32(ConnectionLan) << true << true << true << false
            << QStringLiteral("pc_on.ico_offline_lan");
        QTest::newRow("shutting down is drawn online")
            << qint32(StateShuttingDown) << false << qint32(ConnectionUsb) << true << true << true << false
            << QStringLiteral("pc_on.ico_online_usb");
        QTest::newRow("online state hidden draws offline")
            << qint32(StateOnline) << false << qint32(ConnectionBluetooth) << false << true << true << false
            << QStringLiteral("pc_on.ico_offline_bt");
        QTest::newRow("timer hidden") << qint32(StateOffline) << true << qint32(ConnectionVpn) << true
                                      << false << true << false << QStringLiteral("pc_on.ico_offline_vpn");
        QTest::newRow("other connection")
            << qint32(StateOffline) << false << qint32(ConnectionOther) << true << true << true << false
            << QStringLiteral("pc_on.ico_offline_other");
        // The number 42 is no known type and ends in "_other", whereas -1 in the next row means no
        // connection and adds no ending.
        QTest::newRow("unknown connection counts as other")
            << qint32(StateOffline) << false << qint32(42) << true << true << true << false
            << QStringLiteral("pc_on.ico_offline_other");
        QTest::newRow("no connection") << qint32(StateOffline) << false << qint32(-1) << true << true << true
                                       << false << QStringLiteral("pc_on.ico_offline");
        // All three switches are off, yet the last flag brings back the state, the timer and the
        // connection.
        QTest::newRow("preview ignores the settings")
            << qint32(StateOnline) << true << qint32(ConnectionWLan) << false << false << false << true
            << QStringLiteral("pc_on.ico_online_timer_wlan");
    }

    void keys()
    {
        QFETCH(qint32, state);
        QFETCH(bool, timer);
        QFETCH(qint32, connection);
        QFETCH(bool, showState);
        QFETCH(bool, showTimer);
        QFETCH(bool, showConnection);
        QFETCH(bool, allOverlays);
        QFETCH(QString, key);
        TestServices t;
        IconFixture folder;
        folder.writeOverlays();
        folder.writeIcon(QStringLiteral("pc_on.ico"), Qt::green);
        HostImageList images(t.log);
        QVERIFY(images.loadOverlays(folder.path()));
        images.loadIcons(folder.path());
        HostRecord host;
        host.iconFile = QStringLiteral("pc_on.ico");
        host.state = state;
        host.wakeOnAlarm = timer;
        host.connectionType = connection;
        const IconDisplay display{showState, showTimer, showConnection};
        // The two overloads have to agree for a host that shares no item: one finds it by its
        // index in a table, the other takes the record alone.
        QCOMPARE(images.hostIcon(oneHost(host), 0, display, allOverlays), key);
        QCOMPARE(images.hostIcon(host, display, allOverlays), key);
    }

    // Host 0 is offline and has no timer; host 1 is online and has one. The shared item takes both
    // from host 1 but keeps the icon name of its owner.
    void mergedItemTakesOnlineAndTimerFromItsHosts()
    {
        HostTable table;
        table.resize(2);
        HostRecord owner;
        owner.iconFile = QStringLiteral("pc_on.ico");
        owner.sharesListItem = true;
        // Holds the table indices of the other hosts in the item, here only index 1.
        owner.mergedHosts = std::make_shared<QList<qint32>>(QList<qint32>{1});
        HostRecord other = owner;
        other.sharesListItem = false;
        // The copy shares the owner's list through the pointer; without the reset, host 1 would
        // list itself as merged.
        other.mergedHosts.reset();
        other.state = StateOnline;
        other.wakeOnAlarm = true;
        table.store(0, owner);
        table.store(1, other);
        // The key comes from a free function and needs no loaded pictures. "_group" stands where a
        // single host would have its connection.
        QCOMPARE(hostIconKey(table, 0, IconDisplay{}, false), QStringLiteral("pc_on.ico_online_timer_group"));
    }

    // Online or offline, with or without a timer, makes four built-in keys; the states in between
    // are drawn as one of them. A negative state counts as offline, while 7 is no known state and
    // gives an empty key.
    void fallbacks_data()
    {
        QTest::addColumn<qint32>("state");
        QTest::addColumn<bool>("timer");
        QTest::addColumn<QString>("key");
        QTest::newRow("offline") << qint32(StateOffline) << false << QStringLiteral("img_offline");
        QTest::newRow("offline with timer")
            << qint32(StateOffline) << true << QStringLiteral("img_offline_timer");
        QTest::newRow("online") << qint32(StateOnline) << false << QStringLiteral("img_online");
        QTest::newRow("online with timer")
            << qint32(StateOnline) << true << QStringLiteral("img_online_timer");
        QTest::newRow("woken host keeps a picture")
            << qint32(StateStarting) << false << QStringLiteral("img_offline");
        QTest::newRow("shutting down keeps a picture")
            << qint32(StateShuttingDown) << true << QStringLiteral("img_online_timer");
        QTest::newRow("negative state") << qint32(-3) << false << QStringLiteral("img_offline");
        QTest::newRow("unknown state has none") << qint32(7) << false << QStringLiteral("");
    }

    void fallbacks()
    {
        QFETCH(qint32, state);
        QFETCH(bool, timer);
        QFETCH(QString, key);
        TestServices t;
        // Nothing is loaded, so the built-in pictures have to be there from construction.
        HostImageList images(t.log);
        HostRecord host;
        host.iconFile = QStringLiteral("missing.ico");
        host.state = state;
        host.wakeOnAlarm = timer;
        QCOMPARE(images.hostIcon(oneHost(host), 0, IconDisplay{}, false), key);
        // The unknown state has an empty key and so no picture to ask for.
        if (!key.isEmpty())
            QVERIFY(!images.icon(key).pixmap(16, 16).isNull());
    }
};

// QPixmap and QIcon need a GUI application, so the guiless variant would not do.
QTEST_MAIN(TestHostIcons)
#include "tst_hosticons.moc"

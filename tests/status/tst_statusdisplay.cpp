#include "core/hostinventory.h"
#include "settings/appsettings.h"
#include "status/statusdisplay.h"
#include "support/testservices.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
HostRecord host(const QString& name, const QString& ip, qint32 state, qint32 previous)
{
    HostRecord h;
    h.hostName = name;
    h.ipAddress = ip;
    h.macAddress = u"00:11:22:33:44:"_s + ip.section(u'.', 3);
    h.state = state;
    h.previousState = previous;
    h.pingTime = u"-1"_s;
    return h;
}

// A display over a table of the given hosts, slot 0 first.
struct Display
{
    TestServices t;
    HostInventory inventory;
    AppSettings settings = AppSettings::defaults();
    // Declared last because it is built from the three members above: members are constructed in
    // declaration order and destroyed in reverse, so the display goes first.
    StatusDisplay display{t.services, inventory, settings};

    explicit Display(const QList<HostRecord>& hosts)
    {
        inventory.hostTable.resize(hosts.size());
        for (qsizetype i = 0; i < hosts.size(); ++i)
            inventory.hostTable.store(i, hosts.at(i));
    }
    const HostRecord& at(qsizetype i) const { return inventory.hostTable.at(i); }
    // Counts entries that equal the whole text, unlike anyLineStartsWith(), which compares the
    // beginning only. Both hold linesMutex while they read the captured lines.
    qsizetype count(const QString& text) const
    {
        QMutexLocker lock(&t.linesMutex);
        return t.lines.count(text);
    }
    bool anyLineStartsWith(const QString& start) const
    {
        QMutexLocker lock(&t.linesMutex);
        return std::any_of(t.lines.cbegin(), t.lines.cend(),
                           [&](const QString& l) { return l.startsWith(start); });
    }
};

const QString Change = u"The state of host pc1(192.0.2.11) changed from Offline to Online."_s;
} // namespace

class TestStatusDisplay : public QObject
{
    Q_OBJECT

private slots:
    void onlyChangedHostsAreRedrawn();
    void waitingTextsCountOnEveryPass();
    void tooltips_data();
    void tooltips();
    void tooltipSaysHowTheStateWasChecked_data();
    void tooltipSaysHowTheStateWasChecked();
    void selectedHostLine();
    void changeReports_data();
    void changeReports();
    void noNotificationPassOnlyCatchesUp();
};

// Covers three cases in one table: pc1 has changed, pc2 has not, and pc3 has not changed but asks
// for a redraw. The icons of pc1 and pc3 must be sent, and only pc1 may be logged.
void TestStatusDisplay::onlyChangedHostsAreRedrawn()
{
    HostRecord redraw = host(u"pc3"_s, u"192.0.2.13"_s, StateOnline, StateOnline);
    redraw.needsRedraw = true;
    Display d({host(u"pc1"_s, u"192.0.2.11"_s, StateOnline, StateOffline),
               host(u"pc2"_s, u"192.0.2.12"_s, StateOnline, StateOnline), redraw});
    QSignalSpy icons(&d.display, &StatusDisplay::hostIconChanged);
    QSignalSpy columns(&d.display, &StatusDisplay::hostStateTextChanged);

    d.display.refreshStatus(false);
    QCOMPARE(icons.size(), 2);
    QCOMPARE(icons.at(0).at(0).toInt(), 2); // from the upper bound down
    QCOMPARE(icons.at(1).at(0).toInt(), 0);
    // Slot 2 is handled first, so the second entry of the spy belongs to slot 0.
    QCOMPARE(columns.at(1), (QVariantList{0, u"Online"_s}));
    QCOMPARE(d.at(0).statusText, u"pc1 is online."_s);
    QCOMPARE(d.at(0).previousState, qint32(StateOnline));
    QVERIFY(!d.at(2).needsRedraw);
    // The text is still empty, which shows that the pass left the unchanged host alone.
    QVERIFY(d.at(1).statusText.isEmpty());
    QCOMPARE(d.count(Change), 1);
    QVERIFY(!d.anyLineStartsWith(u"The state of host pc3"_s)); // a redraw is no change

    // The first pass has caught up previousState and cleared needsRedraw, so this one has nothing
    // to send or log.
    d.display.refreshStatus(false);
    QCOMPARE(icons.size(), 2);
    QCOMPARE(d.count(Change), 1);
}

// A host that is starting or shutting down needs a new text on each pass because its wait grows,
// even when its state stays the same. The icon follows the state and must not be sent again for
// the wait alone.
void TestStatusDisplay::waitingTextsCountOnEveryPass()
{
    Display d({host(u"pc1"_s, u"192.0.2.11"_s, StateStarting, StateStarting),
               host(u"pc2"_s, u"192.0.2.12"_s, StateShuttingDown, StateOnline)});
    QSignalSpy icons(&d.display, &StatusDisplay::hostIconChanged);
    d.inventory.hostTable[0].waitSeconds = 10;
    d.inventory.hostTable[1].waitSeconds = 5;
    d.display.refreshStatus(true);
    QCOMPARE(d.at(0).statusText, u"Waiting since 10 seconds for pc1 to appear."_s);
    QCOMPARE(d.at(1).statusText, u"Waiting since 5 seconds for pc2 to shut down."_s);
    // The one icon is for pc2, whose previous state was Online; pc1 was already Starting.
    QCOMPARE(icons.size(), 1);

    // Only the counter moves from 10 to 15: the text follows and the number of icons stays at one.
    d.inventory.hostTable[0].waitSeconds = 15;
    d.display.refreshStatus(true);
    QCOMPARE(d.at(0).statusText, u"Waiting since 15 seconds for pc1 to appear."_s);
    QCOMPARE(icons.size(), 1);
}

void TestStatusDisplay::tooltips_data()
{
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<QList<qint32>>("merged"); // empty: the item stands for this host alone
    QTest::addColumn<QString>("tooltip");

    const QString own = u"IP: 192.0.2.11 -  MAC: 00:11:22:33:44:11 Online (Ping 4)\n"_s;
    QTest::newRow("own line only") << QString() << QList<qint32>{} << own;
    QTest::newRow("manufacturer") << u"Acme"_s << QList<qint32>{} << own + u"Manufacturer: Acme\n"_s;
    // Index 1 adds the line of the second host. Index 7 lies outside the table of two and must be
    // skipped. The manufacturer is set here too, yet its line gives way to the merged hosts.
    QTest::newRow("merged hosts instead of the manufacturer")
        << u"Acme"_s << QList<qint32>{1, 7}
        << own + u"IP: 192.0.2.12 -  MAC: 00:11:22:33:44:12 Offline (Ping -1)\n"_s;
}

void TestStatusDisplay::tooltips()
{
    QFETCH(QString, manufacturer);
    QFETCH(QList<qint32>, merged);
    QFETCH(QString, tooltip);

    HostRecord first = host(u"pc1"_s, u"192.0.2.11"_s, StateOnline, StateOffline);
    first.pingTime = u"4"_s;
    first.macChecked = true; // the answer came from its own MAC
    first.manufacturer = manufacturer;
    if (!merged.isEmpty()) {
        first.sharesListItem = true;
        first.mergedHosts = std::make_shared<QList<qint32>>(merged); // index 7 no longer exists
    }
    Display d({first, host(u"pc1"_s, u"192.0.2.12"_s, StateOffline, StateOffline)});
    d.display.refreshStatus(true);
    QCOMPARE(d.at(0).tooltipText, tooltip);
}

void TestStatusDisplay::tooltipSaysHowTheStateWasChecked_data()
{
    QTest::addColumn<qint32>("state");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("foreignMac");
    QTest::addColumn<QString>("routerMac");
    QTest::addColumn<bool>("skipped");
    QTest::addColumn<QString>("line"); // after the host's own line; empty: none
    QTest::newRow("its own MAC") << qint32(StateOnline) << true << QString() << QString() << false
                                 << QString();
    QTest::newRow("no neighbour entry")
        << qint32(StateOnline) << false << QString() << QString() << false << u"Not MAC-checked (routed)"_s;
    // Behind proxy ARP or a bridge: the answer counts, and the tooltip says it was not checked.
    QTest::newRow("a router's MAC") << qint32(StateOnline) << false << QString() << u"02:00:5E:00:00:FE"_s
                                    << false
                                    << u"Not MAC-checked (routed: MAC 02:00:5E:00:00:FE answers for several "
                                       "addresses)"_s;
    QTest::newRow("opted out") << qint32(StateOnline) << false << QString() << QString() << true
                               << u"Not MAC-checked (turned off for this host)"_s;
    QTest::newRow("another device") << qint32(StateOffline) << false << u"02:00:5E:00:00:77"_s << QString()
                                    << false << u"Answered by another device: MAC 02:00:5E:00:00:77"_s;
    QTest::newRow("offline") << qint32(StateOffline) << false << QString() << QString() << false << QString();
}

void TestStatusDisplay::tooltipSaysHowTheStateWasChecked()
{
    QFETCH(qint32, state);
    QFETCH(QString, line);
    // A state that changed, so that the display pass writes the tooltip.
    HostRecord pc = host(u"pc1"_s, u"192.0.2.11"_s, state, state == StateOnline ? StateOffline : StateOnline);
    QFETCH(bool, checked);
    pc.macChecked = checked;
    QFETCH(QString, foreignMac);
    pc.foreignMac = foreignMac;
    QFETCH(QString, routerMac);
    pc.routerMac = routerMac;
    QFETCH(bool, skipped);
    pc.skipMacCheck = skipped;
    Display d({pc});
    d.display.refreshStatus(true);
    const QStringList lines = d.at(0).tooltipText.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), line.isEmpty() ? 1 : 2);
    if (!line.isEmpty())
        QCOMPARE(lines.at(1), line);
}

// The status line of the selected host is sent only once a host is selected, whereas
// statusRefreshed comes even without a selection.
void TestStatusDisplay::selectedHostLine()
{
    Display d({host(u"pc1"_s, u"192.0.2.11"_s, StateOffline, StateOnline)});
    QSignalSpy line(&d.display, &StatusDisplay::selectedHostStatusChanged);
    QSignalSpy refreshed(&d.display, &StatusDisplay::statusRefreshed);
    d.display.refreshStatus(false);
    QCOMPARE(line.size(), 0);
    QCOMPARE(refreshed.size(), 1);

    d.inventory.selectedHost = 0;
    // The first pass has already caught up the change, so this signal shows that the line is sent
    // for an unchanged host as well.
    d.display.refreshStatus(false);
    QCOMPARE(line.size(), 1);
    QCOMPARE(line.at(0).at(0).toString(), u"pc1 is offline. IP: 192.0.2.11 - MAC: 00:11:22:33:44:11"_s);
}

// The row "command and notification" has all conditions met, and each other row changes a single
// input of it. A wrong result therefore points to the one condition that was ignored.
void TestStatusDisplay::changeReports_data()
{
    QTest::addColumn<bool>("startupComplete");
    QTest::addColumn<bool>("commandOn");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("hostNotifies");
    QTest::addColumn<bool>("notificationsOn");
    QTest::addColumn<bool>("commandRuns");
    QTest::addColumn<bool>("notified");

    const QString missing = u"/nonexistent/state-change %1 %2 %3"_s;
    QTest::newRow("during start-up only the log")
        << false << true << missing << true << true << false << false;
    QTest::newRow("command and notification") << true << true << missing << true << true << true << true;
    QTest::newRow("command switched off") << true << false << missing << true << true << false << true;
    // With the switch on but no command text there is nothing to run, and the notification must
    // still be sent.
    QTest::newRow("command empty") << true << true << QString() << true << true << false << true;
    QTest::newRow("host not notifying") << true << true << missing << false << true << true << false;
    QTest::newRow("notifications off") << true << true << missing << true << false << true << false;
}

void TestStatusDisplay::changeReports()
{
    QFETCH(bool, startupComplete);
    QFETCH(bool, commandOn);
    QFETCH(QString, command);
    QFETCH(bool, hostNotifies);
    QFETCH(bool, notificationsOn);
    QFETCH(bool, commandRuns);
    QFETCH(bool, notified);

    HostRecord changed = host(u"pc1"_s, u"192.0.2.11"_s, StateOnline, StateOffline);
    changed.notifyOnStateChanges = hostNotifies;
    Display d({changed});
    d.settings.runEventOnStateChange = commandOn;
    d.settings.eventOnStateChange = command;
    d.settings.displayStateChangedNotification = notificationsOn;
    // Has to precede the pass: a change found before start-up is complete only reaches the log.
    d.display.setStartupComplete(startupComplete);
    QSignalSpy notification(&d.display, &StatusDisplay::notificationRequested);

    d.display.refreshStatus(false);
    // Expected in all rows, since the log line does not depend on the settings for commands and
    // notifications.
    QCOMPARE(d.count(Change), 1);
    // A command that cannot start is logged at once, so its line shows that it was tried.
    QCOMPARE(d.anyLineStartsWith(u"The command /nonexistent/state-change pc1 Online Offline could not"_s),
             commandRuns);
    QCOMPARE(notification.size(), notified ? 1 : 0);
    if (notified)
        QCOMPARE(notification.at(0), (QVariantList{u"Quorvel"_s, Change, 1, 5000}));
}

// A pass with the argument true redraws the host and takes over its state without reporting it. As
// previousState is then Online, the later reporting pass sees no difference and the change stays
// unreported for good.
void TestStatusDisplay::noNotificationPassOnlyCatchesUp()
{
    Display d({host(u"pc1"_s, u"192.0.2.11"_s, StateOnline, StateOffline)});
    d.display.setStartupComplete(true);
    QSignalSpy icons(&d.display, &StatusDisplay::hostIconChanged);
    d.display.refreshStatus(true);
    QCOMPARE(icons.size(), 1);
    QCOMPARE(d.count(Change), 0);
    QCOMPARE(d.at(0).previousState, qint32(StateOnline));
    d.display.refreshStatus(false); // the change is not reported later either
    QCOMPARE(d.count(Change), 0);
}

// Runs with a QCoreApplication and no GUI, which is enough because the display is observed through
// its signals.
QTEST_GUILESS_MAIN(TestStatusDisplay)
#include "tst_statusdisplay.moc"

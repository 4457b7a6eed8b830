/*
 * Tests TrayIcon against RecordingTray, which notes the menu, tooltip, visibility and balloons it
 * is given and lets a test emit clicks. TrayFixture ties the icon to a plain window and to a
 * startup flag that the icon queries through a callback. Whether a balloon appears depends on both
 * that flag and the availability of a tray.
 */
#include "recordingtray.h"
#include "support/testservices.h"
#include "ui/tray/trayicon.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct TrayFixture
{
    TestServices t;
    RecordingTray tray;
    QWidget window;
    bool startupComplete = false;
    // Declared last because it uses the members above; it is therefore also destroyed before them.
    // The lambda reads the flag at each call, so a test can finish the startup later.
    TrayIcon icon{t.services, tray, window, [this] {
                      return startupComplete;
                  }};

    // The tray tooltip is expected to repeat this title.
    TrayFixture() { window.setWindowTitle(u"Quorvel: office.xml"_s); }
};

} // namespace

class TestTrayIcon : public QObject
{
    Q_OBJECT

private slots:
    void menuHasBoldDisabledTitleShowAndExit()
    {
        TrayFixture f;
        f.icon.setTitle(u"Quorvel v. 1.0.0"_s);
        QCOMPARE(f.tray.menu, f.icon.menu());
        const QList<QAction*> actions = f.icon.menu()->actions();
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions[0]->text(), u"Quorvel v. 1.0.0"_s);
        QVERIFY(!actions[0]->isEnabled());
        QVERIFY(actions[0]->font().bold());
        QCOMPARE(f.icon.menu()->defaultAction(), actions[0]);
        QVERIFY(actions[1]->isSeparator());
        QCOMPARE(actions[2]->text(), u"Show ZUVO Tool"_s);
        QCOMPARE(actions[3]->text(), u"Exit ZUVO Tool"_s);

        QSignalSpy exits(&f.icon, &TrayIcon::exitRequested);
        // The icon only emits a signal; ending the program is left to whoever receives it.
        actions[3]->trigger();
        QCOMPARE(exits.size(), 1);
        QVERIFY(!f.window.isVisible()); // Exit asks the program to end; it shows nothing
        actions[2]->trigger();
        QVERIFY(f.window.isVisible());
    }

    void doubleClickShowsTheHiddenWindowSingleClickDoesNothing()
    {
        TrayFixture f;
        f.icon.showTrayIcon(true);
        QVERIFY(f.tray.visible);
        QCOMPARE(f.tray.tooltip, u"Quorvel: office.xml"_s);
        QVERIFY(!f.window.isVisible());
        emit f.tray.clicked();
        QVERIFY(!f.window.isVisible());
        emit f.tray.doubleClicked();
        QVERIFY(f.window.isVisible());
        // A minimised window must be restored too, not only a hidden one shown.
        f.window.showMinimized();
        emit f.tray.doubleClicked();
        QVERIFY(!f.window.isMinimized());
    }

    void balloonsOnlyAfterStartupForFiveSeconds()
    {
        TrayFixture f;
        f.icon.showTrayIcon(true);
        // Still starting up: -1 means that no balloon was shown, and the text isn't queued for
        // later either.
        QCOMPARE(f.icon.showTooltip(u"Quorvel"_s, u"pc1 went online"_s, 1, 5, true), qint16(-1));
        QVERIFY(f.tray.balloons.isEmpty());
        f.startupComplete = true;
        QCOMPARE(f.icon.showTooltip(u"Quorvel"_s, u"pc1 went online"_s, 1, 5, true), qint16(0));
        // Only the second call left a balloon; its 5 seconds reach the tray as 5000 milliseconds.
        QCOMPARE(f.tray.balloons, QStringList{u"Quorvel|pc1 went online|5000"_s});
    }

    void noBalloonAndNoHidingWithoutANotificationArea()
    {
        TrayFixture f;
        // Changed after the icon was built, so available() has to ask the tray anew. Startup is
        // complete here, which leaves the missing tray as the reason for the -1.
        f.tray.available = false;
        f.startupComplete = true;
        QVERIFY(!f.icon.available());
        f.icon.showTrayIcon(true);
        QCOMPARE(f.icon.showTooltip(u"Quorvel"_s, u"text"_s, 1, 5, true), qint16(-1));
        QVERIFY(f.tray.balloons.isEmpty());
        f.icon.showTrayIcon(false);
        QVERIFY(!f.tray.visible);
    }
};

QTEST_MAIN(TestTrayIcon)
#include "tst_trayicon.moc"

/*
 * Opens a host's properties or timer dialog from the host list and checks that it belongs to the
 * host that was clicked. Every run builds a fresh window with three hosts, clicks the second one
 * and sends real mouse or key events to the list, the toolbar or a menu. A ModalPilot, set up
 * before the trigger, works the menu, notes what the dialog shows and rejects it. The note is then
 * compared with the record of the clicked host, so the pilot and the test share one string.
 */
#include "ui/dialogs/hostproperties/hostpropertiesdialog.h"
#include "ui/dialogs/waketimer/waketimerdialog.h"
#include "ui/hostlist/hostlistmodel.h"
#include "ui/menus/mainmenus.h"
#include "ui/menuwindowfixture.h"
#include "ui/modalpilot.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
enum Way
{
    EnterKey,
    DoubleClick,
    ToolbarProperties,
    EditMenuEdit,
    EditMenuTimer,
    ContextMenuEdit,
    ContextMenuTimer,
};
} // namespace

// A host chosen with the mouse in any of the four views opens its own properties and timer dialog,
// whichever way the user asks for them.
class TestHostListOpening : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    // Runs once before the first test, ahead of any MenuWindowFixture, so configuration is looked
    // up in the temporary folder and not in the user's own.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit()); }

    void dialogsOfTheClickedHost_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("timer");
        const struct
        {
            const char* name;
            int view;
        } views[] = {{"large icons", HostListView::LargeIcons},
                     {"small icons", HostListView::SmallIcons},
                     {"list", HostListView::List},
                     {"details", HostListView::Details}};
        const struct
        {
            const char* name;
            Way way;
            bool timer;
        } ways[] = {{"Enter", EnterKey, false},
                    {"double click", DoubleClick, false},
                    {"toolbar Properties", ToolbarProperties, false},
                    {"Edit > Edit", EditMenuEdit, false},
                    {"Edit > Set timer", EditMenuTimer, true},
                    {"context menu Edit", ContextMenuEdit, false},
                    {"context menu Set timer", ContextMenuTimer, true}};
        // Crosses the two tables: 4 views by 7 ways give 28 rows, with names such as "details,
        // Enter". The way travels as an int and is cast back to Way in the test.
        for (const auto& view : views)
            for (const auto& way : ways)
                QTest::addRow("%s, %s", view.name, way.name) << view.view << int(way.way) << way.timer;
    }

    void dialogsOfTheClickedHost()
    {
        QFETCH(int, view);
        QFETCH(int, way);
        QFETCH(bool, timer);
        MenuWindowFixture f;
        // Each host wakes at its own hour on Mondays, so the timer dialog shows whose timer it holds.
        for (int i = 1; i <= 3; ++i) {
            HostRecord host = DialogTest::host(u"pc%1"_s.arg(i), u"127.0.0.1"_s);
            // pc1, pc2 and pc3 get the hours 11, 12 and 13. The click goes to pc2, so a timer
            // dialog showing anything but 12 holds the wrong host.
            host.timer[1].wakeHour = qint16(10 + i);
            f.app.registry().addHost(host, false);
        }
        f.window.hostList().setListType(view);
        f.window.hostList().refreshHostList();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));

        QAbstractItemView* list = f.window.hostListView().currentView();
        const HostListModel& model = f.window.hostList().model();
        const QModelIndex item = model.index(1, 0);
        // The row is translated to a host index through the model, so the test does not rely on
        // rows and table having the same order.
        const qint32 host = model.hostAt(1);
        const HostRecord& record = f.app.inventory.hostTable.at(host);
        // The view may lay out its items later than the rebuild. The centre of an empty rectangle
        // would send the click beside the item.
        QTRY_VERIFY(!list->visualRect(item).isEmpty());
        const QPoint point = list->visualRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
        // The toolbar and the menus carry no position of their own, so the clicked host has to be
        // the selection before they are used.
        QCOMPARE(f.window.hostList().selectedHostIndexes(), QList<qint32>{host});

        const char* entry = timer ? "mnuEditGroupWake" : "mnuEditHost";
        MainMenus& menus = f.wiring->menus();
        QString shown;
        // Has to exist before the trigger, since a menu or modal dialog can hold up the click that
        // opens it. The menu ways come here twice: first with the popup, where the entry is
        // clicked, then with the dialog. The context menu has no branch of its own, because it is
        // expected to be the same edit menu.
        ModalPilot pilot([&](QWidget* modal, QMenu* popup) {
            if (popup == menus.editMenu()) {
                QAction* action = f.action(popup, entry);
                QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(action).center());
            } else if (auto* properties = qobject_cast<HostPropertiesDialog*>(modal)) {
                shown = u"properties of "_s + properties->hostNameEdit->text();
                properties->reject();
            } else if (auto* timerDialog = qobject_cast<WakeTimerDialog*>(modal)) {
                // The combo's index is taken as the hour: entry 12 stands for wakeHour 12.
                shown = u"timer at "_s + QString::number(timerDialog->hour2Combo->currentIndex());
                timerDialog->reject();
            }
        });

        switch (Way(way)) {
        case EnterKey:
            QTest::keyClick(list, Qt::Key_Return);
            break;
        case DoubleClick:
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, point);
            break;
        case ToolbarProperties: {
            QToolBar* toolBar = menus.commandToolBar();
            auto* button = qobject_cast<QToolButton*>(
                toolBar->widgetForAction(toolBar->findChild<QAction*>(u"McToolBar1_host_properties"_s)));
            // A disabled button would swallow the click, and the test would only fail later with
            // an empty string.
            QVERIFY(button && button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
        case EditMenuEdit:
        case EditMenuTimer: {
            QMenuBar* bar = f.window.menuBar();
            // Only opens the menu; the pilot clicks the entry, chosen by the timer column.
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              bar->actionGeometry(menus.editMenu()->menuAction()).center());
            break;
        }
        case ContextMenuEdit:
        case ContextMenuTimer:
            QTest::mouseClick(list->viewport(), Qt::RightButton, {}, point);
            break;
        }
        const QString expected = timer ? u"timer at "_s + QString::number(record.timer[1].wakeHour)
                                       : u"properties of "_s + record.hostName;
        // Retries because the dialog may come up after the triggering event has returned. A way
        // that opens nothing leaves the string empty and fails here.
        QTRY_COMPARE(shown, expected);
        // The pilot rejects each dialog, so looking at a host must not cause a save.
        QCOMPARE(f.saves, 0);
    }
};

QTEST_MAIN(TestHostListOpening)
#include "tst_hostlistopening.moc"

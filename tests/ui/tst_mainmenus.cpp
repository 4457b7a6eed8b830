/*
 * Runs the edit menu, its group submenus and the tool bar against a real application context with
 * two hosts, with recorders in place of the dialogs. Tests set the selection, groups or clipboard
 * in the fixture, then have the menus refresh themselves, and look at the actions or trigger them.
 * Dialog commands do not run inside the trigger: they wait until the popup has closed, or run
 * queued when no popup was opened. The order of the fixture's members matters for both
 * construction and destruction.
 */
#include "shell/appcontext.h"
#include "support/recordingprompts.h"
#include "ui/menus/mainmenus.h"
#include "ui/menus/menucommands.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

// The menus of a main window over a context with two hosts; the dialogs are recorders.
struct MenusFixture
{
    // Stays above app, whose factory writes it. Declared below, its own initialiser would run
    // after app's construction and could wipe the pointer.
    RecordingPrompts* prompts = nullptr;
    AppContext app{[this](LogWriter&) {
        // The context takes ownership of the recorder. The raw pointer kept here is good for as
        // long as app lives.
        auto recorder = std::make_unique<RecordingPrompts>();
        prompts = recorder.get();
        return recorder;
    }};
    QMainWindow window;
    // Read through a lambda each time the commands ask, so a test changes the selection by plain
    // assignment.
    QList<qint32> selected;
    QStringList opened;               // dialogs run, in order
    QList<bool> popupShownWhenOpened; // whether a popup menu was up when each ran
    MenuCommands commands{
        {app.services(), app.inventory, app.registry(), app.hostsFile(), app.wake(), app.timerCommands()},
        {[this] { return selected; }, [] { return QStringList(); },
         [] {
         }}};
    // Declared last so that it is destroyed first, while the window, commands and context it was
    // built on still exist.
    std::unique_ptr<MainMenus> menus;

    explicit MenusFixture(bool allDialogs = true)
    {
        for (int i = 0; i < 2; ++i) {
            // Gives pc0 with a MAC address ending in 01 and pc1 with one ending in 02, at table
            // indices 0 and 1.
            HostRecord h;
            h.hostName = u"pc%1"_s.arg(i);
            h.macAddress = u"02:00:00:00:00:0%1"_s.arg(i + 1);
            app.registry().addHost(h, true);
        }
        MainMenus::Commands dialogs;
        dialogs.options = recorder(u"options"_s);
        dialogs.hostProperties = recorder(u"properties"_s);
        // Without these three the functions stay empty, and MainMenus creates no entry for them.
        if (allDialogs) {
            dialogs.editGroups = recorder(u"groups"_s);
            dialogs.newHost = recorder(u"new host"_s);
            dialogs.about = recorder(u"about"_s);
        }
        menus = std::make_unique<MainMenus>(MainMenus::Context{app.services(), app.inventory}, commands,
                                            dialogs, &window);
    }

    // Notes the popup state at the moment the dialog would open, which is the only way to tell
    // afterwards that the menu was gone by then.
    std::function<void()> recorder(const QString& name)
    {
        return [this, name] {
            opened << name;
            popupShownWhenOpened << (QApplication::activePopupWidget() != nullptr);
        };
    }

    // Ends the table with the empty spare slot, so an empty list of names still leaves one record.
    void setGroups(const QStringList& names)
    {
        app.inventory.groupTable.clear();
        for (const QString& name : names)
            app.inventory.groupTable.append(GroupRecord{name, QString(), false, {}});
        app.inventory.groupTable.append(GroupRecord{});
    }

    QStringList texts(QMenu* menu) const
    {
        QStringList list;
        for (QAction* a : menu->actions())
            list << a->text();
        return list;
    }

    QAction* action(const char* name) const { return window.findChild<QAction*>(QLatin1String(name)); }
};

} // namespace

class TestMainMenus : public QObject
{
    Q_OBJECT

private slots:
    void groupSubmenusFollowTheGroupTable()
    {
        MenusFixture f;
        f.setGroups({});
        // Called by hand in place of opening the menu. The table holds only the spare slot here,
        // and that must not count as a group.
        f.menus->initEditMenu();
        QVERIFY(!f.menus->setGroupMenu()->menuAction()->isVisible());
        QVERIFY(!f.menus->addToGroupMenu()->menuAction()->isVisible());

        f.setGroups({u"Office"_s, u"R&D"_s});
        f.menus->initEditMenu();
        QVERIFY(f.menus->setGroupMenu()->menuAction()->isVisible());
        QVERIFY(f.menus->addToGroupMenu()->menuAction()->isVisible());
        // "&" is doubled so the menu shows "R&D" and takes no mnemonic from it.
        QCOMPARE(f.texts(f.menus->setGroupMenu()), (QStringList{u"None"_s, u"Office"_s, u"R&&D"_s}));
        QCOMPARE(f.texts(f.menus->addToGroupMenu()), (QStringList{u"Office"_s, u"R&&D"_s}));

        f.selected = {0, 1};
        // This submenu has no None entry, so index 1 is R&D, whereas index 0 of the other submenu
        // is None. The host gets the real name with a single "&", not the doubled menu text.
        f.menus->addToGroupMenu()->actions().at(1)->trigger();
        QCOMPARE(f.app.inventory.hostTable.at(0).groups, u"R&D"_s);
        f.menus->setGroupMenu()->actions().at(0)->trigger(); // None
        QCOMPARE(f.app.inventory.hostTable.at(1).groups, QString());

        f.setGroups({u"Lab"_s}); // rebuilt on every opening
        f.menus->initEditMenu();
        QCOMPARE(f.texts(f.menus->setGroupMenu()), (QStringList{u"None"_s, u"Lab"_s}));
    }

    void entriesWithoutACommandAreLeftOut()
    {
        MenusFixture f(false);
        QVERIFY(!f.action("mnuEditNew"));
        QVERIFY(!f.action("mnuEditGroups"));
        QVERIFY(!f.action("mnuAbout"));
        // The fixture sets no command for this one in either mode, so it is absent even with all
        // dialogs.
        QVERIFY(!f.action("mnuEditFind"));
        QVERIFY(f.action("mnuEditOptions"));
        QVERIFY(f.action("mnuEditCopy"));
        for (QAction* a : f.menus->commandToolBar()->actions())
            QVERIFY(!a->text().contains(u"New"_s));
    }

    void selectionEntriesFollowTheSelection()
    {
        MenusFixture f;
        f.menus->updateEnabled();
        QVERIFY(!f.action("mnuEditDel")->isEnabled());
        QVERIFY(!f.action("mnuEditWake")->isEnabled());
        QVERIFY(!f.action("mnuEditPaste")->isEnabled());
        QVERIFY(f.action("mnuEditNew")->isEnabled());
        // Selection and clipboard are set before updateEnabled(), as the entries keep their old
        // state until it is called.
        f.selected = {1};
        f.prompts->clipboard = u"#Dornquill Hosts\r\n"_s;
        f.menus->updateEnabled();
        QVERIFY(f.action("mnuEditDel")->isEnabled());
        QVERIFY(f.action("mnuEditWake")->isEnabled());
        QVERIFY(f.action("mnuEditPaste")->isEnabled());
        f.app.registry().clearHostList(); // one blank slot: its index is no host
        // Index 0 is still within the table, so a range check alone would leave Delete enabled.
        f.selected = {0};
        f.menus->updateEnabled();
        QVERIFY(!f.action("mnuEditDel")->isEnabled());
    }

    void dialogOfTheEditMenuOpensAfterThePopupHasClosed()
    {
        MenusFixture f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        bool popupWasUp = false;
        // openEditMenu() blocks while the menu is up, so the steps inside the menu are queued
        // first. The delay gives the popup time to appear.
        QTimer::singleShot(50, f.menus->editMenu(), [&] {
            popupWasUp = QApplication::activePopupWidget() == f.menus->editMenu();
            // Triggering only marks the dialog as pending. Closing the menu lets openEditMenu() go
            // on, run the dialog and return which one it was.
            f.action("mnuEditOptions")->trigger();
            f.menus->editMenu()->close();
        });
        const int ran = f.menus->openEditMenu(f.window.mapToGlobal(QPoint(20, 20)));
        QVERIFY(popupWasUp);
        QCOMPARE(ran, int(MainMenus::OptionsDialog));
        QCOMPARE(f.opened, QStringList{u"options"_s});
        QCOMPARE(f.popupShownWhenOpened, QList<bool>{false});
        QCoreApplication::processEvents(); // the queued call finds nothing left to run
        QCOMPARE(f.opened.size(), 1);
    }

    void pendingCommandFromTheMenuBarRunsQueued()
    {
        MenusFixture f;
        // The entry needs a selected host, and trigger() has no effect on a disabled action.
        f.selected = {0};
        f.menus->updateEnabled();
        f.action("mnuEditHost")->trigger();
        QVERIFY(f.opened.isEmpty()); // not while the menu's handler runs
        // Keeps processing events until the queued command has run or the time limit is reached.
        QTRY_COMPARE(f.opened, QStringList{u"properties"_s});
    }
};

QTEST_MAIN(TestMainMenus)
#include "tst_mainmenus.moc"

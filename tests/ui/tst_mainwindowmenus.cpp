#include "core/listseam.h"
#include "shell/appcontext.h"
#include "support/recordingprompts.h"
#include "ui/dialogfixture.h"
#include "ui/dialogs/about/aboutdialog.h"
#include "ui/dialogs/find/finddialog.h"
#include "ui/dialogs/hostproperties/hostpropertiesdialog.h"
#include "ui/dialogs/programoptions/programoptionsdialog.h"
#include "ui/grouplist/grouplistwidget.h"
#include "ui/hostlist/hostlistcontroller.h"
#include "ui/hostlist/hostlistmodel.h"
#include "ui/hostlist/hostlistview.h"
#include "ui/hostlist/hostsearchbar.h"
#include "ui/iconfixture.h"
#include "ui/icons/hostimagelist.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/menuwiring.h"
#include "ui/menus/mainmenus.h"
#include "ui/menuwindowfixture.h"
#include "ui/modalpilot.h"
#include "ui/windowwiring.h"

#include <QComboBox>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using namespace DialogTest;
using namespace Qt::StringLiterals;

// The menus as a user of the main window meets them.
class TestMainWindowMenus : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    // Qt Test runs this once before the first test, so a fixture that reads or writes
    // configuration under the XDG folder finds the temporary one, not the user's. The folder is
    // deleted together with the test object.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit()); }

    // One File, Edit, View and Help each; Tools only with tools, shut down only with a plug-in for it.
    void menuBarHoldsEachMenuOnce()
    {
        // The fixture is used as it comes first, without tools and without the shutdown flag, to
        // fix the smallest menu bar. The second half then adds both.
        MenuWindowFixture f;
        QCOMPARE(f.menuTitles(), (QStringList{u"File"_s, u"Edit"_s, u"View"_s, u"Help"_s}));
        QVERIFY(f.window.findChildren<QToolBar*>().contains(f.wiring->menus().commandToolBar()));
        // isVisibleTo asks whether the toolbar would appear once the window is shown, so the
        // answer does not depend on the window being on screen.
        QVERIFY(f.wiring->menus().commandToolBar()->isVisibleTo(&f.window));
        // The actions exist from the start and are merely hidden, which is why they can be looked
        // up here and why visibility is checked instead of existence.
        QVERIFY(!f.action(f.wiring->menus().editMenu(), "mnuEditShutdown")->isVisible());
        QVERIFY(!f.action(f.wiring->menus().editMenu(), "mnuEditRestartCycle")->isVisible());

        // The log toggle lives in View only.
        int showLog = 0;
        // One QAction may sit in several menus at once, so its occurrences are added up over the
        // drop-down menus of the menu bar. A second entry anywhere among them would make the sum
        // 2.
        for (QAction* menu : f.window.menuBar()->actions())
            if (menu->menu())
                showLog += menu->menu()->actions().count(f.window.showLogAction());
        QCOMPARE(showLog, 1);

        // Both changes are made before applyStartupState, which brings the Tools menu and the two
        // shutdown entries in. Tools has to land between View and Help.
        f.app.tools.setEntries({{QStringLiteral("Ping"), QStringLiteral("ping")}});
        f.app.flags.shutdownAvailable = true;
        f.wiring->applyStartupState();
        QCOMPARE(f.menuTitles(), (QStringList{u"File"_s, u"Edit"_s, u"View"_s, u"Tools"_s, u"Help"_s}));
        QVERIFY(f.action(f.wiring->menus().editMenu(), "mnuEditShutdown")->isVisible());
        QVERIFY(f.action(f.wiring->menus().editMenu(), "mnuEditRestartCycle")->isVisible());
        // One configured tool gives exactly one action, so nothing else, such as a separator, may
        // be in the menu.
        QCOMPARE(f.wiring->toolsMenu()->actions().size(), 1);
    }

    // Set Group "None" on the selected host takes it out of its groups with one save.
    void editMenuActsOnTheSelection()
    {
        MenuWindowFixture f;
        GroupTable& groups = f.app.inventory.groupTable;
        // The table ends in a blank record, so the new group goes in just before it. In a table
        // that holds nothing but that record, size() - 1 is 0 and the group becomes index 0.
        groups.insert(groups.size() - 1, GroupRecord{QStringLiteral("Office"), {}, false, {}});
        f.addHost(QStringLiteral("pc1"), QStringLiteral("Office"));
        f.addHost(QStringLiteral("pc2"), QStringLiteral("Office"));
        // The group was put straight into the table, past the window, so both lists are filled
        // again before a row can be selected.
        f.window.listSeam().refreshGroupList(false);
        f.window.hostList().refreshHostList();
        QMenu* edit = f.wiring->menus().editMenu();
        QAction* del = f.action(edit, "mnuEditDel");

        f.window.hostListView().clearSelection();
        // The signal is emitted by hand, which runs the menu's update without opening a popup that
        // would wait for input.
        emit edit->aboutToShow();
        QVERIFY(!del->isEnabled());

        f.selectRow(1);
        // This is checked before aboutToShow is emitted again, so the change of selection alone
        // has to enable the action.
        QVERIFY(del->isEnabled());
        emit edit->aboutToShow();
        // A row in the view need not be the host's index in the table, so the index is asked from
        // the selection. With nothing selected value() returns -1 and the next check fails.
        const qint32 chosen = f.window.hostList().selectedHostIndexes().value(0, -1);
        QVERIFY(chosen >= 0);
        // Entry 0 is "None" and the groups follow from 1, so Office, group 0 in the table, would
        // be entry 1.
        f.action(f.wiring->menus().setGroupMenu(), "mnuEditSetGroupItem_0")->trigger();

        QCOMPARE(f.saves, 1);
        for (int i = 0; i < f.app.inventory.hostTable.size(); ++i) {
            const HostRecord& host = f.app.inventory.hostTable.at(i);
            // A record without a host name is the table's blank slot and belongs to no comparison.
            if (host.hostName.isEmpty())
                continue;
            // The comparison cuts both ways: the chosen host must have lost its groups, and the
            // other one must still have its own.
            QCOMPARE(host.groups.isEmpty(), i == chosen);
        }
    }

    // Choosing a language in the options translates every menu entry, also the shut-down, update and
    // Tools entries that the wiring adds, and choosing English again brings the English texts back.
    void languageChoiceTranslatesEveryMenu()
    {
        MenuWindowFixture f;
        f.app.settings.language = QStringLiteral("English.lng");
        f.app.flags.shutdownAvailable = true;
        f.app.tools.setEntries({{QStringLiteral("Ping"), QStringLiteral("ping")}});
        // The shut-down, update and Tools entries have to be in place before the first language
        // change, or there would be nothing to translate.
        f.wiring->applyStartupState();
        const struct
        {
            const char* file;
            // The order is that of the list read from the window below: shut down in Edit, shut
            // down in the group menu, update, Tools title, wake group, View title, first View
            // entry.
            QStringList captions;
        } steps[] = {
            {"German.lng",
             {u"Herunterfahren"_s, u"Herunterfahren"_s, u"Nach Updates suchen"_s, u"Werkzeuge"_s,
              u"Gruppe(n) wecken"_s, u"Ansicht"_s, u"Gruppen anzeigen"_s}},
            {"English.lng",
             {u"Shut down"_s, u"Shut down"_s, u"Check for update"_s, u"Tools"_s, u"Wake Group(s)"_s,
              u"View"_s, u"Show Groups"_s}},
        };
        // German comes first, so the English step starts from translated texts and proves the way
        // back as well.
        for (const auto& step : steps) {
            f.action(f.wiring->menus().editMenu(), "mnuEditOptions")->trigger();
            const QString file = QLatin1String(step.file);
            // The trigger returns without waiting for the options to be answered, so the callback
            // can be set afterwards; it runs while QTRY_COMPARE below turns the event loop.
            whenShown<ProgramOptionsDialog>([file](ProgramOptionsDialog& dialog) {
                const QList<QListWidgetItem*> items = dialog.languageList->findItems(file, Qt::MatchExactly);
                // The size is checked first because first() must not be called on an empty list.
                QCOMPARE(items.size(), 1);
                dialog.languageList->setCurrentItem(items.first());
                dialog.okButton()->click();
            });
            // The captions are read only after the setting has changed, which happens once OK has
            // been handled.
            QTRY_COMPARE(f.app.settings.language, file);
            const QStringList captions{
                f.action(f.wiring->menus().editMenu(), "mnuEditShutdown")->text(),
                f.action(f.wiring->menus().groupMenu(), "mnuPopGroupShutdown")->text(),
                f.action(f.wiring->menus().helpMenu(), "mnuHelpUpdate")->text(),
                f.wiring->toolsMenu()->title(),
                f.action(f.wiring->menus().groupMenu(), "mnuPopGroupWake")->text(),
                f.window.viewMenu()->title(),
                f.window.viewMenu()->actions().value(0)->text(),
            };
            QCOMPARE(captions, step.captions);
        }
    }

    // The options preview is the window's own composed picture, overlays included, not the bare icon file.
    void optionsPreviewShowsTheListsOverlays()
    {
        MenuWindowFixture f;
        IconFixture icons;
        icons.writeOverlays();
        icons.writeIcon(u"workstation_on.ico"_s, Qt::blue);
        icons.writeIcon(u"workstation_off.ico"_s, Qt::gray);
        // The list and the options preview have to draw from the same f.images, so the fixture's
        // own image list is loaded from the icon folder, not a separate one.
        QVERIFY(f.images.loadOverlays(icons.path()));
        f.images.loadIcons(icons.path());
        // The sample is online, has its alarm on and a connection type set, so the composed
        // picture has overlays to carry.
        HostRecord sample;
        sample.iconFile = u"workstation_on.ico"_s;
        sample.state = StateOnline;
        sample.wakeOnAlarm = true;
        sample.connectionType = 1;
        const QImage composed =
            f.images.icon(f.images.hostIcon(sample, IconDisplay{}, true)).pixmap(32).toImage();
        // All three switches are off here, which leaves the plain icon for comparison.
        const IconDisplay noOverlays{false, false, false};
        const QImage bare = f.images.icon(f.images.hostIcon(sample, noOverlays, false)).pixmap(32).toImage();
        // If the two pictures were equal, the comparison at the end could not tell a composed
        // preview from a bare one.
        QVERIFY(composed != bare);

        QImage shown;
        f.action(f.wiring->menus().editMenu(), "mnuEditOptions")->trigger();
        whenShown<ProgramOptionsDialog>([&shown](ProgramOptionsDialog& dialog) {
            // The picture is copied out before reject(), so the test does not need the dialog's
            // label afterwards.
            shown = dialog.previewPicture->pixmap().toImage();
            dialog.reject();
        });
        QTRY_VERIFY(!shown.isNull());
        // The expected picture takes the 32 pixel image and scales it smoothly to 48, because the
        // pixels are compared exactly and another source size or scaling mode would give other
        // values.
        const QImage expected = QPixmap::fromImage(composed)
                                    .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                    .toImage();
        // QImage equality also looks at the pixel format, so both sides are brought to the same
        // one first.
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
                 expected.convertToFormat(QImage::Format_ARGB32));
    }

    // With the built plug-ins loaded, the options offer the three shutdown plug-ins and show the chosen one.
    void optionsOfferTheLoadedShutdownPlugins()
    {
        MenuWindowFixture f;
        // ZUVO_BIN_DIR is joined to "/PlugIns" by the compiler, so the build has to define it as a
        // quoted string.
        f.app.pluginFolders = {QStringLiteral(ZUVO_BIN_DIR "/PlugIns")};
        QVERIFY(f.app.startPlugins());
        // The choice is stored before the options open, so that the combo box can come up with it
        // selected.
        f.app.settings.shutdownPlugin = u"DornquillWinShutdown.cWinShutdown"_s;
        QStringList offered;
        QString shown;
        f.action(f.wiring->menus().editMenu(), "mnuEditOptions")->trigger();
        whenShown<ProgramOptionsDialog>([&](ProgramOptionsDialog& dialog) {
            for (int i = 0; i < dialog.shutdownPluginCombo->count(); ++i)
                offered.append(dialog.shutdownPluginCombo->itemText(i));
            shown = dialog.shutdownPluginCombo->currentText();
            dialog.reject();
        });
        // A text in shown is the sign that the callback has run. It is set after the loop, so
        // offered is complete by then.
        QTRY_VERIFY(!shown.isEmpty());
        // The order counts too: "(None)" comes first and the plug-ins follow in this sequence.
        QCOMPARE(offered,
                 (QStringList{u"(None)"_s, u"DornquillWMIShutdown.cWmiShutdown"_s,
                              u"DornquillWinShutdown.cWinShutdown"_s, u"DornquillSshPower.cSshPower"_s}));
        QCOMPARE(shown, u"DornquillWinShutdown.cWinShutdown"_s);
        f.app.stopPlugins();
    }

    // With a shutdown plug-in, the toolbar ends in "Shut down" (as the Edit and group menus offer it),
    // enabled with a selection; it shuts the selected hosts down.
    void shutDownButtonEndsTheToolbar()
    {
        MenuWindowFixture f;
        f.addHost(QStringLiteral("pc1"), {});
        f.window.hostList().refreshHostList();
        QToolBar* toolBar = f.wiring->menus().commandToolBar();
        const auto visibleButtons = [toolBar] {
            QStringList texts;
            for (QAction* action : toolBar->actions())
                if (action->isVisible() && toolBar->widgetForAction(action))
                    texts << action->text();
            return texts;
        };
        QVERIFY(!visibleButtons().contains(u"Shut down"_s));

        f.app.flags.shutdownAvailable = true;
        f.wiring->applyStartupState();
        QCOMPARE(visibleButtons().size(), 8);
        QCOMPARE(visibleButtons().constLast(), u"Shut down"_s);
        QAction* button = toolBar->findChild<QAction*>(u"McToolBar1_shut_down"_s);
        QVERIFY(button && !button->icon().isNull());
        f.window.hostListView().clearSelection();
        QVERIFY(!button->isEnabled());
        f.selectRow(0);
        QVERIFY(button->isEnabled());

        // The chosen plug-in is not among the loaded ones, so the selected host is reported as not shut
        // down: the command ran on it, and nothing was sent anywhere.
        f.app.pluginFolders = {QStringLiteral(ZUVO_BIN_DIR "/PlugIns")};
        QVERIFY(f.app.startPlugins());
        f.app.settings.shutdownPlugin = u"Nobody.cNoShutdown"_s;
        auto& prompts = static_cast<RecordingPrompts&>(f.app.prompts());
        prompts.messages.clear();
        QTest::mouseClick(toolBar->widgetForAction(button), Qt::LeftButton);
        // In a message that leaves the window working, since a plug-in may answer long after the click.
        QVERIFY(prompts.messages.isEmpty());
        auto* message = f.window.findChild<QMessageBox*>(u"powerFailure"_s);
        QVERIFY(message && message->isVisible() && !message->isModal());
        QCOMPARE(message->text(), u"The host 'pc1' could not be shutdown."_s);
        QCOMPARE(message->textFormat(), Qt::PlainText);
        message->close();
        f.app.stopPlugins();
    }

    // Help, Change History, -, Check for new Version, -, About.
    // Restart acts on the selection and shows its end in the status bar; without a plug-in
    // nothing accepts the shutdown, so no wake follows.
    void restartCycleShowsItsStepInTheStatusBar()
    {
        MenuWindowFixture f;
        QStringList lines;
        // The log is collected as well as the status text, because only the log can show that no
        // wake step was started.
        f.app.log.addSink([&lines](const QString& text, qint16) { lines.append(text); });
        f.app.flags.shutdownAvailable = true;
        f.wiring->applyStartupState();
        f.addHost(QStringLiteral("pc1"), QString());
        f.window.hostList().refreshHostList();
        QMenu* edit = f.wiring->menus().editMenu();
        QAction* restart = f.action(edit, "mnuEditRestartCycle");
        const QList<QAction*> actions = edit->actions();
        // Only the order matters here. A restart action missing from the menu would have index -1
        // and fail.
        QVERIFY(actions.indexOf(restart) > actions.indexOf(f.action(edit, "mnuEditShutdown")));

        f.window.hostListView().clearSelection();
        emit edit->aboutToShow();
        QVERIFY(!restart->isEnabled());
        f.selectRow(0);
        emit edit->aboutToShow();
        QVERIFY(restart->isEnabled());
        // The status panel is read straight after trigger() with no waiting, so the failure has to
        // be reported before the call returns.
        restart->trigger();
        QCOMPARE(f.window.statusPanelText(1), u"Restart of pc1: Failed"_s);
        // filter() matches parts of lines, so a prefix in the log line does no harm, but the
        // message must occur in exactly one line.
        QCOMPARE(lines.filter(u"Restart of pc1 failed: the host did not accept the shutdown."_s).size(), 1);
        QVERIFY(lines.filter(u"waking it"_s).isEmpty());
    }

    // Separators become "-" and other entries their object names, so order and grouping are
    // compared without depending on the language.
    void helpMenuSeparatesAbout()
    {
        MenuWindowFixture f;
        QStringList entries;
        for (QAction* action : f.wiring->menus().helpMenu()->actions())
            entries << (action->isSeparator() ? u"-"_s : action->objectName());
        QCOMPARE(entries, (QStringList{u"mnuHelpHelp"_s, u"mnuHelpChangeHistory"_s, u"-"_s,
                                       u"mnuHelpUpdate"_s, u"-"_s, u"mnuAbout"_s}));
    }

    // OK in the options translates the window again; its title keeps naming the loaded hosts file.
    void optionsKeepTheHostsFileInTheTitle()
    {
        MenuWindowFixture f;
        f.addHost(QStringLiteral("pc1"), {});
        const QString file = f.app.inventory.currentHostsFile;
        // The file is saved first so that there is one to load, and the title checked after
        // loading is the value that the options must not disturb.
        QVERIFY(f.app.hostsFile().saveHostsList(file, f.app.inventory.hostTable, f.app.inventory.groupTable));
        QVERIFY(f.app.hostsFile().loadFile(file, false));
        QCOMPARE(f.window.windowTitle(), u"Quorvel: hosts.xml"_s);

        bool accepted = false;
        // The pilot has to exist before the trigger and stay alive while the QTRY macros wait. It
        // may be called more than once, so other windows and calls after the first answer are
        // ignored.
        ModalPilot pilot([&accepted](QWidget* modal, QMenu*) {
            auto* dialog = qobject_cast<ProgramOptionsDialog*>(modal);
            if (!dialog || accepted)
                return;
            dialog->languageList->setCurrentItem(
                dialog->languageList->findItems(u"English.lng"_s, Qt::MatchExactly).value(0));
            // The flag is set before the click, so a call that arrives while OK is being handled
            // returns at once.
            accepted = true;
            dialog->okButton()->click();
        });
        f.action(f.wiring->menus().editMenu(), "mnuEditOptions")->trigger();
        QTRY_VERIFY(accepted);
        QTRY_COMPARE(f.app.settings.language, u"English.lng"_s);
        // The English caption shows that the window has its texts in the chosen language, so the
        // unchanged title is not just the result of nothing having happened.
        QCOMPARE(f.action(f.wiring->menus().editMenu(), "mnuEditHost")->text(), u"Edit..."_s);
        QCOMPARE(f.window.windowTitle(), u"Quorvel: hosts.xml"_s);
    }

    // A plug-in's Configure hides the options while the plug-in's own dialog is open; afterwards the
    // options are back, still open, as they were left.
    void optionsHideWhilePluginIsConfigured()
    {
        MenuWindowFixture f;
        f.app.pluginFolders = {QStringLiteral(ZUVO_BIN_DIR "/PlugIns")};
        QVERIFY(f.app.startPlugins());
        // The callback moves through these stages one at a time: fill in the options and press
        // Configure, look at the plug-in's dialog and close it, then find the options again and
        // accept them.
        enum Stage
        {
            Opening,
            Configuring,
            Back,
            Done
        } stage = Opening;
        // This starts as true, so the test passes only if the Configuring stage really looked and
        // found the options hidden.
        bool optionsShownMeanwhile = true;
        QString pluginDialog;
        ModalPilot pilot([&](QWidget* modal, QMenu*) {
            auto* options = qobject_cast<ProgramOptionsDialog*>(modal);
            if (stage == Opening && options) {
                options->tabs->setCurrentIndex(4);
                options->shutdownPluginCombo->setCurrentText(u"DornquillWinShutdown.cWinShutdown"_s);
                // The port is an edit not yet saved. It is the mark by which the test sees that
                // the options came back as they were left.
                options->portEdit->setText(u"4000"_s);
                stage = Configuring;
                // The click is put off until the callback has returned, since it opens another
                // modal dialog and could otherwise hold the callback inside it.
                QTimer::singleShot(0, options->configureButton, &QPushButton::click);
            } else if (stage == Configuring && modal && !options) {
                // While the plug-in's dialog is the active modal, the options can't be reached
                // through the callback's argument, so they are looked up among the window's
                // children.
                const auto open = f.window.findChildren<ProgramOptionsDialog*>();
                optionsShownMeanwhile = !open.isEmpty() && open.first()->isVisible();
                pluginDialog = modal->windowTitle();
                stage = Back;
                QTimer::singleShot(0, modal, &QWidget::close);
            } else if (stage == Back && options) {
                QCOMPARE(options->portEdit->text(), u"4000"_s);
                stage = Done;
                options->okButton()->click();
            }
        });
        f.action(f.wiring->menus().editMenu(), "mnuEditOptions")->trigger();
        QTRY_COMPARE(stage, Done);
        QVERIFY(pluginDialog.contains(u"Shutdown"_s));
        QVERIFY(!optionsShownMeanwhile);
        // After OK the text "4000" has to arrive in the settings as the number 4000, which shows
        // that the edit survived the hiding and was also stored.
        QTRY_COMPARE(f.app.settings.zuvoDestinationPort, 4000);
    }

    // Reboot and Suspend follow Shut down in the host menu only while the chosen plug-in answers them.
    void rebootAndSuspendOnlyWithTheSshPlugin()
    {
        MenuWindowFixture f;
        f.app.pluginFolders = {QStringLiteral(ZUVO_BIN_DIR "/PlugIns")};
        QVERIFY(f.app.startPlugins());
        f.app.flags.shutdownAvailable = true;
        QMenu* edit = f.wiring->menus().editMenu();
        QAction* shutdown = f.action(edit, "mnuEditShutdown");
        QAction* reboot = f.action(edit, "mnuEditReboot");
        QAction* suspend = f.action(edit, "mnuEditSuspend");
        const QList<QAction*> actions = edit->actions();
        // Hidden actions keep their place in actions(), so the positions can be checked before
        // visibility is settled: reboot one after shut down, suspend two after.
        QCOMPARE(actions.indexOf(reboot), actions.indexOf(shutdown) + 1);
        QCOMPARE(actions.indexOf(suspend), actions.indexOf(shutdown) + 2);
        // The case that shows the entries comes first, so the two that follow prove that they are
        // hidden again. The empty name means that no plug-in is chosen.
        const QList<std::pair<QString, bool>> cases{{u"DornquillSshPower.cSshPower"_s, true},
                                                    {u"DornquillWinShutdown.cWinShutdown"_s, false},
                                                    {QString(), false}};
        for (const auto& [progId, offered] : cases) {
            f.app.settings.shutdownPlugin = progId;
            // Nothing but the setting changes between cases, so the menu must look at the chosen
            // plug-in each time it is about to show.
            emit edit->aboutToShow();
            QCOMPARE(reboot->isVisible(), offered);
            QCOMPARE(suspend->isVisible(), offered);
        }
        f.app.stopPlugins();
    }

    // About from the Help menu and the host properties from Enter / a double click.
    // Ctrl+A, Delete asks nothing and leaves no host; Ctrl+Z brings them back, then undoes an edit made
    // in the host properties, and Edit › Undo is enabled only while there is something to undo.
    void ctrlZUndoesDeleteAndEdit()
    {
        MenuWindowFixture f;
        f.addHost(u"pc1"_s, {});
        f.addHost(u"pc2"_s, {});
        f.window.hostList().refreshHostList();
        QAction* undo = f.action(f.wiring->menus().editMenu(), "mnuEditUndo");
        QVERIFY(undo);
        QCOMPARE(undo->shortcut(), QKeySequence(QKeySequence::Undo));
        QVERIFY(!undo->isEnabled());

        f.selectRow(0);
        whenShown<HostPropertiesDialog>([](HostPropertiesDialog& dialog) {
            dialog.hostNameEdit->setText(u"renamed"_s);
            dialog.okButton()->click();
        });
        emit f.window.openPropertiesRequested();
        QCOMPARE(f.app.inventory.hostTable.at(0).hostName, u"renamed"_s);
        QVERIFY(undo->isEnabled());

        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QWidget* list = f.window.hostListView().currentView();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(f.app.inventory.hostCount, 0);
        QCOMPARE(f.window.hostList().model().rowCount(), 0);

        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.app.inventory.hostCount, 2);
        QCOMPARE(f.window.hostList().model().rowCount(), 2);
        QCOMPARE(f.app.inventory.hostTable.at(0).hostName, u"renamed"_s);
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.app.inventory.hostTable.at(0).hostName, u"pc1"_s);
        QVERIFY(!undo->isEnabled());
    }

    // Ctrl+F goes to the search box over the list, whose typing narrows the list at once (Escape empties
    // it); the Find dialog moved to Ctrl+Shift+F. Two entries with one key would make the key do nothing at
    // all.
    void ctrlFSearchesAndCtrlShiftFFinds()
    {
        MenuWindowFixture f;
        f.addHost(u"pc1"_s, {});
        f.addHost(u"pc2"_s, {});
        f.addHost(u"nas"_s, {});
        f.window.hostList().refreshHostList();
        QMultiHash<QKeySequence, QString> owners;
        for (const QAction* action : f.window.findChildren<QAction*>()) {
            for (const QKeySequence& key : action->shortcuts())
                owners.insert(key, action->objectName());
        }
        for (const QKeySequence& key : owners.uniqueKeys())
            QVERIFY2(owners.count(key) == 1, qPrintable(key.toString() + u" is shared"_s));

        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QWidget* list = f.window.hostListView().currentView();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
        QLineEdit* box = f.window.searchBar().searchBox();
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::keyClicks(box, u"PC"_s);
        QCOMPARE(f.window.hostList().model().rowCount(), 2);
        QTest::keyClick(box, Qt::Key_2);
        QCOMPARE(f.window.hostList().model().rowCount(), 1);
        QCOMPARE(f.window.hostList().model().hostAt(0), 1);
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(box->text().isEmpty());
        QCOMPARE(f.window.hostList().model().rowCount(), 3);
        QTest::keyClicks(box, u"nas"_s);
        QCOMPARE(f.window.hostList().model().rowCount(), 1);

        bool found = false;
        whenShown<FindDialog>([&found](FindDialog& dialog) {
            found = true;
            dialog.reject();
        });
        QTest::keyClick(box, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(found);
    }

    // Hosts dragged from the host list onto a group move into it, as Set Group does; onto "All" nothing
    // happens. The move is one step of Edit › Undo.
    void droppingHostsOnAGroupMovesThem()
    {
        MenuWindowFixture f;
        GroupTable& groups = f.app.inventory.groupTable;
        groups.insert(groups.size() - 1, GroupRecord{u"Office"_s, {}, false, {}});
        groups.insert(groups.size() - 1, GroupRecord{u"Lab"_s, {}, false, {}});
        f.addHost(u"pc1"_s, u"Office"_s);
        f.addHost(u"pc2"_s, u"Office,Lab"_s);
        f.addHost(u"pc3"_s, u"Office"_s);
        f.app.settings.useGroupView = true;
        f.window.applyGroupView();
        f.window.listSeam().refreshGroupList(false);
        f.window.hostList().refreshHostList();
        HostListModel& model = f.window.hostList().model();
        GroupListWidget& groupList = f.window.groupList();

        const auto drop = [&](const QList<int>& rows, int groupRow) {
            QModelIndexList indexes;
            for (const int row : rows)
                indexes << model.index(row, 0) << model.index(row, 2);
            std::unique_ptr<QMimeData> data(model.mimeData(indexes));
            const QPoint at = groupList.visualItemRect(groupList.item(groupRow)).center();
            QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(groupList.viewport(), &enter);
            QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(groupList.viewport(), &move);
            QDropEvent dropped(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(groupList.viewport(), &dropped);
            return move.isAccepted() && dropped.isAccepted();
        };
        const auto groupsOf = [&f] {
            QStringList all;
            for (int i = 0; i < f.app.inventory.hostCount; ++i)
                all << f.app.inventory.hostTable.at(i).groups;
            return all;
        };
        const int lab = groupList.entries().indexOf(u"Lab"_s);
        QVERIFY(lab > 0);
        QVERIFY(!drop({0}, 0)); // "All" takes nothing
        QCOMPARE(groupsOf(), (QStringList{u"Office"_s, u"Office,Lab"_s, u"Office"_s}));
        QCOMPARE(f.saves, 0);

        QVERIFY(drop({0, 1}, lab));
        QCOMPARE(groupsOf(), (QStringList{u"Lab"_s, u"Lab"_s, u"Office"_s}));
        QCOMPARE(f.saves, 1);
        f.action(f.wiring->menus().editMenu(), "mnuEditUndo")->trigger();
        QCOMPARE(groupsOf(), (QStringList{u"Office"_s, u"Office,Lab"_s, u"Office"_s}));
    }

    // About from the Help menu and the host properties from Enter / a double click.
    void dialogsOpenFromTheMenus()
    {
        MenuWindowFixture f;
        f.addHost(QStringLiteral("pc1"), {});
        f.window.hostList().refreshHostList();

        QString shown;
        // Here the callback is set before the trigger and its result is read right after it,
        // because the About dialog is answered before trigger() returns.
        whenShown<AboutDialog>([&shown](AboutDialog& dialog) {
            shown = QStringLiteral("about");
            dialog.reject();
        });
        f.action(f.wiring->menus().helpMenu(), "mnuAbout")->trigger();
        QCOMPARE(shown, QStringLiteral("about"));

        f.selectRow(0);
        QString title;
        whenShown<HostPropertiesDialog>([&title](HostPropertiesDialog& dialog) {
            title = dialog.windowTitle();
            dialog.reject();
        });
        // The window's signal is emitted directly in place of the key press or double click.
        emit f.window.openPropertiesRequested();
        QVERIFY(title.contains(QStringLiteral("pc1")));
        // Both dialogs were rejected, so nothing may have been saved.
        QCOMPARE(f.saves, 0);
    }
};

// Windows need a QApplication, which QTEST_MAIN creates. The .moc file is included because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMainWindowMenus)
#include "tst_mainwindowmenus.moc"

/*
 * Tests the log view in a real main window: its menu switch with the stored setting, and the
 * message shown for a double-clicked line. Each test builds its own context, images and window,
 * and catches messages in a recorder. The first also connects a settings store, so a toggle goes
 * from the action through the window's saver into a file that the test reads back.
 */
#include "settings/settingsstore.h"
#include "shell/appcontext.h"
#include "support/recordingprompts.h"
#include "ui/icons/hostimagelist.h"
#include "ui/mainwindow/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// The log view of the main window on real widgets (offscreen).
class TestMainWindowLog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    // Set before any test builds a settings store, so the configuration file is written below the
    // temporary directory and the user's own settings stay untouched.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit()); }

    // Toggling "Show log" shows or hides the view and stores the check mark at once.
    void toggleShowsViewAndSavesMark()
    {
        RecordingPrompts* prompts = nullptr;
        AppContext app([&prompts](LogWriter&) {
            // The context owns the recorder, so the raw pointer is used only while app is alive.
            auto recorder = std::make_unique<RecordingPrompts>();
            prompts = recorder.get();
            return recorder;
        });
        HostImageList images(app.log);
        MainWindow window({app.services(), app.inventory, app.settings, images});
        SettingsStore store(app.services(), {app.settings, window, app.tools, app.inventory, app.language});
        store.loadSettings();
        // Installed after loading, so what loadSettings() applies to the window is not written
        // straight back. The lambda refers to the local store, which is gone at the end of the
        // test.
        window.setSettingsSaver([&store] { store.saveSettings(); });
        window.show();
        QVERIFY(!window.logViewVisible());

        window.showLogAction()->trigger();
        QVERIFY(window.logViewVisible());
        QVERIFY(window.showLogAction()->isChecked());
        QSettings stored(m_home.filePath(QStringLiteral("Tessvan/Quorvel.conf")), QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("Settings/ShowLog")).toString(), QStringLiteral("1"));

        window.showLogAction()->trigger();
        QVERIFY(!window.logViewVisible());
        // This object has already cached "1". sync() makes it read the file again, where the store
        // has since written "0".
        stored.sync();
        QCOMPARE(stored.value(QStringLiteral("Settings/ShowLog")).toString(), QStringLiteral("0"));
        QVERIFY(prompts->messages.isEmpty());
    }

    void doubleClickShowsTheLine()
    {
        RecordingPrompts* prompts = nullptr;
        AppContext app([&prompts](LogWriter&) {
            auto recorder = std::make_unique<RecordingPrompts>();
            prompts = recorder.get();
            return recorder;
        });
        HostImageList images(app.log);
        MainWindow window({app.services(), app.inventory, app.settings, images});
        window.applyShowLog(true);
        window.show();
        app.log.info(QStringLiteral("hello there"));
        QListView* view = nullptr;
        for (QListView* candidate : window.findChildren<QListView*>()) {
            // The window may hold other list views, so the log view is recognised by its model.
            if (candidate->model() == app.log.view())
                view = candidate;
        }
        QVERIFY(view);
        // The signal is emitted directly with the first row, so no mouse position is needed.
        emit view->doubleClicked(view->model()->index(0, 0));
        QCOMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages.first().title, QStringLiteral("Quorvel"));
        // Just the end is compared, since the text before the message is a prefix closed by "]".
        QVERIFY(prompts->messages.first().text.endsWith(QLatin1String("] hello there")));
    }
};

QTEST_MAIN(TestMainWindowLog)
#include "tst_mainwindowlog.moc"

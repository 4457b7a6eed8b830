/*
 * Drives ProgramOptionsDialog through its real widgets and checks what arrives in AppSettings, in
 * the hooks and in the recorded prompts. The dialog edits through m_rules, which works on the
 * test's own m_settings and m_tools, so a test changes widgets, presses OK or Return, and then
 * reads m_settings. Those members live for the whole run and are shared by all test functions, so
 * init() has to bring each of them back to a known state first. A refused input must leave the
 * dialog open and the settings as they were.
 */
#include "core/externaltools.h"
#include "settings/appsettings.h"
#include "settings/programoptions.h"
#include "support/testservices.h"
#include "ui/dialogfixture.h"
#include "ui/dialogs/common/iconfolderpictures.h"
#include "ui/dialogs/programoptions/programoptionsdialog.h"
#include "ui/dialogs/programoptions/sitespage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

using namespace DialogTest;

// The program options dialog on real widgets.
class TestProgramOptionsDialog : public QObject
{
    Q_OBJECT

    TestServices m_test;
    AppSettings m_settings;
    ExternalToolTable m_tools;
    // Built from the three members above, so it has to be declared after them: members are
    // constructed in declaration order and destroyed in reverse.
    ProgramOptions m_rules{m_test.services, m_settings, m_tools};
    // Log of the hook calls in the order they came: "save" for a save, or the bare file name when
    // a language is applied.
    QStringList m_calls;

    // Base environment for the tests, which add plug-ins, sites or pictures to the returned copy.
    // The order of the language files matters: row 0 is English and row 1 is German, and
    // okStoresSliderAndLanguage selects by row.
    ProgramOptionsDialog::Environment environment(bool failSafe = false) const
    {
        ProgramOptionsDialog::Environment env;
        env.failSafe = failSafe;
        env.languageFiles = {QStringLiteral("English.lng"), QStringLiteral("German.lng")};
        return env;
    }

private slots:
    // Qt Test runs this before every test function and again before every data row, so one row's
    // stored values can't help the next one pass.
    void init()
    {
        m_settings = AppSettings::defaults();
        // Deliberately not a whole number of seconds: the slider shows 2, while the stored value
        // stays 2500 unless OK really writes it.
        m_settings.refreshTime = 2500;
        m_settings.pingTimeout = 5000; // beyond the slider
        // Leaves exactly one tool in the table, the count that the tool tests start from.
        m_tools.clearExternalTools(m_test.services);
        m_tools.addExternalTool(m_test.services, QStringLiteral("ssh|ssh %1"));
        // A fresh recorder drops old messages and prepared inputs, so a check for one message
        // counts only those of the current test.
        m_test.prompts = RecordingPrompts{};
        // Some tests load the German file into the same m_test.lang, and without this reload their
        // captions would carry over into the tests that compare English text.
        m_test.lang.loadLanguageFile(languageFile("English.lng"));
        m_calls.clear();
        ProgramOptions::Hooks hooks;
        hooks.saveSettings = [this] {
            m_calls.append(QStringLiteral("save"));
        };
        hooks.applyLanguage = [this](const QString& file) {
            m_calls.append(file);
        };
        // m_rules outlives each test, so the hooks are set anew here. This also replaces the
        // plug-in hook of shutdownPageShowsStoredPlugin, whose lambda refers to a local list that
        // is gone once that test returns.
        m_rules.setHooks(hooks);
    }

    void showsStoredSettingsConverted()
    {
        ProgramOptionsDialog dialog(m_test.services, m_rules, environment());
        // Six pages without a sites object in the environment; sitesPageStoresWhatOkTakes supplies
        // one and gets seven.
        QCOMPARE(dialog.tabs->count(), 6);
        QCOMPARE(dialog.tabs->currentIndex(), 0);
        // Milliseconds become whole seconds with the rest dropped: 2500 / 1000 gives 2, not 3.
        QCOMPARE(dialog.refreshIntervalSlider->value(), 2);
        QCOMPARE(dialog.refreshIntervalLabel->text(), QStringLiteral("2 s"));
        // A QSlider limits its value to its range, so the stored 5000 shows as the maximum, 2000,
        // and the label follows the slider.
        QCOMPARE(dialog.pingTimeoutSlider->value(), 2000);
        QCOMPARE(dialog.pingTimeoutLabel->text(), QStringLiteral("2000 ms"));
        QCOMPARE(dialog.languageList->currentItem()->text(), QStringLiteral("English.lng"));
        QCOMPARE(dialog.threadPriorityCombo->currentText(), QStringLiteral("Normal"));
        QCOMPARE(dialog.portEdit->text(), QStringLiteral("9"));
        QCOMPARE(dialog.toolList->count(), 1);
        QCOMPARE(dialog.shutdownPluginCombo->currentText(), QStringLiteral("(None)"));
        // No plug-in framework: the shutdown page is off.
        QVERIFY(!dialog.tabs->widget(4)->isEnabled());
        // The information line follows the page.
        dialog.tabs->setCurrentIndex(3);
        QCOMPARE(dialog.introductionLabel()->text(),
                 QStringLiteral("The local address and the port used to send the Wake-on-LAN packets."));
    }

    void okStoresSliderAndLanguage()
    {
        ProgramOptionsDialog dialog(m_test.services, m_rules, environment());
        dialog.show();
        // Seconds on the slider turn back into milliseconds when stored: 7 becomes 7000.
        dialog.refreshIntervalSlider->setValue(7);
        dialog.languageList->setCurrentRow(1);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_settings.refreshTime, 7000);
        // The ping slider was left where it showed the stored 5000 ms (its end, 2000): the stored
        // value stays, as it does for a key a stopped settings load never read.
        QCOMPARE(m_settings.pingTimeout, 5000);
        QCOMPARE(m_settings.language, QStringLiteral("German.lng"));
        // The order is part of the check: the new language is applied first, then the settings are
        // saved, once each.
        QCOMPARE(m_calls, (QStringList{QStringLiteral("German.lng"), QStringLiteral("save")}));
    }

    // With the framework running the page lists the loaded shutdown plug-ins and shows the stored
    // one; OK with nothing touched stores it again unchanged.
    void shutdownPageShowsStoredPlugin_data()
    {
        // "stored" is the setting before and after the dialog, "shown" the entry the combo box
        // must select for it. They differ only for the empty setting, which is shown as "(None)".
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        const QString wmi = QStringLiteral("DornquillWMIShutdown.cWmiShutdown");
        const QString win = QStringLiteral("DornquillWinShutdown.cWinShutdown");
        QTest::newRow("none stored") << QString() << QStringLiteral("(None)");
        QTest::newRow("second plug-in stored") << win << win;
        QTest::newRow("first plug-in stored") << wmi << wmi;
    }

    void shutdownPageShowsStoredPlugin()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // Has to outlive the dialog, because the hook below captures it by reference and OK may
        // still call it.
        const QStringList loaded{QStringLiteral("DornquillWMIShutdown.cWmiShutdown"),
                                 QStringLiteral("DornquillWinShutdown.cWinShutdown")};
        m_settings.shutdownPlugin = stored;
        ProgramOptions::Hooks hooks;
        // Gives a plug-in's position in the loaded list, or -1 if it isn't there: the second
        // plug-in gives 1, an empty setting gives -1.
        hooks.pluginId = [&loaded](const QString& progId) {
            return int(loaded.indexOf(progId));
        };
        m_rules.setHooks(hooks);
        ProgramOptionsDialog::Environment env = environment();
        // Both fields belong together: the flag enables the page at index 4, and the list fills
        // its combo box.
        env.frameworkActive = true;
        env.shutdownPlugins = loaded;
        ProgramOptionsDialog dialog(m_test.services, m_rules, env);
        QVERIFY(dialog.tabs->widget(4)->isEnabled());
        // The two loaded plug-ins plus "(None)", which comes first, so plug-in n of the list sits
        // at row n + 1.
        QCOMPARE(dialog.shutdownPluginCombo->count(), 3);
        QCOMPARE(dialog.shutdownPluginCombo->itemText(0), QStringLiteral("(None)"));
        QCOMPARE(dialog.shutdownPluginCombo->currentText(), shown);
        dialog.show();
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // For the "none stored" row this shows that "(None)" is stored as an empty string and not
        // as its caption.
        QCOMPARE(m_settings.shutdownPlugin, stored);
    }

    void sitesPageStoresWhatOkTakes_data()
    {
        QTest::addColumn<QString>("sites");
        QTest::addColumn<QString>("broker");
        QTest::addColumn<QString>("stored"); // empty: refused, nothing stored
        QTest::addColumn<bool>("homeAssistant");
        QTest::newRow("two sites") << "10.2.0.7/24=branch\n10.3.0.0/16=lab"
                                   << "mqtt://central@b.lan"
                                   << "10.2.0.0/24=branch; 10.3.0.0/16=lab" << false;
        QTest::newRow("sites without broker") << "10.2.0.0/24=branch"
                                              << ""
                                              << "" << false;
        QTest::newRow("bad entry") << "10.2.0.0/24=bra/nch"
                                   << "mqtt://b.lan"
                                   << "" << false;
        QTest::newRow("password in the address") << "10.2.0.0/24=branch"
                                                 << "mqtt://u:pw@b.lan"
                                                 << "" << false;
        QTest::newRow("Home Assistant too") << "10.2.0.0/24=branch"
                                            << "mqtt://central@b.lan"
                                            << "10.2.0.0/24=branch" << true;
        // With no sites at all, the ticked Home Assistant box alone is enough to require a broker.
        QTest::newRow("Home Assistant without broker") << ""
                                                       << ""
                                                       << "" << true;
    }

    void sitesPageStoresWhatOkTakes()
    {
        QFETCH(QString, sites);
        QFETCH(QString, broker);
        QFETCH(QString, stored);
        QFETCH(bool, homeAssistant);
        QStringList secrets;
        int reconnects = 0;
        // The first callback takes the password and reports success with true, the second counts
        // reconnects. The object is declared before the dialog because the environment passes only
        // its address, so it has to be destroyed after the dialog.
        SitesOptions options(m_settings, {[&secrets](const QString& password, QString*) {
                                              secrets.append(password);
                                              return true;
                                          },
                                          [&reconnects] {
                                              ++reconnects;
                                          }});
        ProgramOptionsDialog::Environment env = environment();
        env.sites = &options;
        ProgramOptionsDialog dialog(m_test.services, m_rules, env);
        dialog.show();
        QCOMPARE(dialog.tabs->count(), 7);
        auto* page = dialog.findChild<SitesPage*>();
        QVERIFY(page);
        page->sitesEdit->setPlainText(sites);
        page->brokerEdit->setText(broker);
        // Typed in every row, including the refused ones, so that the empty secrets list below
        // shows that a refusal also holds back the password.
        page->passwordEdit->setText(QStringLiteral("typed-pw"));
        // The box must start unticked; otherwise the rows with true would pass without the test
        // having changed anything.
        QVERIFY(!page->homeAssistantCheck->isChecked());
        page->homeAssistantCheck->setChecked(homeAssistant);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        // Refusal is all or nothing: one message, the dialog still open, and neither sites,
        // discovery flag, password nor reconnect gets through, even where only one field was
        // wrong.
        if (stored.isEmpty()) {
            QVERIFY(dialog.isVisible());
            QCOMPARE(m_test.prompts.messages.size(), 1);
            QVERIFY(m_settings.sites.isEmpty());
            QVERIFY(!m_settings.homeAssistantDiscovery);
            QVERIFY(secrets.isEmpty());
            QCOMPARE(reconnects, 0);
            return;
        }
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_settings.sites, stored);
        QCOMPARE(m_settings.sitesBroker, broker);
        QCOMPARE(m_settings.homeAssistantDiscovery, homeAssistant);
        // The password goes to the secret store, never into the settings.
        QCOMPARE(secrets, QStringList{QStringLiteral("typed-pw")});
        // Exactly one reconnect for the whole page, however many of its fields changed.
        QCOMPARE(reconnects, 1);
    }

    void badPortKeepsDialogOpenAndSettings()
    {
        ProgramOptionsDialog dialog(m_test.services, m_rules, environment());
        dialog.show();
        // The slider and the check box get valid new values before the bad port, so the unchanged
        // settings below show that nothing is stored until all input has been accepted.
        dialog.refreshIntervalSlider->setValue(9);
        dialog.minimizeToTrayCheckBox->setChecked(false);
        // Above 65535, the largest port number.
        dialog.portEdit->setText(QStringLiteral("99999"));
        // Return in the edit takes the same path as OK, so the check can't be bypassed from the
        // keyboard.
        QTest::keyClick(dialog.portEdit, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_test.prompts.messages.size(), 1);
        QCOMPARE(m_settings.refreshTime, 2500);
        QVERIFY(m_settings.minimizeToTray);
        QCOMPARE(m_settings.zuvoDestinationPort, 9);
        // Neither a language change nor a save may happen after a refusal.
        QVERIFY(m_calls.isEmpty());
        dialog.reject();
    }

    void toolsAddAndDelete()
    {
        ProgramOptionsDialog dialog(m_test.services, m_rules, environment());
        // The first answer equals the proposed text and adds nothing; the second is a real entry.
        // Two clicks therefore take the list from 1 tool to 2.
        m_test.prompts.inputs = {QStringLiteral("Name|Command"), QStringLiteral("ping|ping -c 3 %1")};
        QTest::mouseClick(dialog.addToolButton, Qt::LeftButton);
        QTest::mouseClick(dialog.addToolButton, Qt::LeftButton);
        QCOMPARE(m_test.prompts.proposals.first(), QStringLiteral("Name|Command"));
        QCOMPARE(dialog.toolList->count(), 2);
        // Row 0 is the ssh tool from init(), so deleting it must leave the new ping entry.
        dialog.toolList->setCurrentRow(0);
        QTest::mouseClick(dialog.deleteToolButton, Qt::LeftButton);
        QCOMPARE(dialog.toolList->count(), 1);
        QCOMPARE(dialog.toolList->item(0)->text(), QStringLiteral("ping|ping -c 3 %1"));
    }

    void overlayPreviewFollowsBoxes()
    {
        IconFolder folder;
        // Gives the folder's on and off pictures the workstation names before IconFolderPictures
        // is built on it, so the preview has a green and a gray picture to show.
        QFile::copy(folder.path() + QStringLiteral("/a_on.ico"),
                    folder.path() + QStringLiteral("/workstation_on.ico"));
        QFile::copy(folder.path() + QStringLiteral("/a_off.ico"),
                    folder.path() + QStringLiteral("/workstation_off.ico"));
        IconFolderPictures pictures(folder.path());
        ProgramOptionsDialog::Environment env = environment();
        env.pictures = &pictures;
        ProgramOptionsDialog dialog(m_test.services, m_rules, env);
        // Kept as a colour before the click, because the click changes the preview's picture.
        const QColor online = dialog.previewPicture->pixmap().toImage().pixelColor(24, 24);
        QTest::mouseClick(dialog.showOnlineStateCheckBox, Qt::LeftButton);
        const QColor offline = dialog.previewPicture->pixmap().toImage().pixelColor(24, 24);
        QCOMPARE(online, QColor(Qt::green));
        QCOMPARE(offline, QColor(Qt::gray));
    }

    void failSafeShowsInitialValuesUntranslated()
    {
        // German is loaded on purpose: only then do the English captions below show that fail-safe
        // mode bypasses the translation.
        m_test.lang.loadLanguageFile(languageFile("German.lng"));
        ProgramOptionsDialog dialog(m_test.services, m_rules, environment(true));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Program Options"));
        QCOMPARE(dialog.tabs->tabText(0), QStringLiteral("General"));
        QCOMPARE(dialog.zuvoTimeoutSlider->value(), 120);
        // The dialog's own starting value; the stored 2500 ms would show as 2. The empty tool list
        // further down likewise shows that the entry from init() isn't read.
        QCOMPARE(dialog.refreshIntervalSlider->value(), 5);
        QCOMPARE(dialog.threadPriorityCombo->currentText(), QStringLiteral("0"));
        QVERIFY(dialog.minimizeToTrayCheckBox->isChecked());
        QVERIFY(!dialog.disableSplashCheckBox->isChecked());
        QCOMPARE(dialog.toolList->count(), 0);
    }

    void germanCaptions()
    {
        // Loaded before the dialog is built, so that the captions, including the "(None)" entry,
        // are set from the German file.
        m_test.lang.loadLanguageFile(languageFile("German.lng"));
        ProgramOptionsDialog dialog(m_test.services, m_rules, environment());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Programmoptionen"));
        QCOMPARE(dialog.tabs->tabText(5), QStringLiteral("Werkzeuge"));
        QCOMPARE(dialog.shutdownPluginCombo->itemText(0), QStringLiteral("(Keines)"));
    }
};

// Supplies main(). The moc file has to be included after it because the Q_OBJECT class is defined
// in a .cpp file.
QTEST_MAIN(TestProgramOptionsDialog)
#include "tst_programoptionsdialog.moc"

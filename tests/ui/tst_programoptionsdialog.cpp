#include "core/externaltools.h"
#include "persist/appsettings.h"
#include "persist/programoptions.h"
#include "support/testservices.h"
#include "ui/dialogfixture.h"
#include "ui/dialogs/common/iconfolderpictures.h"
#include "ui/dialogs/programoptions/programoptionsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

using namespace dialogtest;

// The program options dialog on real widgets.
class TestProgramOptionsDialog : public QObject
{
    Q_OBJECT

    TestServices m_test;
    AppSettings m_settings;
    ExternalToolTable m_tools;
    ProgramOptions m_rules{m_test.services, m_settings, m_tools};
    QStringList m_calls;

    ProgramOptionsDialog::Environment environment(bool failSafe = false) const
    {
        ProgramOptionsDialog::Environment env;
        env.failSafe = failSafe;
        env.languageFiles = {QStringLiteral("English.lng"), QStringLiteral("German.lng")};
        return env;
    }

private slots:
    void init()
    {
        m_settings = AppSettings::defaults();
        m_settings.RefreshTime = 2500;
        m_settings.Ping_TimeOut = 5000; // beyond the slider
        m_tools.fClearExternalTools(m_test.services);
        m_tools.fAddExternalTool(m_test.services, QStringLiteral("ssh|ssh %1"));
        m_test.prompts = RecordingPrompts{};
        m_test.lang.LoadLanguageFile(languageFile("English.lng"));
        m_calls.clear();
        ProgramOptions::Hooks hooks;
        hooks.saveSettings = [this] {
            m_calls.append(QStringLiteral("save"));
        };
        hooks.applyLanguage = [this](const QString& file) {
            m_calls.append(file);
        };
        m_rules.setHooks(hooks);
    }

    void showsStoredSettingsConverted()
    {
        ProgramOptionsDialog dialog(m_test.services, m_rules, environment());
        QCOMPARE(dialog.tabs->count(), 6);
        QCOMPARE(dialog.tabs->currentIndex(), 0);
        QCOMPARE(dialog.sldRefreshIntervall->value(), 2);
        QCOMPARE(dialog.lblRefreshIntervall->text(), QStringLiteral("2 s"));
        QCOMPARE(dialog.sldPingTimeout->value(), 2000);
        QCOMPARE(dialog.lblPingTimeout->text(), QStringLiteral("2000 ms"));
        QCOMPARE(dialog.lstLanguage->currentItem()->text(), QStringLiteral("English.lng"));
        QCOMPARE(dialog.cboThreadPriority->currentText(), QStringLiteral("Normal"));
        QCOMPARE(dialog.txtPort->text(), QStringLiteral("9"));
        QCOMPARE(dialog.lstTools->count(), 1);
        QCOMPARE(dialog.cboShutdownPlugin->currentText(), QStringLiteral("(None)"));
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
        dialog.sldRefreshIntervall->setValue(7);
        dialog.lstLanguage->setCurrentRow(1);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_settings.RefreshTime, 7000);
        // The ping slider was left where it showed the stored 5000 ms (its end, 2000): the stored
        // value stays, as it does for a key a stopped settings load never read.
        QCOMPARE(m_settings.Ping_TimeOut, 5000);
        QCOMPARE(m_settings.Language, QStringLiteral("German.lng"));
        QCOMPARE(m_calls, (QStringList{QStringLiteral("German.lng"), QStringLiteral("save")}));
    }

    // With the framework running the page lists the loaded shutdown plug-ins and shows the stored
    // one; OK with nothing touched stores it again unchanged.
    void shutdownPageShowsStoredPlugin_data()
    {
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
        const QStringList loaded{QStringLiteral("DornquillWMIShutdown.cWmiShutdown"),
                                 QStringLiteral("DornquillWinShutdown.cWinShutdown")};
        m_settings.ShutdownPln = stored;
        ProgramOptions::Hooks hooks;
        hooks.pluginId = [&loaded](const QString& progId) {
            return int(loaded.indexOf(progId));
        };
        m_rules.setHooks(hooks);
        ProgramOptionsDialog::Environment env = environment();
        env.frameworkActive = true;
        env.shutdownPlugins = loaded;
        ProgramOptionsDialog dialog(m_test.services, m_rules, env);
        QVERIFY(dialog.tabs->widget(4)->isEnabled());
        QCOMPARE(dialog.cboShutdownPlugin->count(), 3);
        QCOMPARE(dialog.cboShutdownPlugin->itemText(0), QStringLiteral("(None)"));
        QCOMPARE(dialog.cboShutdownPlugin->currentText(), shown);
        dialog.show();
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_settings.ShutdownPln, stored);
    }

    void badPortKeepsDialogOpenAndSettings()
    {
        ProgramOptionsDialog dialog(m_test.services, m_rules, environment());
        dialog.show();
        dialog.sldRefreshIntervall->setValue(9);
        dialog.chkMinimizeToTray->setChecked(false);
        dialog.txtPort->setText(QStringLiteral("99999"));
        QTest::keyClick(dialog.txtPort, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_test.prompts.messages.size(), 1);
        QCOMPARE(m_settings.RefreshTime, 2500);
        QVERIFY(m_settings.MinimizeToTray);
        QCOMPARE(m_settings.ZuvoDestinationPort, 9);
        QVERIFY(m_calls.isEmpty());
        dialog.reject();
    }

    void toolsAddAndDelete()
    {
        ProgramOptionsDialog dialog(m_test.services, m_rules, environment());
        m_test.prompts.inputs = {QStringLiteral("Name|Command"), QStringLiteral("ping|ping -c 3 %1")};
        QTest::mouseClick(dialog.cmdAddTool, Qt::LeftButton);
        QTest::mouseClick(dialog.cmdAddTool, Qt::LeftButton);
        QCOMPARE(m_test.prompts.proposals.first(), QStringLiteral("Name|Command"));
        QCOMPARE(dialog.lstTools->count(), 2);
        dialog.lstTools->setCurrentRow(0);
        QTest::mouseClick(dialog.cmdDeleteTool, Qt::LeftButton);
        QCOMPARE(dialog.lstTools->count(), 1);
        QCOMPARE(dialog.lstTools->item(0)->text(), QStringLiteral("ping|ping -c 3 %1"));
    }

    void overlayPreviewFollowsBoxes()
    {
        IconFolder folder;
        QFile::copy(folder.path() + QStringLiteral("/a_on.ico"),
                    folder.path() + QStringLiteral("/workstation_on.ico"));
        QFile::copy(folder.path() + QStringLiteral("/a_off.ico"),
                    folder.path() + QStringLiteral("/workstation_off.ico"));
        IconFolderPictures pictures(folder.path());
        ProgramOptionsDialog::Environment env = environment();
        env.pictures = &pictures;
        ProgramOptionsDialog dialog(m_test.services, m_rules, env);
        const QColor online = dialog.picPreview->pixmap().toImage().pixelColor(24, 24);
        QTest::mouseClick(dialog.chkShowOnlineState, Qt::LeftButton);
        const QColor offline = dialog.picPreview->pixmap().toImage().pixelColor(24, 24);
        QCOMPARE(online, QColor(Qt::green));
        QCOMPARE(offline, QColor(Qt::gray));
    }

    void failSafeShowsInitialValuesUntranslated()
    {
        m_test.lang.LoadLanguageFile(languageFile("German.lng"));
        ProgramOptionsDialog dialog(m_test.services, m_rules, environment(true));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Program Options"));
        QCOMPARE(dialog.tabs->tabText(0), QStringLiteral("General"));
        QCOMPARE(dialog.sldZuvoTimeout->value(), 120);
        QCOMPARE(dialog.sldRefreshIntervall->value(), 5);
        QCOMPARE(dialog.cboThreadPriority->currentText(), QStringLiteral("0"));
        QVERIFY(dialog.chkMinimizeToTray->isChecked());
        QVERIFY(!dialog.chkDisableSplash->isChecked());
        QCOMPARE(dialog.lstTools->count(), 0);
    }

    void germanCaptions()
    {
        m_test.lang.LoadLanguageFile(languageFile("German.lng"));
        ProgramOptionsDialog dialog(m_test.services, m_rules, environment());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Programmoptionen"));
        QCOMPARE(dialog.tabs->tabText(5), QStringLiteral("Werkzeuge"));
        QCOMPARE(dialog.cboShutdownPlugin->itemText(0), QStringLiteral("(Keines)"));
    }
};

QTEST_MAIN(TestProgramOptionsDialog)
#include "tst_programoptionsdialog.moc"

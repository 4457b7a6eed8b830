#pragma once

#include "settings/programoptions.h"
#include "ui/dialogs/common/dialogframe.h"
#include "ui/dialogs/programoptions/sitesoptions.h"

class HostPictures;
class WebAccess;
class WebAccessPage;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class SitesPage;
class QTabWidget;
class QToolButton;
class Webhooks;
class WebhooksPage;

// The program options dialog (frmProgramOptions): six pages (seven with web access) over
// ProgramOptionsForm; ProgramOptions converts, checks and writes on OK.
class ProgramOptionsDialog : public DialogFrame
{
    Q_OBJECT
public:
    struct Environment
    {
        bool failSafe = false;
        // The plug-in framework runs: the shutdown page is enabled and lists these plug-ins.
        bool frameworkActive = false;
        QStringList shutdownPlugins;
        QStringList languageFiles;
        const HostPictures* pictures = nullptr;
        // Opens the plug-in's own settings (configurePlugin); unset: nothing to configure.
        std::function<void(const QString& progId)> configurePlugin;
        // The Sites page and what its OK does; unset (fail-safe start): no such page.
        SitesOptions* sites = nullptr;
        // The server inside the window, the settings it keeps and their saving: with them the dialog
        // has a Web access page.
        WebAccess* webAccess = nullptr;
        AppSettings* settings = nullptr;
        std::function<void()> saveSettings;
        // The program's webhooks; unset: no Webhooks page.
        Webhooks* webhooks = nullptr;
    };

    ProgramOptionsDialog(Services& services, ProgramOptions& rules, Environment environment,
                         QWidget* parent = nullptr);

    void retranslate();
    // Shows the dialog modally until OK or Cancel: the result. Not exec(), which ends when the dialog
    // hides, and the dialog hides while a plug-in's own settings are open.
    int run();
    ProgramOptionsForm form() const;
    void setForm(const ProgramOptionsForm& form);
    // The overlay preview of a sample host, after each of the three icon boxes.
    void refreshPreview();
    void addTool(const QString& proposal);

    QTabWidget* tabs;
    QSlider* pingTimeoutSlider;
    QSlider* zuvoTimeoutSlider;
    QSlider* refreshIntervalSlider;
    QLabel* pingTimeoutLabel;
    QLabel* zuvoTimeoutLabel;
    QLabel* refreshIntervalLabel;
    QCheckBox* multiThreadingCheckBox;
    QComboBox* threadPriorityCombo;
    QCheckBox* checkForUpdateBox;
    QCheckBox* disableInstanceCheckBox;
    QListWidget* languageList;
    QCheckBox* disableSplashCheckBox;
    QCheckBox* showTooltipsCheckBox;
    QCheckBox* showOnlineStateCheckBox;
    QCheckBox* showActiveTimerCheckBox;
    QCheckBox* showConnectionTypeCheckBox;
    QCheckBox* notificationCheckBox;
    QCheckBox* minimizeToTrayCheckBox;
    QLabel* previewPicture;
    QCheckBox* eventCheckBox[3];
    QLineEdit* eventEdit[3];
    QToolButton* chooseEventButton[3];
    QLineEdit* bindAddressEdit;
    QLineEdit* portEdit;
    QCheckBox* extraDestinationsCheckBox;
    QCheckBox* followByMacCheckBox;
    QComboBox* shutdownPluginCombo;
    QPushButton* configureButton;
    QListWidget* toolList;
    QPushButton* addToolButton;
    QPushButton* deleteToolButton;
    WebAccessPage* webAccessPage = nullptr;

private:
    void buildGeneralPage();
    void buildViewPage();
    void buildEventsPage();
    void buildNetworkPage();
    void buildShutdownPage();
    void buildToolsPage();
    void confirm();
    void chooseEventFile(int event);

    Services& m_services;
    ProgramOptions& m_rules;
    Environment m_env;
    QLabel* m_sliderCaptions[3] = {};
    QGroupBox* m_languageFrame = nullptr;
    QGroupBox* m_listviewFrame = nullptr;
    QGroupBox* m_networkFrame = nullptr;
    QLabel* m_bindLabel = nullptr;
    QLabel* m_portLabel = nullptr;
    QLabel* m_pluginLabel = nullptr;
    QLabel* m_toolsLabel = nullptr;
    SitesPage* m_sitesPage = nullptr;
    WebhooksPage* m_webhooksPage = nullptr;
};

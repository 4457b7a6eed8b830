#include "ui/dialogs/programoptions/programoptionsdialog.h"

#include "core/logwriter.h"
#include "core/records.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "lang/language.h"
#include "ui/dialogs/common/hostpictures.h"
#include "ui/dialogs/programoptions/sitespage.h"
#include "ui/dialogs/programoptions/webaccesspage.h"
#include "ui/dialogs/programoptions/webhookspage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The values are tab indexes, so they must follow the order of the build calls in the constructor.
// GeneralPage is 0 and ShutdownPage 4; WebAccessTab is 6, which names the web page only when that
// page was added.
enum Page
{
    GeneralPage,
    ViewPage,
    EventsPage,
    NetworkPage,
    ShutdownPage,
    ToolsPage,
    WebAccessTab,
};

// The range comes from the rules, not from the dialog. QSlider pulls a value outside its range to
// the nearest limit, so an out-of-range number given to setForm() is shown, and later returned by
// form(), as that limit. The parent owns the slider.
QSlider* slider(QWidget* parent, const ProgramOptions::Range& range)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setRange(range.minimum, range.maximum);
    s->setSingleStep(range.smallStep);
    s->setPageStep(range.largeStep);
    s->setTickInterval(range.tickInterval);
    s->setTickPosition(QSlider::TicksBelow);
    return s;
}

// Stays on screen for as long as no language file is in use, because retranslate() and the tab
// change handler both return before they replace it. It is read as Latin-1.
const char* const BuiltInIntroduction =
    "On this page you can configure the Quorvel. Please note that you have not installed or selected any "
    "language file.";
} // namespace

ProgramOptionsDialog::ProgramOptionsDialog(Services& services, ProgramOptions& rules, Environment environment,
                                           QWidget* parent)
    : DialogFrame(parent), tabs(new QTabWidget(this)), m_services(services), m_rules(rules),
      m_env(std::move(environment))
{
    setObjectName(QStringLiteral("frmProgramOptions"));
    setWindowTitle(QStringLiteral("Program Options"));
    setHeading(QStringLiteral("Quorvel - Options"), QString::fromLatin1(BuiltInIntroduction));
    body()->addWidget(tabs);
    buildGeneralPage();
    buildViewPage();
    buildEventsPage();
    buildNetworkPage();
    buildShutdownPage();
    buildToolsPage();
    if (m_env.webAccess && m_env.settings) {
        webAccessPage =
            new WebAccessPage(services, *m_env.webAccess, *m_env.settings, m_env.saveSettings, tabs);
        tabs->addTab(webAccessPage, services.lang.text(TextId::WebAccessTab, QStringLiteral("Web access")));
    }
    if (m_env.sites) {
        m_sitesPage = new SitesPage(tabs);
        tabs->addTab(m_sitesPage, QStringLiteral("Sites"));
        m_sitesPage->setForm(m_env.sites->formOfSettings());
    }
    if (m_env.webhooks) {
        m_webhooksPage = new WebhooksPage(m_services, *m_env.webhooks, tabs);
        tabs->addTab(m_webhooksPage, QStringLiteral("Webhooks"));
    }
    setTabOrder(tabs, okButton());
    setTabOrder(okButton(), cancelButton());

    connect(okButton(), &QPushButton::clicked, this, &ProgramOptionsDialog::confirm);
    // Cancel, Escape or the window's close: pairing a phone took the web settings at once.
    connect(this, &QDialog::rejected, this, [this] {
        if (webAccessPage)
            webAccessPage->revert();
    });
    connect(tabs, &QTabWidget::currentChanged, this, [this](int page) {
        const Language& lang = m_services.lang;
        if (m_env.failSafe || lang.languageLoadFailed() || lang.currentLanguageFile().isEmpty())
            return;
        static const TextId ids[] = {TextId::OptionsIntroduction,  TextId::ViewIntroduction,
                                     TextId::EventsIntroduction,   TextId::NetworkIntroduction,
                                     TextId::ShutdownIntroduction, TextId::ToolsIntroduction};
        if (page >= 0 && page < 6)
            introductionLabel()->setText(lang.text(ids[page], Language::Missing));
        else if (webAccessPage && tabs->widget(page) == webAccessPage)
            introductionLabel()->setText(lang.text(TextId::WebAccessIntroduction, Language::Missing));
        else if (m_sitesPage && tabs->widget(page) == m_sitesPage)
            introductionLabel()->setText(lang.text(TextId::SitesIntroduction, Language::Missing));
        else if (m_webhooksPage && page == tabs->indexOf(m_webhooksPage))
            introductionLabel()->setText(m_webhooksPage->introduction());
    });

    threadPriorityCombo->addItems({QStringLiteral("-2"), QStringLiteral("-1"), QStringLiteral("0"),
                                   QStringLiteral("1"), QStringLiteral("2")});
    languageList->addItems(m_env.languageFiles);
    if (m_env.failSafe) {
        // Nothing is loaded: the built-in initial values, untranslated.
        setForm(m_rules.initialForm());
        threadPriorityCombo->setCurrentIndex(2);
    } else {
        retranslate();
        setForm(m_rules.formOfSettings());
    }
    // Filling the list selects its first entry; the stored plug-in is shown again afterwards.
    const QString storedPlugin = shutdownPluginCombo->currentText();
    shutdownPluginCombo->insertItem(0, m_rules.noneText());
    if (m_env.frameworkActive)
        shutdownPluginCombo->addItems(m_env.shutdownPlugins);
    shutdownPluginCombo->setCurrentText(storedPlugin.isEmpty() ? m_rules.noneText() : storedPlugin);
    tabs->widget(ShutdownPage)->setEnabled(m_env.frameworkActive);
    refreshPreview();
    tabs->setCurrentIndex(GeneralPage);
    centre();
}

// The local arrays run in parallel: position 0 is the ping timeout, 1 the ZUVO timeout and 2 the
// refresh interval. A further slider needs an entry in each of them, room in m_sliderCaptions and
// a caption in retranslate(), and it moves the fixed grid rows below.
void ProgramOptionsDialog::buildGeneralPage()
{
    auto* page = new QWidget(tabs);
    auto* grid = new QGridLayout(page);
    pingTimeoutSlider = slider(page, ProgramOptions::PingTimeoutRange);
    zuvoTimeoutSlider = slider(page, ProgramOptions::ZuvoTimeoutRange);
    refreshIntervalSlider = slider(page, ProgramOptions::RefreshIntervalRange);
    pingTimeoutLabel = new QLabel(page);
    zuvoTimeoutLabel = new QLabel(page);
    refreshIntervalLabel = new QLabel(page);
    static const char* const captions[] = {
        "Ping Timeout (ms):", "ZUVO Timeout (s):", "Refresh Interval (s):"};
    QSlider* sliders[] = {pingTimeoutSlider, zuvoTimeoutSlider, refreshIntervalSlider};
    QLabel* values[] = {pingTimeoutLabel, zuvoTimeoutLabel, refreshIntervalLabel};
    const char* const units[] = {" ms", " s", " s"};
    for (int i = 0; i < 3; ++i) {
        m_sliderCaptions[i] = new QLabel(QString::fromLatin1(captions[i]), page);
        // Room for a text as wide as "2000 ms" is kept from the start, so the slider beside it
        // does not change its length as digits come and go.
        values[i]->setMinimumWidth(values[i]->fontMetrics().horizontalAdvance(QStringLiteral("2000 ms")) + 8);
        values[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(m_sliderCaptions[i], i, 0);
        grid->addWidget(sliders[i], i, 1);
        grid->addWidget(values[i], i, 2);
        // The unit is captured as a pointer. That holds after this method returns because it
        // points to a string literal; only the array around it is local. The value label is the
        // context object, so the connection ends with it.
        connect(sliders[i], &QSlider::valueChanged, values[i],
                [label = values[i], unit = units[i]](int value) {
                    label->setText(QString::number(value) + QString::fromLatin1(unit));
                });
    }
    grid->setColumnStretch(1, 1);
    multiThreadingCheckBox = new QCheckBox(QStringLiteral("Multithreading:"), page);
    threadPriorityCombo = new QComboBox(page);
    auto* threadRow = new QHBoxLayout;
    threadRow->addWidget(multiThreadingCheckBox);
    threadRow->addSpacing(6);
    threadRow->addWidget(threadPriorityCombo);
    threadRow->addStretch(1);
    grid->addLayout(threadRow, 3, 0, 1, 3);
    checkForUpdateBox = new QCheckBox(QStringLiteral("Check for update on Start"), page);
    disableInstanceCheckBox = new QCheckBox(QStringLiteral("Disable Double Instance Check"), page);
    grid->addWidget(checkForUpdateBox, 4, 0, 1, 3);
    grid->addWidget(disableInstanceCheckBox, 5, 0, 1, 3);
    // Rows 0 to 2 hold the sliders, 3 the thread settings, 4 and 5 the check boxes. The empty row
    // 6 takes the spare height and keeps the others together at the top.
    grid->setRowStretch(6, 1);
    tabs->addTab(page, QStringLiteral("General"));
}

void ProgramOptionsDialog::buildViewPage()
{
    auto* page = new QWidget(tabs);
    auto* row = new QHBoxLayout(page);
    m_languageFrame = new QGroupBox(QStringLiteral("Language"), page);
    languageList = new QListWidget(m_languageFrame);
    languageList->setMinimumWidth(150);
    auto* languageLayout = new QVBoxLayout(m_languageFrame);
    languageLayout->addWidget(languageList);
    row->addWidget(m_languageFrame);

    m_listviewFrame = new QGroupBox(QStringLiteral("Listview"), page);
    auto* boxes = new QVBoxLayout(m_listviewFrame);
    disableSplashCheckBox = new QCheckBox(QStringLiteral("Disable the splashscreen"), m_listviewFrame);
    showTooltipsCheckBox = new QCheckBox(QStringLiteral("Show tooltips"), m_listviewFrame);
    showOnlineStateCheckBox = new QCheckBox(QStringLiteral("Show state icons"), m_listviewFrame);
    showActiveTimerCheckBox = new QCheckBox(QStringLiteral("Show timer Icons"), m_listviewFrame);
    showConnectionTypeCheckBox = new QCheckBox(QStringLiteral("Show connection icons"), m_listviewFrame);
    notificationCheckBox =
        new QCheckBox(QStringLiteral("Display a notification if a host's state changes"), m_listviewFrame);
    minimizeToTrayCheckBox = new QCheckBox(QStringLiteral("Minimize to Systemtray"), m_listviewFrame);
    previewPicture = new QLabel(m_listviewFrame);
    // Leaves a margin around the picture, which refreshPreview() scales to fit within 48 by 48.
    previewPicture->setFixedSize(52, 52);
    previewPicture->setAlignment(Qt::AlignCenter);
    previewPicture->setFrameShape(QFrame::StyledPanel);
    for (QCheckBox* box : {disableSplashCheckBox, showTooltipsCheckBox})
        boxes->addWidget(box);
    auto* iconBoxes = new QVBoxLayout;
    for (QCheckBox* box : {showOnlineStateCheckBox, showActiveTimerCheckBox, showConnectionTypeCheckBox}) {
        iconBoxes->addWidget(box);
        // The clicked signal comes from the user's clicks and not from setChecked(). Filling the
        // form therefore does not redraw the preview, and the constructor has to call
        // refreshPreview() itself after setForm().
        connect(box, &QCheckBox::clicked, this, &ProgramOptionsDialog::refreshPreview);
    }
    auto* iconRow = new QHBoxLayout;
    iconRow->addLayout(iconBoxes, 1);
    iconRow->addWidget(previewPicture, 0, Qt::AlignTop);
    boxes->addLayout(iconRow);
    boxes->addWidget(notificationCheckBox);
    boxes->addWidget(minimizeToTrayCheckBox);
    boxes->addStretch(1);
    row->addWidget(m_listviewFrame, 1);
    tabs->addTab(page, QStringLiteral("View"));
}

// Position 0 is the state change, 1 before the wake and 2 after it. form(), setForm() and
// retranslate() use the same numbers, so the captions cannot be reordered on their own.
void ProgramOptionsDialog::buildEventsPage()
{
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    static const char* const captions[] = {"State changes:", "Before wake:", "After wake:"};
    for (int i = 0; i < 3; ++i) {
        eventCheckBox[i] = new QCheckBox(QString::fromLatin1(captions[i]), page);
        eventEdit[i] = new QLineEdit(page);
        chooseEventButton[i] = new QToolButton(page);
        chooseEventButton[i]->setText(QStringLiteral("..."));
        auto* row = new QHBoxLayout;
        row->addWidget(eventEdit[i], 1);
        row->addWidget(chooseEventButton[i]);
        layout->addWidget(eventCheckBox[i]);
        layout->addLayout(row);
        layout->addSpacing(6);
        // The index is captured by value, since the loop variable is gone by the time the button
        // is clicked.
        connect(chooseEventButton[i], &QToolButton::clicked, this, [this, i] { chooseEventFile(i); });
    }
    layout->addStretch(1);
    tabs->addTab(page, QStringLiteral("Events"));
}

void ProgramOptionsDialog::buildNetworkPage()
{
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    m_networkFrame = new QGroupBox(QStringLiteral("Wake-on-LAN packets"), page);
    auto* form = new QFormLayout(m_networkFrame);
    bindAddressEdit = new QLineEdit(m_networkFrame);
    bindAddressEdit->setPlaceholderText(QStringLiteral("0.0.0.0"));
    // No validator is set on this box or the one above. form() passes both on as the text that was
    // typed, and confirm() keeps the dialog open if the rules refuse the form.
    portEdit = new QLineEdit(m_networkFrame);
    portEdit->setMaximumWidth(90);
    m_bindLabel = new QLabel(QStringLiteral("IP address to use"), m_networkFrame);
    m_portLabel = new QLabel(QStringLiteral("Port to use (UDP)"), m_networkFrame);
    form->addRow(m_bindLabel, bindAddressEdit);
    form->addRow(m_portLabel, portEdit);
    extraDestinationsCheckBox =
        new QCheckBox(QStringLiteral("Also to 255.255.255.255 and the host's last address (ports 7 and 9)"),
                      m_networkFrame);
    extraDestinationsCheckBox->setObjectName(QStringLiteral("wakeExtraDestinations"));
    form->addRow(extraDestinationsCheckBox);
    followByMacCheckBox =
        new QCheckBox(QStringLiteral("Follow hosts by their MAC address to a new IP address"), page);
    followByMacCheckBox->setObjectName(QStringLiteral("followHostsByMac"));
    layout->addWidget(m_networkFrame);
    layout->addWidget(followByMacCheckBox);
    layout->addStretch(1);
    tabs->addTab(page, QStringLiteral("Network"));
}

void ProgramOptionsDialog::buildShutdownPage()
{
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    m_pluginLabel = new QLabel(QStringLiteral("Use the following PlugIn for shut-down:"), page);
    shutdownPluginCombo = new QComboBox(page);
    // Needed for more than typing. The constructor calls setForm() while this list is still empty,
    // and setCurrentText() on a combo box that is not editable ignores a text it cannot find, so
    // the stored plug-in would be lost.
    shutdownPluginCombo->setEditable(true);
    configureButton = new QPushButton(QStringLiteral("Configure"), page);
    // A push button in a QDialog is auto-default unless told otherwise, and the Enter key could
    // then press it in place of OK.
    configureButton->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(shutdownPluginCombo, 1);
    row->addWidget(configureButton);
    layout->addWidget(m_pluginLabel);
    layout->addLayout(row);
    layout->addStretch(1);
    connect(configureButton, &QPushButton::clicked, this, [this] {
        // Takes the text and not the index, so a typed name that is not in the list can be
        // configured too. The "none" entry has nothing to configure.
        const QString text = shutdownPluginCombo->currentText();
        if (text == m_rules.noneText() || !m_env.configurePlugin)
            return;
        // Out of the way while the plug-in's own dialog is open; back afterwards as it was left.
        hide();
        // The dialog is only hidden here, not finished, so the loop in run() keeps waiting.
        m_env.configurePlugin(text);
        show();
        activateWindow();
    });
    tabs->addTab(page, QStringLiteral("Shut down"));
}

void ProgramOptionsDialog::buildToolsPage()
{
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    m_toolsLabel = new QLabel(QStringLiteral("User defined tools"), page);
    toolList = new QListWidget(page);
    addToolButton = new QPushButton(QStringLiteral("Add"), page);
    deleteToolButton = new QPushButton(QStringLiteral("Delete"), page);
    addToolButton->setAutoDefault(false);
    deleteToolButton->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(addToolButton);
    buttons->addWidget(deleteToolButton);
    buttons->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(toolList, 1);
    row->addLayout(buttons);
    layout->addWidget(m_toolsLabel);
    layout->addLayout(row);
    connect(addToolButton, &QPushButton::clicked, this, [this] { addTool(QStringLiteral("Name|Command")); });
    // A click on an entry offers its text as the proposal for a new one. The answer is appended,
    // and the clicked entry stays as it is.
    connect(toolList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { addTool(item->text()); });
    // Deleting a QListWidgetItem also takes it out of its list. With no current item the pointer
    // is null and the delete does nothing.
    connect(deleteToolButton, &QPushButton::clicked, this, [this] { delete toolList->currentItem(); });
    tabs->addTab(page, QStringLiteral("Tools"));
}

// Can be called again after a language change: it replaces texts and leaves the entered values
// alone. When no language file is in use it returns before the first change, so the dialog is
// never left half translated by that check.
void ProgramOptionsDialog::retranslate()
{
    const Language& lang = m_services.lang;
    if (m_env.failSafe || lang.languageLoadFailed() || lang.currentLanguageFile().isEmpty())
        return;
    const QString missing = Language::Missing;
    setWindowTitle(lang.text(TextId::ProgramOptions, missing));
    static const TextId tabIds[] = {TextId::General, TextId::View,     TextId::Events,
                                    TextId::Network, TextId::ShutDown, TextId::Tools};
    static const char* const tabDefaults[] = {"General", "View", "Events", "Network", "Shut down", "Tools"};
    // Covers exactly the six fixed tabs, whose indexes do not depend on the environment. The
    // optional ones are handled separately below.
    for (int i = 0; i < 6; ++i)
        tabs->setTabText(i, lang.text(tabIds[i], QString::fromLatin1(tabDefaults[i])));
    if (m_sitesPage) {
        tabs->setTabText(tabs->indexOf(m_sitesPage), lang.text(TextId::SitesTab, QStringLiteral("Sites")));
        m_sitesPage->retranslate(lang);
    }
    if (m_webhooksPage) {
        tabs->setTabText(tabs->indexOf(m_webhooksPage),
                         lang.text(TextId::WebhooksPage, QStringLiteral("Webhooks")));
        m_webhooksPage->retranslate();
    }
    m_languageFrame->setTitle(lang.text(TextId::LanguageMenu, QStringLiteral("Language")));
    m_listviewFrame->setTitle(lang.text(TextId::ListViewFrame, QStringLiteral("Listview")));
    // m_sliderCaptions holds ping, ZUVO and refresh interval in this order, so the text ids at
    // offsets 0 to 2 from PingTimeoutCaption have to name them in the same order.
    for (int i = 0; i < 3; ++i)
        m_sliderCaptions[i]->setText(lang.text(textIdAt(TextId::PingTimeoutCaption, i), missing));
    // clear() loses the selection, and the first entry added afterwards becomes current. The index
    // is therefore kept and set again: a choice of 3 is 3 afterwards, under its translated name.
    // If nothing was selected, the middle level is taken.
    const int priority = threadPriorityCombo->currentIndex();
    threadPriorityCombo->clear();
    for (int level = 0; level < 5; ++level)
        threadPriorityCombo->addItem(lang.text(textIdAt(TextId::PriorityLowest, level), missing));
    threadPriorityCombo->setCurrentIndex(priority < 0 ? 2 : priority);
    cancelButton()->setText(lang.text(TextId::Cancel, missing));
    okButton()->setText(lang.text(TextId::Ok, missing));
    checkForUpdateBox->setText(lang.text(TextId::CheckForUpdateOnStart, missing));
    minimizeToTrayCheckBox->setText(lang.text(TextId::MinimizeToSystemTray, missing));
    setHeading(lang.text(TextId::OptionsTitle, QStringLiteral("Quorvel - Options")),
               lang.text(TextId::OptionsIntroduction, missing));
    disableInstanceCheckBox->setText(
        lang.text(TextId::DisableInstanceCheck, QStringLiteral("Disable double instance checking")));
    disableSplashCheckBox->setText(
        lang.text(TextId::DisableSplashScreen, QStringLiteral("Disable the splashscreen")));
    showTooltipsCheckBox->setText(lang.text(TextId::ShowTooltips, QStringLiteral("Show tooltips")));
    showOnlineStateCheckBox->setText(
        lang.text(TextId::ShowHostState, QStringLiteral("Show host state (online / offline / waking)")));
    showActiveTimerCheckBox->setText(
        lang.text(TextId::ShowActiveTimers, QStringLiteral("Show active timers")));
    showConnectionTypeCheckBox->setText(
        lang.text(TextId::ShowConnectionType, QStringLiteral("Show connection type")));
    notificationCheckBox->setText(lang.text(
        TextId::ShowStateNotification, QStringLiteral("Show notification if the state of a host changes")));
    eventCheckBox[0]->setText(
        lang.text(TextId::EventOnStateChange, QStringLiteral("When the state of a host changes")));
    eventCheckBox[1]->setText(lang.text(TextId::EventBeforeWake, QStringLiteral("Before waking a host")));
    eventCheckBox[2]->setText(lang.text(TextId::EventAfterWake, QStringLiteral("After waking a host")));
    m_networkFrame->setTitle(lang.text(TextId::WakeOnLanPackets, QStringLiteral("Wake-on-LAN packets")));
    m_bindLabel->setText(lang.text(TextId::IpAddressToUse, QStringLiteral("IP address to use")));
    m_portLabel->setText(lang.text(TextId::PortToUse, QStringLiteral("Port to use (UDP)")));
    extraDestinationsCheckBox->setText(
        lang.text(TextId::WakeExtraDestinations,
                  QStringLiteral("Also to 255.255.255.255 and the host's last address (ports 7 and 9)")));
    followByMacCheckBox->setText(lang.text(
        TextId::FollowHostsByMac, QStringLiteral("Follow hosts by their MAC address to a new IP address")));
    m_pluginLabel->setText(
        lang.text(TextId::ShutdownPluginLabel, QStringLiteral("Use the following plug-in for shutdown:")));
    configureButton->setText(lang.text(TextId::Configure, QStringLiteral("Configure")));
    m_toolsLabel->setText(lang.text(TextId::UserDefinedTools, QStringLiteral("User defined tools")));
    addToolButton->setText(lang.text(TextId::Add, QStringLiteral("Add")));
    deleteToolButton->setText(lang.text(TextId::Remove, QStringLiteral("Remove")));
    if (webAccessPage) {
        // A fixed index is enough here, because the web page is the first to be added after the
        // six fixed tabs.
        tabs->setTabText(WebAccessTab, lang.text(TextId::WebAccessTab, QStringLiteral("Web access")));
        webAccessPage->retranslate();
    }
}

// Collects the six fixed tabs only. Web access, sites and webhooks are left out because confirm()
// commits them through their own objects. Nothing is checked here.
ProgramOptionsForm ProgramOptionsDialog::form() const
{
    ProgramOptionsForm f;
    f.pingTimeout = pingTimeoutSlider->value();
    f.zuvoTimeout = zuvoTimeoutSlider->value();
    f.refreshInterval = refreshIntervalSlider->value();
    f.useMultiThreading = multiThreadingCheckBox->isChecked();
    f.threadPriorityIndex = threadPriorityCombo->currentIndex();
    f.checkForUpdate = checkForUpdateBox->isChecked();
    f.disableInstanceCheck = disableInstanceCheckBox->isChecked();
    // The current item alone is not enough: clearSelection() in setForm() removes the selection
    // but may leave an item current. Without a selected entry languageFile keeps the form's
    // default.
    if (const QListWidgetItem* item = languageList->currentItem(); item && item->isSelected())
        f.languageFile = item->text();
    f.disableSplashScreen = disableSplashCheckBox->isChecked();
    f.showTooltipsInListView = showTooltipsCheckBox->isChecked();
    f.showOnlineState = showOnlineStateCheckBox->isChecked();
    f.showActiveTimer = showActiveTimerCheckBox->isChecked();
    f.showConnectionType = showConnectionTypeCheckBox->isChecked();
    f.displayStateChangedNotification = notificationCheckBox->isChecked();
    f.minimizeToTray = minimizeToTrayCheckBox->isChecked();
    f.runEventOnStateChange = eventCheckBox[0]->isChecked();
    f.eventOnStateChange = eventEdit[0]->text();
    f.runEventBeforeWake = eventCheckBox[1]->isChecked();
    f.eventBeforeWake = eventEdit[1]->text();
    f.runEventAfterWake = eventCheckBox[2]->isChecked();
    f.eventAfterWake = eventEdit[2]->text();
    f.bindAddress = bindAddressEdit->text();
    f.portText = portEdit->text();
    f.wakeExtraDestinations = extraDestinationsCheckBox->isChecked();
    f.followHostsByMac = followByMacCheckBox->isChecked();
    // Tells the rules whether the shutdown page could be used at all, since the plug-in name is
    // passed on even when the page is disabled.
    f.shutdownPageEnabled = m_env.frameworkActive;
    f.shutdownPlugin = shutdownPluginCombo->currentText();
    for (int i = 0; i < toolList->count(); ++i)
        f.tools.append(toolList->item(i)->text());
    return f;
}

// Fills the fixed tabs from the form and has the web access and webhooks pages reload themselves.
// The sites page and the preview picture are not updated, so a caller that changes the icon
// options must call refreshPreview() afterwards.
void ProgramOptionsDialog::setForm(const ProgramOptionsForm& f)
{
    pingTimeoutSlider->setValue(f.pingTimeout);
    zuvoTimeoutSlider->setValue(f.zuvoTimeout);
    refreshIntervalSlider->setValue(f.refreshInterval);
    multiThreadingCheckBox->setChecked(f.useMultiThreading);
    threadPriorityCombo->setCurrentIndex(f.threadPriorityIndex);
    checkForUpdateBox->setChecked(f.checkForUpdate);
    disableInstanceCheckBox->setChecked(f.disableInstanceCheck);
    // Clears the old choice first, so that a language file missing from the list leaves nothing
    // selected instead of the previous entry.
    languageList->clearSelection();
    // MatchFixedString compares whole texts without regard to case, so a stored name that differs
    // only in upper and lower case is still found.
    const QList<QListWidgetItem*> matches = languageList->findItems(f.languageFile, Qt::MatchFixedString);
    if (!matches.isEmpty())
        languageList->setCurrentItem(matches.first());
    disableSplashCheckBox->setChecked(f.disableSplashScreen);
    showTooltipsCheckBox->setChecked(f.showTooltipsInListView);
    showOnlineStateCheckBox->setChecked(f.showOnlineState);
    showActiveTimerCheckBox->setChecked(f.showActiveTimer);
    showConnectionTypeCheckBox->setChecked(f.showConnectionType);
    notificationCheckBox->setChecked(f.displayStateChangedNotification);
    minimizeToTrayCheckBox->setChecked(f.minimizeToTray);
    eventCheckBox[0]->setChecked(f.runEventOnStateChange);
    eventEdit[0]->setText(f.eventOnStateChange);
    eventCheckBox[1]->setChecked(f.runEventBeforeWake);
    eventEdit[1]->setText(f.eventBeforeWake);
    eventCheckBox[2]->setChecked(f.runEventAfterWake);
    eventEdit[2]->setText(f.eventAfterWake);
    bindAddressEdit->setText(f.bindAddress);
    portEdit->setText(f.portText);
    extraDestinationsCheckBox->setChecked(f.wakeExtraDestinations);
    followByMacCheckBox->setChecked(f.followHostsByMac);
    shutdownPluginCombo->setCurrentText(f.shutdownPlugin);
    // addItems() appends, so without clearing a second call would show the tools twice.
    toolList->clear();
    toolList->addItems(f.tools);
    if (webAccessPage)
        webAccessPage->showStored();
    if (m_webhooksPage)
        m_webhooksPage->load();
}

// Blocks until the dialog is finished and returns its result code. It waits for finished() in a
// loop of its own because QDialog::exec() would return as soon as the dialog is hidden, and the
// Configure button hides it for a while. The connection ends with the local loop, so a later run
// starts afresh.
int ProgramOptionsDialog::run()
{
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    // Clears the result of an earlier run; only accept() in confirm() turns it into Accepted.
    setResult(Rejected);
    // Has to be set before show(), as a change of modality has no effect on a window that is
    // already visible.
    setWindowModality(Qt::ApplicationModal);
    show();
    loop.exec(QEventLoop::DialogExec);
    return result();
}

// Draws an invented host through the same HostPictures object, with the three icon boxes as they
// are ticked now and not as they are stored.
void ProgramOptionsDialog::refreshPreview()
{
    if (!m_env.pictures)
        return;
    HostRecord sample;
    sample.iconFile = QStringLiteral("workstation_on.ico");
    // An unticked box is expressed through the sample's data: the host counts as offline, has no
    // wake timer, or has the connection type -1.
    sample.state = showOnlineStateCheckBox->isChecked() ? StateOnline : StateOffline;
    sample.wakeOnAlarm = showActiveTimerCheckBox->isChecked();
    sample.connectionType = showConnectionTypeCheckBox->isChecked() ? ConnectionWLan : -1;
    const QPixmap picture = m_env.pictures->hostPicture(sample, true);
    // If no picture could be made, the label keeps the one it had.
    if (!picture.isNull())
        previewPicture->setPixmap(picture.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Asks for the command with the proposal filled in and appends the answer to the list. Without an
// answer, or with one that isToolEntry() turns down, the list stays unchanged and no message
// appears. The new entry reaches the settings only through form() on OK.
void ProgramOptionsDialog::addTool(const QString& proposal)
{
    const Language& lang = m_services.lang;
    const std::optional<QString> answer = m_services.prompts.askText(
        lang.text(TextId::Add, QStringLiteral("Add")),
        lang.text(TextId::ToolCommandQuestion,
                  QStringLiteral("Please enter the command for the user defined tool:")),
        proposal);
    if (answer && ProgramOptions::isToolEntry(*answer))
        toolList->addItem(*answer);
}

// The event is the row number on the events page, 0 to 2. Choosing a file fills the box but does
// not tick the check box beside it.
void ProgramOptionsDialog::chooseEventFile(int event)
{
    // Cancel in the file chooser is no error: the box keeps its text.
    const QString file = m_services.prompts.chooseOpenFile(
        QString(), QString(),
        {QStringLiteral("EXE/CMD/BAT (*.exe *.bat *.cmd)"), QStringLiteral("All files (*)")});
    if (!file.isEmpty())
        eventEdit[event]->setText(file);
}

// Each early return leaves the dialog open with everything that was entered; only the end of the
// method closes it.
void ProgramOptionsDialog::confirm()
{
    // The web fields and the sites are checked first, so that a refusal leaves every setting as it was.
    if (webAccessPage && !webAccessPage->check())
        return;
    // The form is read once, so what is committed further down is exactly what was checked here.
    SitesForm sites;
    if (m_sitesPage) {
        sites = m_sitesPage->form();
        const QStringList errors = SitesOptions::check(sites);
        if (!errors.isEmpty()) {
            // Brings the page with the errors to the front before the message, so the user sees
            // the fields it speaks of.
            tabs->setCurrentWidget(m_sitesPage);
            m_services.prompts.showMessage(UserPrompts::Icon::Warning, QStringLiteral("Quorvel"),
                                           errors.join(QLatin1Char('\n')));
            return;
        }
    }
    if (m_webhooksPage && !m_webhooksPage->commit())
        return;
    if (!m_rules.commit(form()))
        return;
    if (m_sitesPage) {
        QString error;
        // A failure here only warns. The rules have already committed the fixed tabs at this
        // point, so the method carries on and closes the dialog.
        if (!m_env.sites->commit(sites, &error))
            m_services.prompts.showMessage(UserPrompts::Icon::Warning, QStringLiteral("Quorvel"),
                                           QStringLiteral("The broker password could not be stored: ") +
                                               error);
        m_sitesPage->setForm(m_env.sites->formOfSettings());
    }
    // Its check() has passed at the top, before anything was committed.
    if (webAccessPage)
        webAccessPage->commit();
    accept();
}

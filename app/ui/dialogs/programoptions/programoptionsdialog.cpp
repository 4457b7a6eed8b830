#include "ui/dialogs/programoptions/programoptionsdialog.h"

#include "core/logwriter.h"
#include "core/records.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "lang/language.h"
#include "ui/dialogs/common/hostpictures.h"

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
enum Page
{
    GeneralPage,
    ViewPage,
    EventsPage,
    NetworkPage,
    ShutdownPage,
    ToolsPage,
};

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
    setTabOrder(tabs, okButton());
    setTabOrder(okButton(), cancelButton());

    connect(okButton(), &QPushButton::clicked, this, &ProgramOptionsDialog::cmdOk_Click);
    connect(tabs, &QTabWidget::currentChanged, this, [this](int page) {
        const Language& lang = m_services.lang;
        if (m_env.failSafe || lang.LanguageLoadFailed() || lang.CurrentLanguageFile().isEmpty())
            return;
        static const qint16 ids[] = {68, 263, 264, 278, 289, 291};
        if (page >= 0 && page < 6)
            introductionLabel()->setText(lang.fGetText(ids[page], Language::Missing));
    });

    cboThreadPriority->addItems({QStringLiteral("-2"), QStringLiteral("-1"), QStringLiteral("0"),
                                 QStringLiteral("1"), QStringLiteral("2")});
    lstLanguage->addItems(m_env.languageFiles);
    if (m_env.failSafe) {
        // Nothing is loaded: the built-in initial values, untranslated.
        setForm(m_rules.initialForm());
        cboThreadPriority->setCurrentIndex(2);
    } else {
        Translate();
        setForm(m_rules.formOfSettings());
    }
    // Filling the list selects its first entry; the stored plug-in is shown again afterwards.
    const QString storedPlugin = cboShutdownPlugin->currentText();
    cboShutdownPlugin->insertItem(0, m_rules.noneText());
    if (m_env.frameworkActive)
        cboShutdownPlugin->addItems(m_env.shutdownPlugins);
    cboShutdownPlugin->setCurrentText(storedPlugin.isEmpty() ? m_rules.noneText() : storedPlugin);
    tabs->widget(ShutdownPage)->setEnabled(m_env.frameworkActive);
    refreshPreview();
    tabs->setCurrentIndex(GeneralPage);
    centre();
}

void ProgramOptionsDialog::buildGeneralPage()
{
    auto* page = new QWidget(tabs);
    auto* grid = new QGridLayout(page);
    sldPingTimeout = slider(page, ProgramOptions::PingTimeoutRange);
    sldZuvoTimeout = slider(page, ProgramOptions::ZuvoTimeoutRange);
    sldRefreshIntervall = slider(page, ProgramOptions::RefreshIntervalRange);
    lblPingTimeout = new QLabel(page);
    lblZuvoTimeout = new QLabel(page);
    lblRefreshIntervall = new QLabel(page);
    static const char* const captions[] = {
        "Ping Timeout (ms):", "ZUVO Timeout (s):", "Refresh Interval (s):"};
    QSlider* sliders[] = {sldPingTimeout, sldZuvoTimeout, sldRefreshIntervall};
    QLabel* values[] = {lblPingTimeout, lblZuvoTimeout, lblRefreshIntervall};
    const char* const units[] = {" ms", " s", " s"};
    for (int i = 0; i < 3; ++i) {
        m_sliderCaptions[i] = new QLabel(QString::fromLatin1(captions[i]), page);
        values[i]->setMinimumWidth(values[i]->fontMetrics().horizontalAdvance(QStringLiteral("2000 ms")) + 8);
        values[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(m_sliderCaptions[i], i, 0);
        grid->addWidget(sliders[i], i, 1);
        grid->addWidget(values[i], i, 2);
        connect(sliders[i], &QSlider::valueChanged, values[i],
                [label = values[i], unit = units[i]](int value) {
                    label->setText(QString::number(value) + QString::fromLatin1(unit));
                });
    }
    grid->setColumnStretch(1, 1);
    chkMultithreading = new QCheckBox(QStringLiteral("Multithreading:"), page);
    cboThreadPriority = new QComboBox(page);
    auto* threadRow = new QHBoxLayout;
    threadRow->addWidget(chkMultithreading);
    threadRow->addSpacing(6);
    threadRow->addWidget(cboThreadPriority);
    threadRow->addStretch(1);
    grid->addLayout(threadRow, 3, 0, 1, 3);
    chkCheckForUpdate = new QCheckBox(QStringLiteral("Check for update on Start"), page);
    chkDisableInstanceCheck = new QCheckBox(QStringLiteral("Disable Double Instance Check"), page);
    grid->addWidget(chkCheckForUpdate, 4, 0, 1, 3);
    grid->addWidget(chkDisableInstanceCheck, 5, 0, 1, 3);
    grid->setRowStretch(6, 1);
    tabs->addTab(page, QStringLiteral("General"));
}

void ProgramOptionsDialog::buildViewPage()
{
    auto* page = new QWidget(tabs);
    auto* row = new QHBoxLayout(page);
    m_languageFrame = new QGroupBox(QStringLiteral("Language"), page);
    lstLanguage = new QListWidget(m_languageFrame);
    lstLanguage->setMinimumWidth(150);
    auto* languageLayout = new QVBoxLayout(m_languageFrame);
    languageLayout->addWidget(lstLanguage);
    row->addWidget(m_languageFrame);

    m_listviewFrame = new QGroupBox(QStringLiteral("Listview"), page);
    auto* boxes = new QVBoxLayout(m_listviewFrame);
    chkDisableSplash = new QCheckBox(QStringLiteral("Disable the splashscreen"), m_listviewFrame);
    chkShowTooltips = new QCheckBox(QStringLiteral("Show tooltips"), m_listviewFrame);
    chkShowOnlineState = new QCheckBox(QStringLiteral("Show state icons"), m_listviewFrame);
    chkShowActiveTimer = new QCheckBox(QStringLiteral("Show timer Icons"), m_listviewFrame);
    chkShowConnectionType = new QCheckBox(QStringLiteral("Show connection icons"), m_listviewFrame);
    chkNotification =
        new QCheckBox(QStringLiteral("Display a notification if a host's state changes"), m_listviewFrame);
    chkMinimizeToTray = new QCheckBox(QStringLiteral("Minimize to Systemtray"), m_listviewFrame);
    picPreview = new QLabel(m_listviewFrame);
    picPreview->setFixedSize(52, 52);
    picPreview->setAlignment(Qt::AlignCenter);
    picPreview->setFrameShape(QFrame::StyledPanel);
    for (QCheckBox* box : {chkDisableSplash, chkShowTooltips})
        boxes->addWidget(box);
    auto* iconBoxes = new QVBoxLayout;
    for (QCheckBox* box : {chkShowOnlineState, chkShowActiveTimer, chkShowConnectionType}) {
        iconBoxes->addWidget(box);
        connect(box, &QCheckBox::clicked, this, &ProgramOptionsDialog::refreshPreview);
    }
    auto* iconRow = new QHBoxLayout;
    iconRow->addLayout(iconBoxes, 1);
    iconRow->addWidget(picPreview, 0, Qt::AlignTop);
    boxes->addLayout(iconRow);
    boxes->addWidget(chkNotification);
    boxes->addWidget(chkMinimizeToTray);
    boxes->addStretch(1);
    row->addWidget(m_listviewFrame, 1);
    tabs->addTab(page, QStringLiteral("View"));
}

void ProgramOptionsDialog::buildEventsPage()
{
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    static const char* const captions[] = {"State changes:", "Before wake:", "After wake:"};
    for (int i = 0; i < 3; ++i) {
        chkEvent[i] = new QCheckBox(QString::fromLatin1(captions[i]), page);
        txtEvent[i] = new QLineEdit(page);
        cmdChooseEvent[i] = new QToolButton(page);
        cmdChooseEvent[i]->setText(QStringLiteral("..."));
        auto* row = new QHBoxLayout;
        row->addWidget(txtEvent[i], 1);
        row->addWidget(cmdChooseEvent[i]);
        layout->addWidget(chkEvent[i]);
        layout->addLayout(row);
        layout->addSpacing(6);
        connect(cmdChooseEvent[i], &QToolButton::clicked, this, [this, i] { chooseEventFile(i); });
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
    txtBindAddress = new QLineEdit(m_networkFrame);
    txtBindAddress->setPlaceholderText(QStringLiteral("0.0.0.0"));
    txtPort = new QLineEdit(m_networkFrame);
    txtPort->setMaximumWidth(90);
    m_bindLabel = new QLabel(QStringLiteral("IP address to use"), m_networkFrame);
    m_portLabel = new QLabel(QStringLiteral("Port to use (UDP)"), m_networkFrame);
    form->addRow(m_bindLabel, txtBindAddress);
    form->addRow(m_portLabel, txtPort);
    layout->addWidget(m_networkFrame);
    layout->addStretch(1);
    tabs->addTab(page, QStringLiteral("Network"));
}

void ProgramOptionsDialog::buildShutdownPage()
{
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    m_pluginLabel = new QLabel(QStringLiteral("Use the following PlugIn for shut-down:"), page);
    cboShutdownPlugin = new QComboBox(page);
    cboShutdownPlugin->setEditable(true);
    cmdConfigure = new QPushButton(QStringLiteral("Configure"), page);
    cmdConfigure->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(cboShutdownPlugin, 1);
    row->addWidget(cmdConfigure);
    layout->addWidget(m_pluginLabel);
    layout->addLayout(row);
    layout->addStretch(1);
    connect(cmdConfigure, &QPushButton::clicked, this, [this] {
        const QString text = cboShutdownPlugin->currentText();
        if (text == m_rules.noneText() || !m_env.configurePlugin)
            return;
        // Out of the way while the plug-in's own dialog is open; back afterwards as it was left.
        hide();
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
    lstTools = new QListWidget(page);
    cmdAddTool = new QPushButton(QStringLiteral("Add"), page);
    cmdDeleteTool = new QPushButton(QStringLiteral("Delete"), page);
    cmdAddTool->setAutoDefault(false);
    cmdDeleteTool->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdAddTool);
    buttons->addWidget(cmdDeleteTool);
    buttons->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(lstTools, 1);
    row->addLayout(buttons);
    layout->addWidget(m_toolsLabel);
    layout->addLayout(row);
    connect(cmdAddTool, &QPushButton::clicked, this, [this] { addTool(QStringLiteral("Name|Command")); });
    connect(lstTools, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { addTool(item->text()); });
    connect(cmdDeleteTool, &QPushButton::clicked, this, [this] { delete lstTools->currentItem(); });
    tabs->addTab(page, QStringLiteral("Tools"));
}

void ProgramOptionsDialog::Translate()
{
    const Language& lang = m_services.lang;
    if (m_env.failSafe || lang.LanguageLoadFailed() || lang.CurrentLanguageFile().isEmpty())
        return;
    const QString missing = Language::Missing;
    setWindowTitle(lang.fGetText(67, missing));
    static const qint16 tabIds[] = {69, 24, 249, 285, 273, 293};
    static const char* const tabDefaults[] = {"General", "View", "Events", "Network", "Shut down", "Tools"};
    for (int i = 0; i < 6; ++i)
        tabs->setTabText(i, lang.fGetText(tabIds[i], QString::fromLatin1(tabDefaults[i])));
    m_languageFrame->setTitle(lang.fGetText(140, QStringLiteral("Language")));
    m_listviewFrame->setTitle(lang.fGetText(248, QStringLiteral("Listview")));
    for (int i = 0; i < 3; ++i)
        m_sliderCaptions[i]->setText(lang.fGetText(static_cast<qint16>(71 + i), missing));
    const int priority = cboThreadPriority->currentIndex();
    cboThreadPriority->clear();
    for (qint16 id = 74; id <= 78; ++id)
        cboThreadPriority->addItem(lang.fGetText(id, missing));
    cboThreadPriority->setCurrentIndex(priority < 0 ? 2 : priority);
    cancelButton()->setText(lang.fGetText(1, missing));
    okButton()->setText(lang.fGetText(0, missing));
    chkCheckForUpdate->setText(lang.fGetText(155, missing));
    chkMinimizeToTray->setText(lang.fGetText(91, missing));
    setHeading(lang.fGetText(177, QStringLiteral("Quorvel - Options")), lang.fGetText(68, missing));
    chkDisableInstanceCheck->setText(lang.fGetText(225, QStringLiteral("Disable double instance checking")));
    chkDisableSplash->setText(lang.fGetText(226, QStringLiteral("Disable the splashscreen")));
    chkShowTooltips->setText(lang.fGetText(266, QStringLiteral("Show tooltips")));
    chkShowOnlineState->setText(
        lang.fGetText(251, QStringLiteral("Show host state (online / offline / waking)")));
    chkShowActiveTimer->setText(lang.fGetText(252, QStringLiteral("Show active timers")));
    chkShowConnectionType->setText(lang.fGetText(253, QStringLiteral("Show connection type")));
    chkNotification->setText(
        lang.fGetText(259, QStringLiteral("Show notification if the state of a host changes")));
    chkEvent[0]->setText(lang.fGetText(260, QStringLiteral("When the state of a host changes")));
    chkEvent[1]->setText(lang.fGetText(261, QStringLiteral("Before waking a host")));
    chkEvent[2]->setText(lang.fGetText(262, QStringLiteral("After waking a host")));
    m_networkFrame->setTitle(lang.fGetText(288, QStringLiteral("Wake-on-LAN packets")));
    m_bindLabel->setText(lang.fGetText(286, QStringLiteral("IP address to use")));
    m_portLabel->setText(lang.fGetText(287, QStringLiteral("Port to use (UDP)")));
    m_pluginLabel->setText(lang.fGetText(284, QStringLiteral("Use the following plug-in for shutdown:")));
    cmdConfigure->setText(lang.fGetText(279, QStringLiteral("Configure")));
    m_toolsLabel->setText(lang.fGetText(292, QStringLiteral("User defined tools")));
    cmdAddTool->setText(lang.fGetText(206, QStringLiteral("Add")));
    cmdDeleteTool->setText(lang.fGetText(207, QStringLiteral("Remove")));
}

ProgramOptionsForm ProgramOptionsDialog::form() const
{
    ProgramOptionsForm f;
    f.pingTimeout = sldPingTimeout->value();
    f.zuvoTimeout = sldZuvoTimeout->value();
    f.refreshInterval = sldRefreshIntervall->value();
    f.UseMutiThreading = chkMultithreading->isChecked();
    f.threadPriorityIndex = cboThreadPriority->currentIndex();
    f.CheckForUpdate = chkCheckForUpdate->isChecked();
    f.DisableInstanceCheck = chkDisableInstanceCheck->isChecked();
    if (const QListWidgetItem* item = lstLanguage->currentItem(); item && item->isSelected())
        f.languageFile = item->text();
    f.DisableSplashscreen = chkDisableSplash->isChecked();
    f.ShowTooltipsInListview = chkShowTooltips->isChecked();
    f.ShowOnlineState = chkShowOnlineState->isChecked();
    f.ShowActiveTimer = chkShowActiveTimer->isChecked();
    f.ShowConnectionType = chkShowConnectionType->isChecked();
    f.DisplayStateChangedNotification = chkNotification->isChecked();
    f.MinimizeToTray = chkMinimizeToTray->isChecked();
    f.bEvtStateChange = chkEvent[0]->isChecked();
    f.EvtStateChange = txtEvent[0]->text();
    f.bEvtBeforeWake = chkEvent[1]->isChecked();
    f.EvtBeforeWake = txtEvent[1]->text();
    f.bEvtAfterWake = chkEvent[2]->isChecked();
    f.EvtAfterWake = txtEvent[2]->text();
    f.bindAddress = txtBindAddress->text();
    f.portText = txtPort->text();
    f.shutdownPageEnabled = m_env.frameworkActive;
    f.shutdownPlugin = cboShutdownPlugin->currentText();
    for (int i = 0; i < lstTools->count(); ++i)
        f.tools.append(lstTools->item(i)->text());
    return f;
}

void ProgramOptionsDialog::setForm(const ProgramOptionsForm& f)
{
    sldPingTimeout->setValue(f.pingTimeout);
    sldZuvoTimeout->setValue(f.zuvoTimeout);
    sldRefreshIntervall->setValue(f.refreshInterval);
    chkMultithreading->setChecked(f.UseMutiThreading);
    cboThreadPriority->setCurrentIndex(f.threadPriorityIndex);
    chkCheckForUpdate->setChecked(f.CheckForUpdate);
    chkDisableInstanceCheck->setChecked(f.DisableInstanceCheck);
    lstLanguage->clearSelection();
    const QList<QListWidgetItem*> matches = lstLanguage->findItems(f.languageFile, Qt::MatchFixedString);
    if (!matches.isEmpty())
        lstLanguage->setCurrentItem(matches.first());
    chkDisableSplash->setChecked(f.DisableSplashscreen);
    chkShowTooltips->setChecked(f.ShowTooltipsInListview);
    chkShowOnlineState->setChecked(f.ShowOnlineState);
    chkShowActiveTimer->setChecked(f.ShowActiveTimer);
    chkShowConnectionType->setChecked(f.ShowConnectionType);
    chkNotification->setChecked(f.DisplayStateChangedNotification);
    chkMinimizeToTray->setChecked(f.MinimizeToTray);
    chkEvent[0]->setChecked(f.bEvtStateChange);
    txtEvent[0]->setText(f.EvtStateChange);
    chkEvent[1]->setChecked(f.bEvtBeforeWake);
    txtEvent[1]->setText(f.EvtBeforeWake);
    chkEvent[2]->setChecked(f.bEvtAfterWake);
    txtEvent[2]->setText(f.EvtAfterWake);
    txtBindAddress->setText(f.bindAddress);
    txtPort->setText(f.portText);
    cboShutdownPlugin->setCurrentText(f.shutdownPlugin);
    lstTools->clear();
    lstTools->addItems(f.tools);
}

int ProgramOptionsDialog::run()
{
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    setResult(Rejected);
    setWindowModality(Qt::ApplicationModal);
    show();
    loop.exec(QEventLoop::DialogExec);
    return result();
}

void ProgramOptionsDialog::refreshPreview()
{
    if (!m_env.pictures)
        return;
    HostRecord sample;
    sample.IconFile = QStringLiteral("workstation_on.ico");
    sample.State = chkShowOnlineState->isChecked() ? StateOnline : StateOffline;
    sample.WakeOnAlarm = chkShowActiveTimer->isChecked();
    sample.ConnectionType = chkShowConnectionType->isChecked() ? ConnectionWLan : -1;
    const QPixmap picture = m_env.pictures->hostPicture(sample, true);
    if (!picture.isNull())
        picPreview->setPixmap(picture.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void ProgramOptionsDialog::addTool(const QString& proposal)
{
    const Language& lang = m_services.lang;
    const std::optional<QString> answer = m_services.prompts.askText(
        lang.fGetText(206, QStringLiteral("Add")),
        lang.fGetText(294, QStringLiteral("Please enter the command for the user defined tool:")), proposal);
    if (answer && ProgramOptions::isToolEntry(*answer))
        lstTools->addItem(*answer);
}

void ProgramOptionsDialog::chooseEventFile(int event)
{
    // Cancel in the file chooser is no error: the box keeps its text.
    const QString file = m_services.prompts.chooseOpenFile(
        QString(), QString(),
        {QStringLiteral("EXE/CMD/BAT (*.exe *.bat *.cmd)"), QStringLiteral("All files (*)")});
    if (!file.isEmpty())
        txtEvent[event]->setText(file);
}

void ProgramOptionsDialog::cmdOk_Click()
{
    if (m_rules.commit(form()))
        accept();
}

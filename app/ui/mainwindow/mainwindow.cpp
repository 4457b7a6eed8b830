#include "ui/mainwindow/mainwindow.h"

#include "core/errorreport.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "lang/language.h"
#include "settings/appsettings.h"
#include "ui/grouplist/grouplistwidget.h"
#include "ui/hostlist/hostlistcontroller.h"
#include "ui/hostlist/hostlistview.h"
#include "ui/hostlist/hostsearchbar.h"
#include "ui/icons/hostimagelist.h"
#include "ui/icons/iconfolders.h"
#include "ui/mainwindow/mainwindowlists.h"
#include "ui/mainwindow/mainwindowwakeview.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// The group list's width when the window opens (2700 twips).
constexpr int GroupListWidth = 180;
// Height in pixels of the log list; the splitter above it takes the remaining room.
constexpr int LogListHeight = 130;
} // namespace

MainWindow::MainWindow(const MainWindowParts& parts, QWidget* parent)
    : QMainWindow(parent), m_services(parts.services), m_settings(parts.settings), m_images(parts.images),
      m_splitter(new QSplitter(Qt::Horizontal)), m_groupList(new GroupListWidget(parts.images)),
      m_hostView(new HostListView), m_searchBar(new HostSearchBar), m_logView(new QListView),
      m_showLogAction(new QAction(QStringLiteral("Show log"), this))
{
    setWindowTitle(QStringLiteral("Quorvel"));
    m_hostList = new HostListController(parts.services, parts.inventory, parts.settings, parts.images,
                                        *m_hostView, this);
    m_lists = std::make_unique<MainWindowLists>(parts.services, parts.inventory, *m_hostList, *m_groupList);
    m_wakeView = std::make_unique<MainWindowWakeView>(*this, *m_hostList);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);
    // The search bar sits over the host list only, so the group list keeps its full height.
    auto* hostSide = new QWidget;
    auto* hostLayout = new QVBoxLayout(hostSide);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->setSpacing(4);
    hostLayout->addWidget(m_searchBar);
    hostLayout->addWidget(m_hostView, 1);
    m_splitter->addWidget(m_groupList);
    m_splitter->addWidget(hostSide);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setSizes({GroupListWidth, 800});
    m_groupList->setMinimumWidth(100);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(m_logView);
    m_logView->setFixedHeight(LogListHeight);
    setCentralWidget(central);

    LogWriter& log = m_services.log;
    m_logView->setModel(log.view());
    m_logView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_logView->setVisible(false);
    // The newest line is selected so the view scrolls to it.
    connect(log.view(), &QAbstractItemModel::rowsInserted, m_logView,
            [this](const QModelIndex&, int, int last) {
                const QModelIndex index = m_logView->model()->index(last, 0);
                m_logView->setCurrentIndex(index);
                m_logView->scrollTo(index);
            });
    connect(m_logView, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            m_services.prompts.showMessage(UserPrompts::Icon::Information, QStringLiteral("Quorvel"),
                                           index.data().toString());
    });

    connect(m_groupList, &GroupListWidget::groupSelectionChanged, m_hostList,
            &HostListController::refreshHostList);
    connect(m_searchBar, &HostSearchBar::searchChanged, this,
            [this] { m_hostList->setSearch(m_searchBar->search()); });
    connect(m_groupList, &GroupListWidget::contextMenuRequested, this, &MainWindow::groupMenuRequested);
    connect(m_hostList, &HostListController::statusLineChanged, this,
            [this](const QString& line) { setStatusPanelText(1, line); });
    connect(m_hostList, &HostListController::wakeRequested, this, &MainWindow::wakeRequested);
    connect(m_hostList, &HostListController::openPropertiesRequested, this,
            &MainWindow::openPropertiesRequested);
    connect(m_hostList, &HostListController::editMenuRequested, this, &MainWindow::editMenuRequested);
    connect(m_hostList, &HostListController::listTypeChanged, this, &MainWindow::saveSettings);
    m_hostList->setHooks({[this] { return m_groupList->filter(); }, {}, {}, {}});

    m_showLogAction->setCheckable(true);
    connect(m_showLogAction, &QAction::triggered, this, &MainWindow::toggleLog);
    buildViewMenu();
    for (QLabel*& panel : m_statusPanels) {
        panel = new QLabel(this);
        // Host names are shown as typed, never as markup.
        panel->setTextFormat(Qt::PlainText);
        statusBar()->addWidget(panel, 1);
    }
    applyGroupView();
    resize(900, 560);
}

// Defined here because the header only forward-declares the two adapter types, and unique_ptr
// needs the complete types to delete them.
MainWindow::~MainWindow() = default;

// The window owns the adapter, so the reference is valid only as long as the window lives.
ListSeam& MainWindow::listSeam()
{
    return *m_lists;
}

WakeView& MainWindow::wakeView()
{
    return *m_wakeView;
}

void MainWindow::buildViewMenu()
{
    m_viewMenu = menuBar()->addMenu(QStringLiteral("View"));
    m_showGroupsAction = m_viewMenu->addAction(QStringLiteral("View &Groups"));
    m_showGroupsAction->setCheckable(true);
    connect(m_showGroupsAction, &QAction::triggered, this, [this] {
        m_services.log.debug(QStringLiteral("frmWake::mnuEditShowGroups_Click()"));
        m_settings.useGroupView = !m_settings.useGroupView;
        applyGroupView();
    });
    m_oneIconAction = m_viewMenu->addAction(QStringLiteral("Display one icon per host"));
    m_oneIconAction->setCheckable(true);
    connect(m_oneIconAction, &QAction::triggered, m_hostList, &HostListController::toggleOneIconPerHost);
    m_viewMenu->addSeparator();
    m_arrangeAction = m_viewMenu->addAction(QStringLiteral("&Arrange icons"));
    connect(m_arrangeAction, &QAction::triggered, m_hostList, &HostListController::arrangeIcons);
    m_autoArrangeAction = m_viewMenu->addAction(QStringLiteral("A&uto arrange Icons"));
    m_autoArrangeAction->setCheckable(true);
    connect(m_autoArrangeAction, &QAction::triggered, m_hostList, &HostListController::toggleAutoArrange);
    QMenu* modes = m_viewMenu->addMenu(QStringLiteral("&View"));
    m_viewModesMenu = modes;
    auto* group = new QActionGroup(this);
    const QStringList names{QStringLiteral("&Large Icons"), QStringLiteral("&Small Icons"),
                            QStringLiteral("Li&st"), QStringLiteral("Details")};
    for (int mode = 0; mode < names.size(); ++mode) {
        QAction* action = modes->addAction(names.at(mode));
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, mode] {
            try {
                m_hostList->setListType(mode);
            } catch (...) {
                m_services.log.error(QStringLiteral("mnuEditViewItem_Click() - Exiting with error ") +
                                     QString::number(describeError(std::current_exception()).number));
            }
        });
        m_viewModeActions.append(action);
    }
    m_viewMenu->addSeparator();
    m_viewMenu->addAction(m_showLogAction);
    m_viewMenu->addSeparator();
    // Ctrl+F, the usual key of finding, goes to the search box; the Find dialog has Ctrl+Shift+F.
    m_searchAction = m_viewMenu->addAction(QStringLiteral("&Search hosts"));
    m_searchAction->setObjectName(QStringLiteral("mnuViewSearch"));
    m_searchAction->setShortcut(QKeySequence::Find);
    connect(m_searchAction, &QAction::triggered, m_searchBar, &HostSearchBar::focusSearch);
    // The check marks follow the settings each time the menu opens.
    connect(m_viewMenu, &QMenu::aboutToShow, this, [this] {
        m_showGroupsAction->setChecked(m_settings.useGroupView);
        m_oneIconAction->setChecked(m_settings.oneIconPerHost);
        m_autoArrangeAction->setChecked(m_settings.autoArrangeIcons);
        const int mode = std::clamp<int>(m_settings.listType, 0, 3);
        m_viewModeActions.at(mode)->setChecked(true);
    });
}

void MainWindow::applyGroupView()
{
    m_groupList->setVisible(m_settings.useGroupView);
}

void MainWindow::loadHostIcons()
{
    const QString folder = findListIconsDir();
    // Without all eight overlays no host icon is loaded; the built-in pictures stand in.
    if (!folder.isEmpty() && m_images.loadOverlays(folder))
        m_images.loadIcons(folder);
}

// Calling an empty std::function throws, so without a saver this does nothing.
void MainWindow::saveSettings()
{
    if (m_saveSettings)
        m_saveSettings();
}

void MainWindow::setStatusPanelText(int panel, const QString& text)
{
    // Panel 2 is array index 1; any other number, not just 1, lands on index 0, so the index
    // cannot leave the array.
    QLabel* label = m_statusPanels[panel == 2 ? 1 : 0];
    if (label->text() != text)
        label->setText(text);
}

QString MainWindow::statusPanelText(int panel) const
{
    return m_statusPanels[panel == 2 ? 1 : 0]->text();
}

// When the handler returns true, ignoring the event leaves the window as it is; this method does
// not hide it. Without a handler the window closes.
void MainWindow::closeEvent(QCloseEvent* event)
{
    m_services.log.debug(QStringLiteral("frmWake::Form_Unload()"));
    if (m_closeHandler && m_closeHandler())
        event->ignore();
    else
        event->accept();
}

void MainWindow::retranslate()
{
    const Language& lang = m_services.lang;
    m_services.log.debug(QStringLiteral("frmWake::Translate()"));
    if (!lang.languageLoadFailed()) {
        setWindowTitle(
            m_hostsFileCaption.isEmpty()
                ? lang.text(TextId::MainWindowTitle, QStringLiteral("Quorvel (https://quorvel.example.org)"))
                : m_hostsFileCaption);
        m_showLogAction->setText(lang.text(TextId::ShowLog, QStringLiteral("Show log")));
        m_hostList->setColumnCaptions({lang.text(TextId::NameColumn, QStringLiteral("Name")),
                                       lang.text(TextId::IpAddressColumn, QStringLiteral("IP Adress")),
                                       lang.text(TextId::MacAddressColumn, QStringLiteral("MAC Adress")),
                                       lang.text(TextId::State, QStringLiteral("State")),
                                       lang.text(TextId::Connection, QStringLiteral("Connection")),
                                       lang.text(TextId::Comment, QStringLiteral("Comment"))});
        m_viewMenu->setTitle(lang.text(TextId::View, QStringLiteral("View")));
        m_searchBar->setTexts({lang.text(TextId::WebPageAllStates, QStringLiteral("All states")),
                               lang.text(TextId::Online, false, false, true, QStringLiteral("Online")),
                               lang.text(TextId::Offline, false, false, true, QStringLiteral("Offline")),
                               lang.text(TextId::Starting, false, false, true, QStringLiteral("Starting"))},
                              lang.text(TextId::HostSearchHint,
                                        QStringLiteral("Search name, address, MAC or comment (Ctrl+F)")));
        m_searchAction->setText(lang.text(TextId::SearchHostsMenu, QStringLiteral("&Search hosts")));
        m_showGroupsAction->setText(lang.text(TextId::ShowGroups, QStringLiteral("Show Groups")));
        m_oneIconAction->setText(
            lang.text(TextId::ShowOnlyOneIconPerHost, QStringLiteral("Show only one icon per host")));
        m_arrangeAction->setText(lang.text(TextId::ArrangeIcons, QStringLiteral("Arrange icons")));
        m_autoArrangeAction->setText(
            lang.text(TextId::AutoArrangeIcons, QStringLiteral("Auto arrange icons")));
        m_viewModesMenu->setTitle(lang.text(TextId::ViewModes, QStringLiteral("View")));
        for (qsizetype mode = 0; mode < m_viewModeActions.size(); ++mode)
            m_viewModeActions.at(mode)->setText(
                lang.text(textIdAt(TextId::LargeIcons, int(mode)), Language::Missing));
    }
    m_services.log.debug(QStringLiteral("frmWake::Translate() - Finished"));
}

// Stores the caption as well as showing it, because retranslate() would otherwise replace it with
// the general title.
void MainWindow::setHostsFileCaption(const QString& caption)
{
    m_hostsFileCaption = caption;
    setWindowTitle(caption);
}

void MainWindow::toggleLog()
{
    m_services.log.debug(QStringLiteral("frmWake::mnuEditLog_Click()"));
    try {
        // The action has flipped its own check mark; the view follows it and the mark is saved.
        m_logView->setVisible(m_showLogAction->isChecked());
        // Runs after the view has changed, so if the saver throws, the log list already matches
        // the check mark and only the error is logged.
        saveSettings();
    } catch (...) {
        m_services.log.error(QStringLiteral("mnuEditLog_Click() - Exiting with error ") +
                             QString::number(describeError(std::current_exception()).number));
    }
}

// setChecked() does not emit triggered, so toggleLog() is not run and applying a stored value does
// not save the settings again.
void MainWindow::applyShowLog(bool visible)
{
    m_showLogAction->setChecked(visible);
    m_logView->setVisible(visible);
}

bool MainWindow::logViewVisible() const
{
    // Asks for the list's own hidden flag, because isVisible() would also be false while the whole
    // window is hidden or not yet shown.
    return !m_logView->isHidden();
}

bool MainWindow::showLogChecked() const
{
    return m_showLogAction->isChecked();
}

// Only checks the value and starts no timer here: 0 is accepted, -1 is refused.
bool MainWindow::applyRefreshTime(qint32 milliseconds)
{
    return milliseconds >= 0;
}

// Stored states are 1 for minimized and 2 for maximized; any other number gives a normal window.
void MainWindow::applyWindowState(qint16 state)
{
    setWindowState(state == 2 ? Qt::WindowMaximized : state == 1 ? Qt::WindowMinimized : Qt::WindowNoState);
}

qint16 MainWindow::windowState() const
{
    // The base class is named because this class has a method of the same name, and an unqualified
    // call would recurse without end.
    const Qt::WindowStates state = QMainWindow::windowState();
    // A window can be minimized and maximized at once; testing minimized first makes that case 1.
    if (state & Qt::WindowMinimized)
        return 1;
    if (state & Qt::WindowMaximized)
        return 2;
    return 0;
}

// By the ratio that makes 2700 twips 180 pixels, 13500 by 8400 twips become 900 by 560 pixels.
void MainWindow::applyWindowSize(double widthTwips, double heightTwips)
{
    resize(qRound(widthTwips / TwipsPerPixel), qRound(heightTwips / TwipsPerPixel));
}

void MainWindow::applyWindowPosition(double leftTwips, double topTwips)
{
    // Saved from normalGeometry(), which leaves out the frame; move() would place the frame there
    // and the window would creep down and right by the frame on every start.
    setGeometry(QRect(QPoint(qRound(leftTwips / TwipsPerPixel), qRound(topTwips / TwipsPerPixel)), size()));
}

QRectF MainWindow::windowGeometry() const
{
    // For a maximized window the normal geometry is the size it returns to, which is the one worth
    // saving. When Qt has none to give, the current geometry is used.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    return {normal.x() * TwipsPerPixel, normal.y() * TwipsPerPixel, normal.width() * TwipsPerPixel,
            normal.height() * TwipsPerPixel};
}

QSizeF MainWindow::screenSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a size of 1024 by 768 pixels is assumed, so callers do not get an
    // empty size.
    const QSize size = screen ? screen->size() : QSize(1024, 768);
    return {size.width() * TwipsPerPixel, size.height() * TwipsPerPixel};
}

void MainWindow::applyColumnWidths(const std::array<double, 6>& widths)
{
    QList<int> pixels;
    for (const double twips : widths)
        pixels.append(qRound(twips / TwipsPerPixel));
    m_hostView->setColumnWidths(pixels);
    // The built-in widths are too narrow for whole names and addresses in today's fonts: columns the
    // user has not sized follow their contents.
    const AppSettings defaults = AppSettings::defaults();
    QList<int> unsized;
    for (int column = 0; column < 3; ++column)
        if (widths[size_t(column)] == defaults.header[size_t(column)])
            unsized.append(column);
    m_hostView->fitColumnsToContents(unsized);
}

std::array<double, 6> MainWindow::columnWidths() const
{
    std::array<double, 6> widths{};
    const QList<int> pixels = m_hostView->columnWidths();
    // Stops at the shorter of the two lists: with four columns the last two widths stay 0, and
    // columns beyond the sixth are left out.
    for (size_t i = 0; i < widths.size() && i < size_t(pixels.size()); ++i)
        widths[i] = pixels.at(qsizetype(i)) * TwipsPerPixel;
    return widths;
}

/*
 * Shows the log as the central list, with a small menu, a status bar and the window's stored
 * layout. The apply methods take saved values, and the getters return them in the same form: twips
 * for geometry, and 0, 1 or 2 for a normal, minimized or maximized window. Closing and saving go
 * through m_closeHandler and m_saveSettings, and the window also works while these are unset.
 */
#include "ui/mainwindow.h"

#include "core/errorreport.h"
#include "core/logwriter.h"
#include "core/userprompts.h"
#include "lang/language.h"
#include "shell/appcontext.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>

MainWindow::MainWindow(AppContext& app, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_logView(new QListView(this)),
      m_showLogAction(new QAction(QStringLiteral("Show log"), this)),
      m_exitAction(new QAction(QStringLiteral("&Exit"), this))
{
    setWindowTitle(QStringLiteral("Quorvel"));
    m_logView->setModel(app.log.view());
    m_logView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setCentralWidget(m_logView);
    // The newest line is selected so the view scrolls to it.
    connect(app.log.view(), &QAbstractItemModel::rowsInserted, m_logView,
            [this](const QModelIndex&, int, int last) {
                const QModelIndex index = m_logView->model()->index(last, 0);
                m_logView->setCurrentIndex(index);
                m_logView->scrollTo(index);
            });
    connect(m_logView, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            m_app.prompts().showMessage(UserPrompts::Icon::Information, QStringLiteral("Quorvel"),
                                        index.data().toString());
    });
    m_showLogAction->setCheckable(true);
    // triggered is emitted for user actions but not by setChecked, so applyShowLog can restore the
    // mark without saving the settings again.
    connect(m_showLogAction, &QAction::triggered, this, &MainWindow::mnuEditLog_Click);
    m_fileMenu = menuBar()->addMenu(QStringLiteral("File"));
    m_fileMenu->addAction(m_exitAction);
    connect(m_exitAction, &QAction::triggered, this, &MainWindow::exitRequested);
    m_editMenu = menuBar()->addMenu(QStringLiteral("Edit"));
    m_editMenu->addAction(m_showLogAction);
    // The loop variable is a reference to the pointer, so the new labels end up in m_statusPanels.
    // Equal stretch factors share the width evenly.
    for (QLabel*& panel : m_statusPanels) {
        panel = new QLabel(this);
        statusBar()->addWidget(panel, 1);
    }
}

void MainWindow::setStatusPanelText(int panel, const QString& text)
{
    // Panel 2 is the second label; any other number selects the first.
    QLabel* label = m_statusPanels[panel == 2 ? 1 : 0];
    if (label->text() != text)
        label->setText(text);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    m_app.log.debug(QStringLiteral("frmWake::Form_Unload()"));
    // A handler that returns true keeps the window open. Without a handler the close is accepted.
    if (m_closeHandler && m_closeHandler())
        event->ignore();
    else
        event->accept();
}

void MainWindow::Translate()
{
    const Language& lang = m_app.language;
    m_app.log.debug(QStringLiteral("frmWake::Translate()"));
    // When the language failed to load, the texts set earlier stay in place.
    if (!lang.LanguageLoadFailed()) {
        setWindowTitle(lang.fGetText(110, QStringLiteral("Quorvel (https://quorvel.example.org)")));
        m_showLogAction->setText(lang.fGetText(130, QStringLiteral("Show log")));
        m_fileMenu->setTitle(lang.fGetText(119, QStringLiteral("File")));
        m_exitAction->setText(lang.fGetText(122, QStringLiteral("Exit")));
        m_editMenu->setTitle(lang.fGetText(123, QStringLiteral("Edit")));
    }
    m_app.log.debug(QStringLiteral("frmWake::Translate() - Finished"));
}

void MainWindow::mnuEditLog_Click()
{
    m_app.log.debug(QStringLiteral("frmWake::mnuEditLog_Click()"));
    // Exceptions must not travel through Qt's event loop, so a failed save ends here as a log
    // entry. The view has already switched by then and stays that way.
    try {
        // The action has flipped its own check mark; the view follows it and the mark is saved.
        m_logView->setVisible(m_showLogAction->isChecked());
        if (m_saveSettings)
            m_saveSettings();
    } catch (...) {
        m_app.log.error(QStringLiteral("mnuEditLog_Click() - Exiting with error ") +
                        QString::number(describeError(std::current_exception()).number));
    }
}

void MainWindow::applyShowLog(bool visible)
{
    m_showLogAction->setChecked(visible);
    m_logView->setVisible(visible);
}

bool MainWindow::logViewVisible() const
{
    // isVisible would also be false while the main window itself is not shown; isHidden reports
    // just the list's own setting.
    return !m_logView->isHidden();
}

bool MainWindow::showLogChecked() const
{
    return m_showLogAction->isChecked();
}

bool MainWindow::applyRefreshTime(qint32 milliseconds)
{
    return milliseconds >= 0;
}

void MainWindow::applyWindowState(qint16 state)
{
    // Any value other than 1 or 2 gives a normal window.
    setWindowState(state == 2 ? Qt::WindowMaximized : state == 1 ? Qt::WindowMinimized : Qt::WindowNoState);
}

qint16 MainWindow::windowState() const
{
    // The qualified call is needed because this class's own windowState hides the one from
    // QWidget.
    const Qt::WindowStates state = QMainWindow::windowState();
    // A maximized window that is then minimized carries both flags, so the order of the tests
    // makes it report 1.
    if (state & Qt::WindowMinimized)
        return 1;
    if (state & Qt::WindowMaximized)
        return 2;
    return 0;
}

void MainWindow::applyWindowSize(double widthTwips, double heightTwips)
{
    resize(qRound(widthTwips / TwipsPerPixel), qRound(heightTwips / TwipsPerPixel));
}

// Only the position changes, because size() passes the current size back in.
void MainWindow::applyWindowPosition(double leftTwips, double topTwips)
{
    // Saved from normalGeometry(), which leaves out the frame; move() would place the frame there
    // and the window would creep down and right by the frame on every start.
    setGeometry(QRect(QPoint(qRound(leftTwips / TwipsPerPixel), qRound(topTwips / TwipsPerPixel)), size()));
}

QRectF MainWindow::windowGeometry() const
{
    // For a maximized window this is the size it returns to, so the maximized extent is not saved
    // as the normal one. geometry() stands in while no valid normal geometry exists.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    return {normal.x() * TwipsPerPixel, normal.y() * TwipsPerPixel, normal.width() * TwipsPerPixel,
            normal.height() * TwipsPerPixel};
}

QSizeF MainWindow::screenSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The fixed size keeps the result usable when no screen is connected. It is the whole screen,
    // including space taken by task bars.
    const QSize size = screen ? screen->size() : QSize(1024, 768);
    return {size.width() * TwipsPerPixel, size.height() * TwipsPerPixel};
}

void MainWindow::applyColumnWidths(const std::array<double, 6>& widths)
{
    // The widths are held as given, and columnWidths returns them unchanged.
    m_columnWidths = widths;
}

std::array<double, 6> MainWindow::columnWidths() const
{
    return m_columnWidths;
}

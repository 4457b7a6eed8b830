/*
 * Connects the tray seam to the main window: it builds the tray menu, brings the window back on
 * request and passes on the wish to exit as a signal. The menu entry and the double click both
 * lead to showWindow(), with errors caught and reported on the way. Balloons go out only after
 * start-up and only while the icon is visible. The window is held by a QPointer, so it may be
 * destroyed earlier than this object.
 */
#include "ui/tray/trayicon.h"

#include "core/errorreport.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "lang/language.h"
#include "ui/artwork/artwork.h"
#include "ui/tray/trayseam.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

// The menu is created before the actions because they take it as their parent. It has no parent
// widget of its own, so the destructor deletes it, and the actions go with it.
TrayIcon::TrayIcon(Services& services, TraySeam& tray, QWidget& window, std::function<bool()> startupComplete,
                   QObject* parent)
    : QObject(parent), m_services(services), m_tray(tray), m_window(&window),
      m_startupComplete(std::move(startupComplete)), m_menu(new QMenu), m_title(new QAction(m_menu)),
      m_show(new QAction(QStringLiteral("Show ZUVO Tool"), m_menu)),
      m_exit(new QAction(QStringLiteral("Exit ZUVO Tool"), m_menu))
{
    m_menu->setObjectName(QStringLiteral("mnuPop1"));
    m_title->setObjectName(QStringLiteral("mnuPopTitle"));
    m_title->setText(QStringLiteral("Quorvel"));
    m_title->setEnabled(false);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_show->setObjectName(QStringLiteral("mnuPop1Show"));
    m_exit->setObjectName(QStringLiteral("mnuPop1Exit"));
    m_menu->addAction(m_title);
    m_menu->setDefaultAction(m_title);
    m_menu->addSeparator();
    m_menu->addAction(m_show);
    m_menu->addAction(m_exit);
    connect(m_show, &QAction::triggered, this, &TrayIcon::showFromTray);
    connect(m_exit, &QAction::triggered, this, [this] {
        m_services.log.debug(QStringLiteral("frmWake::mnuPop1Exit_Click()"));
        emit exitRequested();
    });
    connect(&m_tray, &TraySeam::doubleClicked, this, [this] {
        m_services.log.debug(QStringLiteral("frmWake::m_TrayIcon_TrayMouseEvent()"));
        try {
            showWindow();
        } catch (...) {
            showErrorReport(m_services, QStringLiteral("frmWake.m_TrayIcon.TrayMouseEvent()@0"),
                            std::current_exception());
        }
    });
    m_tray.setMenu(m_menu);
}

TrayIcon::~TrayIcon()
{
    // The tray is only referenced and may live on, so it must let go of the menu before the menu
    // is deleted.
    m_tray.setMenu(nullptr);
    delete m_menu;
}

void TrayIcon::setTitle(const QString& versionText)
{
    m_title->setText(versionText);
}

// The title entry is not touched here; its text comes from setTitle().
void TrayIcon::retranslate()
{
    const Language& lang = m_services.lang;
    if (lang.languageLoadFailed())
        return;
    m_show->setText(lang.text(TextId::ShowWindow, QStringLiteral("Show")));
    m_exit->setText(lang.text(TextId::ExitTray, QStringLiteral("Exit")));
}

bool TrayIcon::available() const
{
    return m_tray.isAvailable();
}

void TrayIcon::showTrayIcon(bool visible)
{
    m_services.log.debug(QStringLiteral("frmWake::fShowTrayIcon() bVisible = ") +
                         (visible ? QStringLiteral("True") : QStringLiteral("False")));
    if (!visible) {
        m_tray.hide();
        return;
    }
    // The program's own icon stands in when the window is gone or has no icon set.
    const QIcon icon = m_window && !m_window->windowIcon().isNull() ? m_window->windowIcon() : programIcon();
    m_tray.show(icon, m_window ? m_window->windowTitle() : QStringLiteral("Quorvel"));
}

qint16 TrayIcon::showTooltip(const QString& caption, const QString& text, int iconKind, int seconds, bool)
{
    m_services.log.debug(QStringLiteral("frmWake::fShowTooltip() sCaption = ") + caption +
                         QStringLiteral("; sText = ") + text);
    // An unset callback counts as start-up not finished, so no balloon is shown.
    if (!m_startupComplete || !m_startupComplete())
        return -1;
    // Only information balloons are asked for; another kind would need its own picture.
    Q_UNUSED(iconKind);
    if (!m_tray.isAvailable() || !m_tray.isVisible()) {
        m_services.log.debug(QStringLiteral("frmWake::fShowTooltip() - no tray icon to show it at"));
        return -1;
    }
    // The seam takes milliseconds: 5 seconds are passed as 5000.
    m_tray.showBalloon(caption, text, seconds * 1000);
    return 0;
}

void TrayIcon::showFromTray()
{
    m_services.log.debug(QStringLiteral("frmWake::mnuPop1Show_Click()"));
    // Exceptions are caught here because they must not travel from a slot into Qt's event loop.
    try {
        showWindow();
    } catch (...) {
        showErrorReport(m_services, QStringLiteral("mnuPop1Show.Click()@0"), std::current_exception());
    }
}

void TrayIcon::showWindow()
{
    if (!m_window)
        return;
    // show() would leave a minimized window minimized, so that case needs showNormal().
    if (m_window->isMinimized())
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

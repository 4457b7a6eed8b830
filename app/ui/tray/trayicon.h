#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QWidget;
class TraySeam;
struct Services;

// The main window's tray icon (m_TrayIcon) with its menu (mnuPop1): the
// bold, disabled title with the version, "Show ZUVO Tool" and "Exit wakeOnLan
// Tool"; a double click shows the window; balloons for state changes once
// start-up has finished.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    // `startupComplete` tells whether start-up has finished (no balloons before).
    TrayIcon(Services& services, TraySeam& tray, QWidget& window, std::function<bool()> startupComplete,
             QObject* parent = nullptr);
    ~TrayIcon() override;

    // The title entry's caption, e.g. "Quorvel v. 1.0.0".
    void setTitle(const QString& versionText);
    // The menu's captions from the loaded language file (kept as built when none was loaded).
    void retranslate();
    // Where the desktop has no notification area the window must never be hidden in it.
    bool available() const;
    void showTrayIcon(bool visible);
    // A balloon at the tray icon; icon kind 1 is information. 0 when shown, -1 when not.
    qint16 showTooltip(const QString& caption, const QString& text, int iconKind, int seconds,
                       bool useSystemStandard);

    QMenu* menu() const { return m_menu; }
    QAction* titleAction() const { return m_title; }

signals:
    // "Exit ZUVO Tool": the exit timer ends the program.
    void exitRequested();

private:
    void showFromTray();
    void showWindow();

    Services& m_services;
    TraySeam& m_tray;
    QPointer<QWidget> m_window;
    std::function<bool()> m_startupComplete;
    QMenu* m_menu;
    QAction* m_title;
    QAction* m_show;
    QAction* m_exit;
};

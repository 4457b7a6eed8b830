#pragma once

#include "core/records.h"

#include <QObject>
#include <QString>

struct AppSettings;
struct HostInventory;
struct Services;

// The display pass (frmWake's refreshStatus) and the report of state changes
// (modMain's hostStatusChanged). It writes StatusText, TooltipText,
// NeedsRedraw and PreviousState on the user-interface thread and tells the
// window through signals what to redraw; a window without a list item for a
// host simply ignores that host's signals.
class StatusDisplay : public QObject
{
    Q_OBJECT
public:
    // Icon number of the information icon of a notification balloon.
    static constexpr int InformationIcon = 1;
    static constexpr int NotificationMs = 5000;

    StatusDisplay(Services& services, HostInventory& inventory, const AppSettings& settings,
                  QObject* parent = nullptr);

    // One display pass over every host, from the upper bound down to 0.
    // `noNotification` suppresses the change reports (used after loading a file).
    void refreshStatus(bool noNotification);
    // Logs the change of host `hostIndex`; once start-up has completed, also runs
    // the state-change command and asks for a notification.
    void hostStatusChanged(qint32 hostIndex);

    // Until start-up has completed, changes are only logged.
    void setStartupComplete(bool complete) { m_startupComplete = complete; }
    bool startupComplete() const { return m_startupComplete; }

signals:
    // The host's state or redraw flag changed: recompute its icon and set it when it differs.
    void hostIconChanged(qint32 hostIndex);
    // The text for the host's state column (sub-item 3); set it when it differs.
    void hostStateTextChanged(qint32 hostIndex, const QString& stateText);
    // A display pass went through every host; an open properties dialog refreshes its host.
    void statusRefreshed();
    // The status-bar line (panel 1) of SelectedHost; set it when the panel's text differs.
    void selectedHostStatusChanged(const QString& line);
    // A host's state changed (after start-up); its record still holds the previous state.
    void hostStateChangeReported(const HostRecord& host);
    // A state change to show as a balloon at the tray icon.
    void notificationRequested(const QString& caption, const QString& text, int icon, int displayMs);

private:
    void refreshHost(qint32 index, bool noNotification);

    Services& m_services;
    HostInventory& m_inventory;
    const AppSettings& m_settings;
    bool m_startupComplete = false;
};

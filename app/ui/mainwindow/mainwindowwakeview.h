#pragma once

#include "wake/wakeview.h"

class HostListController;
class MainWindow;

// The window's side of WakeView: status-bar texts, the selection, and the
// icon of a host that was just woken.
class MainWindowWakeView : public WakeView
{
public:
    MainWindowWakeView(MainWindow& window, HostListController& hosts) : m_window(window), m_hosts(hosts) {}

    void showStatusText(const QString& text) override;
    QList<qint32> selectedHostIndexes() const override;
    void showHostState(qint32 hostIndex) override;

private:
    MainWindow& m_window;
    HostListController& m_hosts;
};

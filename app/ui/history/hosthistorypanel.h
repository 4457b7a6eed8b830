#pragma once

#include <QWidget>

class HistoryStore;
class HistoryTimeline;
class QComboBox;
class QLabel;
struct Services;

// What the host properties show of a host's history: the timeline of the last 24 hours, 7 days or
// 30 days with the uptime, and the recent wakes with who asked and whether the host came up.
class HostHistoryPanel : public QWidget
{
    Q_OBJECT
public:
    HostHistoryPanel(Services& services, const HistoryStore& store, QWidget* parent = nullptr);

    void showHost(const QString& host);

private:
    void refresh();

    Services& m_services;
    const HistoryStore& m_store;
    QString m_host;
    QComboBox* m_range;
    HistoryTimeline* m_timeline;
    QLabel* m_uptime;
    QLabel* m_wakes;
};

#pragma once

#include "history/historyrecords.h"

#include <QWidget>

// A host's states over a time window as coloured bands, oldest left; time nobody knew the state
// of stays in the background colour.
class HistoryTimeline : public QWidget
{
    Q_OBJECT
public:
    explicit HistoryTimeline(QWidget* parent = nullptr);

    void setIntervals(const QList<StateInterval>& intervals, qint64 since, qint64 until, qint64 now);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The band colour of a state.
    static QColor stateColor(const QString& state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<StateInterval> m_intervals;
    qint64 m_since = 0;
    qint64 m_until = 1;
    qint64 m_now = 0;
};

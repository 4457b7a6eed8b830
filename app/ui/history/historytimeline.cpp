#include "ui/history/historytimeline.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

HistoryTimeline::HistoryTimeline(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HistoryTimeline::setIntervals(const QList<StateInterval>& intervals, qint64 since, qint64 until,
                                   qint64 now)
{
    m_intervals = intervals;
    m_since = since;
    m_until = std::max(until, since + 1);
    m_now = now;
    update();
}

QSize HistoryTimeline::sizeHint() const
{
    return {360, fontMetrics().height() + 4};
}

QSize HistoryTimeline::minimumSizeHint() const
{
    return {120, fontMetrics().height() + 4};
}

QColor HistoryTimeline::stateColor(const QString& state)
{
    // The page's colours, so both pictures read alike.
    if (state == u"online")
        return QColor(0x1f, 0x9d, 0x55);
    if (state == u"offline")
        return QColor(0x8a, 0x96, 0xa3);
    if (state == u"starting")
        return QColor(0xd9, 0x8a, 0x00);
    if (state == u"shutting-down")
        return QColor(0xc2, 0x41, 0x0c);
    return {};
}

void HistoryTimeline::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(area, 3, 3);
    painter.setClipPath(outline);
    painter.fillRect(area, palette().color(QPalette::Midlight));
    const double span = double(m_until - m_since);
    for (const StateInterval& interval : std::as_const(m_intervals)) {
        const QColor color = stateColor(interval.state);
        const qint64 from = std::max(interval.from, m_since);
        const qint64 to = std::min(interval.to.value_or(m_now), m_until);
        if (!color.isValid() || to <= from)
            continue;
        const double left = area.left() + area.width() * double(from - m_since) / span;
        const double width = std::max(1.0, area.width() * double(to - from) / span);
        painter.fillRect(QRectF(left, area.top(), width, area.height()), color);
    }
    painter.setClipping(false);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawPath(outline);
}

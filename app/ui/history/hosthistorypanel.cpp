#include "ui/history/hosthistorypanel.h"

#include "core/services.h"
#include "history/historystore.h"
#include "lang/language.h"
#include "ui/history/historytimeline.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr qint64 Day = 24LL * 3600 * 1000;
constexpr int RecentWakes = 5;
} // namespace

HostHistoryPanel::HostHistoryPanel(Services& services, const HistoryStore& store, QWidget* parent)
    : QWidget(parent), m_services(services), m_store(store), m_range(new QComboBox(this)),
      m_timeline(new HistoryTimeline(this)), m_uptime(new QLabel(this)), m_wakes(new QLabel(this))
{
    const Language& lang = services.lang;
    m_range->addItem(lang.text(TextId::HistoryLast24Hours, QStringLiteral("Last 24 hours")), Day);
    m_range->addItem(lang.text(TextId::HistoryLast7Days, QStringLiteral("Last 7 days")), 7 * Day);
    m_range->addItem(lang.text(TextId::HistoryLast30Days, QStringLiteral("Last 30 days")), 30 * Day);
    m_range->setObjectName(QStringLiteral("historyRange"));
    m_timeline->setObjectName(QStringLiteral("historyTimeline"));
    m_uptime->setObjectName(QStringLiteral("historyUptime"));
    m_wakes->setObjectName(QStringLiteral("historyWakes"));
    m_wakes->setTextFormat(Qt::PlainText);
    m_wakes->setWordWrap(true);
    auto* top = new QHBoxLayout;
    top->addWidget(m_range);
    top->addWidget(m_timeline, 1);
    top->addWidget(m_uptime);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(m_wakes);
    connect(m_range, &QComboBox::currentIndexChanged, this, &HostHistoryPanel::refresh);
}

void HostHistoryPanel::showHost(const QString& host)
{
    m_host = host;
    refresh();
}

void HostHistoryPanel::refresh()
{
    const Language& lang = m_services.lang;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 since = now - m_range->currentData().toLongLong();
    // The wakes of the last 30 days whatever the range; with WAL the read never waits for the writer.
    const HostHistory history = m_store.read(m_host, now - 30 * Day, now + 1).value(0);
    m_timeline->setIntervals(history.intervals, since, now, now);
    const std::optional<double> ratio = uptimeRatio(history.intervals, since, now, now);
    if (ratio) {
        // Whole numbers without a decimal, and never "100" for a host that was down a moment.
        const double percent = *ratio * 100;
        const bool whole =
            std::abs(percent - std::round(percent)) < 0.05 && (percent < 99.5 || *ratio == 1.0);
        m_uptime->setText(
            lang.text(TextId::HistoryUptime, QStringLiteral("%1 % up"))
                .arg(QLocale().toString(whole ? std::round(percent) : std::floor(percent * 10) / 10, 'f',
                                        whole ? 0 : 1)));
    } else {
        m_uptime->setText(lang.text(TextId::HistoryNoData, QStringLiteral("No history yet")));
    }
    QStringList lines;
    int shown = 0;
    for (auto it = history.actions.crbegin(); it != history.actions.crend() && shown < RecentWakes; ++it) {
        if (it->kind != HostAction::Kind::Wake)
            continue;
        ++shown;
        lines.append(QLocale().toString(QDateTime::fromMSecsSinceEpoch(it->at), QLocale::ShortFormat) +
                     QStringLiteral(" · ") + it->by + QStringLiteral(" · ") +
                     (it->succeeded
                          ? lang.text(TextId::HistoryCameUp, QStringLiteral("came up"))
                          : lang.text(TextId::HistoryDidNotComeUp, QStringLiteral("did not come up"))));
    }
    m_wakes->setText(lines.isEmpty()
                         ? QString()
                         : lang.text(TextId::HistoryRecentWakes, QStringLiteral("Recent wakes:")) +
                               QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
    m_wakes->setVisible(!lines.isEmpty());
}

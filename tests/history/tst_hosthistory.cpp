#include "history/historycsv.h"
#include "history/historystore.h"
#include "support/testservices.h"
#include "ui/history/historyexport.h"
#include "ui/history/historytimeline.h"
#include "ui/history/hosthistorypanel.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr qint64 OneHour = 3600 * 1000;

// A history of two hosts: pc1 offline for the first half of the last 24 hours, online since,
// woken twice; pc2 with one wake.
struct HistoryFixture
{
    QTemporaryDir dir;
    HistoryStore store;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    HistoryFixture()
    {
        store.open(dir.filePath(QStringLiteral("history.sqlite")), {}, nullptr);
        store.recordState(QStringLiteral("pc1"), QStringLiteral("offline"), now - 24 * OneHour);
        store.recordAction(QStringLiteral("pc1"), HostAction::Kind::Wake, QStringLiteral("timer"),
                           now - 20 * OneHour);
        store.recordAction(QStringLiteral("pc1"), HostAction::Kind::Wake, QStringLiteral("token:ci"),
                           now - 12 * OneHour - 60'000);
        store.recordState(QStringLiteral("pc1"), QStringLiteral("online"), now - 12 * OneHour);
        store.recordAction(QStringLiteral("pc2"), HostAction::Kind::Wake, QStringLiteral("user"), now - OneHour);
        store.flush();
    }
};
} // namespace

class TestHostHistory : public QObject
{
    Q_OBJECT

private slots:
    void panelShowsTimelineUptimeAndWakes();
    void exportWritesTheChosenHistory();
};

// The timeline puts the older (offline) half left and the online half right; the uptime counts
// only the time whose state is known, whatever the range; the newest wake comes first, with who
// asked and whether the host came up.
void TestHostHistory::panelShowsTimelineUptimeAndWakes()
{
    HistoryFixture f;
    TestServices t;
    HostHistoryPanel panel(t.services, f.store);
    panel.resize(600, 120);
    panel.showHost(QStringLiteral("pc1"));
    auto* uptime = panel.findChild<QLabel*>(QStringLiteral("historyUptime"));
    auto* wakes = panel.findChild<QLabel*>(QStringLiteral("historyWakes"));
    auto* timeline = panel.findChild<HistoryTimeline*>(QStringLiteral("historyTimeline"));
    QVERIFY(uptime && wakes && timeline);
    QCOMPARE(uptime->text(), QStringLiteral("50 % up"));
    const QStringList lines = wakes->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[1].endsWith(u" · token:ci · came up"), qPrintable(lines[1]));
    QVERIFY2(lines[2].endsWith(u" · timer · did not come up"), qPrintable(lines[2]));

    timeline->resize(400, 20);
    const QImage picture = timeline->grab().toImage();
    QCOMPARE(picture.pixelColor(100, 10), HistoryTimeline::stateColor(QStringLiteral("offline")));
    QCOMPARE(picture.pixelColor(300, 10), HistoryTimeline::stateColor(QStringLiteral("online")));

    panel.findChild<QComboBox*>(QStringLiteral("historyRange"))->setCurrentIndex(2);
    QCOMPARE(uptime->text(), QStringLiteral("50 % up"));
    panel.showHost(QStringLiteral("nobody"));
    QCOMPARE(uptime->text(), QStringLiteral("No history yet"));
    QVERIFY(wakes->isHidden());
}

void TestHostHistory::exportWritesTheChosenHistory()
{
    HistoryFixture f;
    TestServices t;
    const QString one = f.dir.filePath(QStringLiteral("one.csv"));
    const QString all = f.dir.filePath(QStringLiteral("all.csv"));
    t.prompts.saveFiles = {one, all};
    QVERIFY(exportHistory(t.services, f.store, QStringLiteral("pc1")));
    QVERIFY(exportHistory(t.services, f.store, QString()));
    const auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 1;
    QCOMPARE(bytes(one), historyCsv(f.store.read(QStringLiteral("pc1"), 0, later)));
    QCOMPARE(bytes(all), historyCsv(f.store.read(QString(), 0, later)));
    QVERIFY(bytes(all).contains("\r\npc2,wake,"));

    // Cancelled: nothing written, nothing said; a folder that does not exist: said, not written.
    QVERIFY(!exportHistory(t.services, f.store, QString()));
    t.prompts.saveFiles = {f.dir.filePath(QStringLiteral("missing/history.csv"))};
    QVERIFY(!exportHistory(t.services, f.store, QString()));
    QCOMPARE(t.prompts.messages.size(), 1);
    QCOMPARE(t.prompts.messages[0].icon, UserPrompts::Icon::Critical);
    QVERIFY(!QFile::exists(f.dir.filePath(QStringLiteral("missing/history.csv"))));
    QCOMPARE(proposedExportName(QStringLiteral("../pc 1")).section(QLatin1Char('/'), -1),
             QStringLiteral("history-_pc_1.csv"));
}

QTEST_MAIN(TestHostHistory)
#include "tst_hosthistory.moc"

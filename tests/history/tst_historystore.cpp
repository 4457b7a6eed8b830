#include "history/historycsv.h"
#include "history/historystore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 Hour = 3600 * 1000;
const qint64 Base = QDateTime::currentMSecsSinceEpoch() - 48 * Hour;

// The child of killedWriterLeavesAnIntactFile: writes as fast as it can, one flush per 50 records,
// and says on standard output how many are committed.
int writeHard(const QString& path)
{
    HistoryStore store;
    QString error;
    if (!store.open(path, {}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    for (qint64 i = 0;; ++i) {
        store.recordState(QStringLiteral("pc%1").arg(i % 100),
                          (i / 100) % 2 ? QStringLiteral("online") : QStringLiteral("offline"), Base + i);
        store.recordAction(QStringLiteral("pc%1").arg(i % 100), HostAction::Kind::Wake,
                           QStringLiteral("timer"), Base + i);
        if (i % 50 == 49) {
            store.flush();
            std::printf("%lld\n", static_cast<long long>(i + 1));
            std::fflush(stdout);
        }
    }
}

QString sqlValue(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    QString value;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

QStringList statesOf(const HostHistory& history)
{
    QStringList states;
    for (const StateInterval& interval : history.intervals)
        states.append(interval.state);
    return states;
}
} // namespace

class TestHistoryStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString file(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

private slots:
    void intervalsAndWakesSurviveAReopen();
    void killedWriterLeavesAnIntactFile();
    void oldRecordsGoAfterTheRetention();
    void uptimeRatio_data();
    void uptimeRatio();
    void csvQuotesAndDefusesFields();
};

// Up, down, up gives three intervals in order, the last one running; a repeated state adds
// nothing; the wake says who asked and that the host came up; all of it there after a reopen,
// where the running interval has ended at the close.
void TestHistoryStore::intervalsAndWakesSurviveAReopen()
{
    const QString path = file("a/b/history.sqlite");
    {
        HistoryStore store;
        QString error;
        QVERIFY2(store.open(path, {}, &error), qPrintable(error));
        store.recordState(QStringLiteral("pc1"), QStringLiteral("online"), Base);
        store.recordState(QStringLiteral("pc1"), QStringLiteral("online"), Base + Hour / 2);
        store.recordState(QStringLiteral("pc1"), QStringLiteral("offline"), Base + Hour);
        store.recordAction(QStringLiteral("pc1"), HostAction::Kind::Wake, QStringLiteral("token:ci"),
                           Base + 2 * Hour);
        store.recordState(QStringLiteral("pc1"), QStringLiteral("online"), Base + 2 * Hour + 60'000);
        store.recordAction(QStringLiteral("pc2"), HostAction::Kind::Wake, QStringLiteral("user"),
                           Base + 3 * Hour);
        store.flush();
        const QList<HostHistory> read = store.read(QStringLiteral("pc1"), 0, Base + 10 * Hour, &error);
        QCOMPARE(read.size(), 1);
        QCOMPARE(statesOf(read[0]), (QStringList{u"online"_s, u"offline"_s, u"online"_s}));
        QCOMPARE(read[0].intervals[0].to, std::optional<qint64>(Base + Hour));
        QVERIFY(!read[0].intervals[2].to);
        QCOMPARE(read[0].actions.size(), 1);
        QCOMPARE(read[0].actions[0].by, QStringLiteral("token:ci"));
        QVERIFY(read[0].actions[0].succeeded);
        QCOMPARE(store.lastOnline().value(QStringLiteral("pc1")), Base + Hour);
    }
    HistoryStore store;
    QString error;
    QVERIFY2(store.open(path, {}, &error), qPrintable(error));
    const QList<HostHistory> all =
        store.read(QString(), 0, QDateTime::currentMSecsSinceEpoch() + Hour, &error);
    QCOMPARE(all.size(), 2);
    QCOMPARE(statesOf(all[0]), (QStringList{u"online"_s, u"offline"_s, u"online"_s}));
    QVERIFY(all[0].intervals[2].to.has_value());
    QCOMPARE(all[1].host, QStringLiteral("pc2"));
    QVERIFY(!all[1].actions.value(0).succeeded);
    // A window after the first interval leaves it out.
    QCOMPARE(statesOf(store.read(QStringLiteral("pc1"), Base + Hour, Base + 10 * Hour).value(0)),
             (QStringList{u"offline"_s, u"online"_s}));
}

// SIGKILL while another process writes as fast as it can: the file passes the integrity check,
// holds at least what the writer had seen committed, and the intervals the killed run left
// running end when it is opened again.
void TestHistoryStore::killedWriterLeavesAnIntactFile()
{
    const QString path = file("killed.sqlite");
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZUVO_HISTORY_WRITE_HARD"), path);
    writer.setProcessEnvironment(environment);
    writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("tst_historystore")});
    QVERIFY(writer.waitForStarted());
    qint64 committed = 0;
    QByteArray output;
    while (committed < 3000 && writer.state() == QProcess::Running) {
        writer.waitForReadyRead(1000);
        output += writer.readAllStandardOutput();
        const QList<QByteArray> lines = output.trimmed().split('\n');
        if (output.endsWith('\n') && !lines.isEmpty())
            committed = lines.last().toLongLong();
    }
    QCOMPARE(writer.state(), QProcess::Running);
    ::kill(pid_t(writer.processId()), SIGKILL);
    QVERIFY(writer.waitForFinished());
    output += writer.readAllStandardOutput();
    committed = output.trimmed().split('\n').last().toLongLong();

    QCOMPARE(sqlValue(path, "PRAGMA integrity_check"), QStringLiteral("ok"));
    QVERIFY(sqlValue(path, "SELECT count(*) FROM intervals").toLongLong() >= committed);
    QVERIFY(sqlValue(path, "SELECT count(*) FROM actions").toLongLong() >= committed);
    QCOMPARE(sqlValue(path, "SELECT count(*) FROM intervals WHERE to_ms IS NULL"), QStringLiteral("100"));
    HistoryStore store;
    QString error;
    QVERIFY2(store.open(path, {}, &error), qPrintable(error));
    store.close();
    QCOMPARE(sqlValue(path, "SELECT count(*) FROM intervals WHERE to_ms IS NULL"), QStringLiteral("0"));
}

void TestHistoryStore::oldRecordsGoAfterTheRetention()
{
    const QString path = file("retention.sqlite");
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 day = 24 * Hour;
    {
        HistoryStore store;
        QVERIFY(store.open(path, {}, nullptr));
        store.recordState(QStringLiteral("old"), QStringLiteral("online"), now - 500 * day);
        store.recordState(QStringLiteral("old"), QStringLiteral("offline"), now - 450 * day);
        store.recordState(QStringLiteral("old"), QStringLiteral("online"), now - 300 * day);
        store.recordAction(QStringLiteral("old"), HostAction::Kind::Wake, QStringLiteral("timer"),
                           now - 420 * day);
        store.recordAction(QStringLiteral("old"), HostAction::Kind::Wake, QStringLiteral("timer"),
                           now - 10 * day);
    }
    HistoryStore store;
    HistoryStore::Options options;
    options.retentionDays = 400;
    QVERIFY(store.open(path, options, nullptr));
    const HostHistory kept = store.read(QStringLiteral("old"), 0, now + day).value(0);
    // The interval that ended 450 days ago went; the one that ended 300 days ago stays.
    QCOMPARE(statesOf(kept), (QStringList{u"offline"_s, u"online"_s}));
    QCOMPARE(kept.actions.size(), 1);
}

void TestHistoryStore::uptimeRatio_data()
{
    QTest::addColumn<QList<StateInterval>>("intervals");
    QTest::addColumn<double>("expected"); // -1: none
    const auto at = [](qint64 hours) {
        return std::optional<qint64>(hours * Hour);
    };
    QTest::newRow("no intervals") << QList<StateInterval>{} << -1.0;
    QTest::newRow("half online") << QList<StateInterval>{{u"online"_s, 0, at(5)},
                                                         {u"offline"_s, 5 * Hour, at(10)}}
                                 << 0.5;
    QTest::newRow("clipped to the window")
        << QList<StateInterval>{{u"online"_s, -100 * Hour, at(8)}, {u"offline"_s, 8 * Hour, at(100)}} << 0.8;
    QTest::newRow("unknown time counts for neither")
        << QList<StateInterval>{{u"unknown"_s, 0, at(6)},
                                {u"online"_s, 6 * Hour, at(8)},
                                {u"starting"_s, 8 * Hour, at(10)}}
        << 0.5;
    QTest::newRow("running interval until now")
        << QList<StateInterval>{{u"online"_s, 2 * Hour, std::nullopt}} << 1.0;
    QTest::newRow("only unknown") << QList<StateInterval>{{u"unknown"_s, 0, at(10)}} << -1.0;
}

void TestHistoryStore::uptimeRatio()
{
    QFETCH(QList<StateInterval>, intervals);
    QFETCH(double, expected);
    const std::optional<double> ratio = ::uptimeRatio(intervals, 0, 10 * Hour, 6 * Hour);
    if (expected < 0)
        QVERIFY(!ratio);
    else
        QCOMPARE(ratio.value_or(-1), expected);
}

void TestHistoryStore::csvQuotesAndDefusesFields()
{
    const HostHistory history{QStringLiteral("=cmd|' /C calc'!A0"),
                              {{QStringLiteral("online"), 0, std::nullopt}},
                              {{HostAction::Kind::Wake, 1000, QStringLiteral("token:a,\"b\""), true}}};
    QCOMPARE(historyCsv({history}),
             QByteArray("host,record,state,from,to,by,succeeded\r\n"
                        "'=cmd|' /C calc'!A0,interval,online,1970-01-01T00:00:00Z,,,\r\n"
                        "'=cmd|' /C calc'!A0,wake,,1970-01-01T00:00:01Z,,\"token:a,\"\"b\"\"\",yes\r\n"));
}

int main(int argc, char** argv)
{
    if (const QString path = qEnvironmentVariable("ZUVO_HISTORY_WRITE_HARD"); !path.isEmpty())
        return writeHard(path);
    QCoreApplication app(argc, argv);
    TestHistoryStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_historystore.moc"

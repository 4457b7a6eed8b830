#include "serve/failurelimiter.h"

#include <QTest>

// The limiter cannot be emptied for a newcomer by filling its table from many addresses.
class TestFailureLimiter : public QObject
{
    Q_OBJECT

private slots:
    void aFullTableFreesNoOne_data()
    {
        // How long after the table was filled the newcomers begin to guess.
        QTest::addColumn<qint64>("later");
        QTest::newRow("while the table is full of recent failures") << qint64(0);
        QTest::newRow("once those have aged") << FailureLimiter::WindowMs;
    }

    void aFullTableFreesNoOne()
    {
        QFETCH(qint64, later);
        qint64 now = 1'000'000;
        FailureLimiter limiter([&now] { return now; });
        for (int i = 0; i < FailureLimiter::MaxAddresses; ++i)
            limiter.noteFailure(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256));
        now += later;
        for (const QString newcomer : {QStringLiteral("192.0.2.1"), QStringLiteral("2001:db8::1")}) {
            for (int i = 0; i < FailureLimiter::MaxFailures; ++i) {
                QVERIFY(!limiter.isBlocked(newcomer));
                limiter.noteFailure(newcomer);
            }
            QVERIFY(limiter.isBlocked(newcomer));
            now += FailureLimiter::BlockMs;
            QVERIFY(!limiter.isBlocked(newcomer));
        }
    }

    void addressesAreCountedApart()
    {
        qint64 now = 0;
        FailureLimiter limiter([&now] { return now; });
        for (int i = 0; i < FailureLimiter::MaxFailures; ++i)
            limiter.noteFailure(QStringLiteral("192.0.2.1"));
        for (int i = 0; i < FailureLimiter::MaxFailures - 1; ++i)
            limiter.noteFailure(QStringLiteral("192.0.2.2"));
        QVERIFY(limiter.isBlocked(QStringLiteral("192.0.2.1")));
        QVERIFY(!limiter.isBlocked(QStringLiteral("192.0.2.2")));
        QVERIFY(!limiter.isBlocked(QStringLiteral("192.0.2.3")));
    }
};

QTEST_APPLESS_MAIN(TestFailureLimiter)
#include "tst_failurelimiter.moc"

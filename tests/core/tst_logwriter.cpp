/*
 * Sends lines through a log writer and compares what arrives at its outputs: the list the fixture
 * collects, the view and, where a path is set, a log file. Each logging test builds its own
 * TestServices, so no line carries over from one test or data row to the next. Slots ending in
 * _data supply the rows for the slot of the same name. The last two tests leave the log aside and
 * check placeholder filling and the error report, which is read back from the recorded prompts.
 */
#include "core/errorreport.h"
#include "core/formattext.h"
#include "core/zuvoerror.h"
#include "support/testservices.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {
QStringList fileLines(const QString& path)
{
    // A file that can't be opened gives an empty list, so a log that was never created reads the
    // same as an empty one. Empty pieces are dropped, which removes the one after the closing line
    // feed.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The text after the "[time] " stamp.
QString withoutStamp(const QString& line)
{
    // The search stops at the first "] ", so brackets in the text itself are kept. Without a stamp
    // indexOf gives -1 and mid starts at 1, which cuts off the first character.
    return line.mid(line.indexOf(QStringLiteral("] ")) + 2);
}
} // namespace

class TestLogWriter : public QObject
{
    Q_OBJECT

private slots:
    void viewKeepsNewest101Lines()
    {
        TestServices t;
        for (int i = 1; i <= 102; ++i)
            t.log.info(QStringLiteral("line %1").arg(i));
        const QStringList lines = t.log.view()->lines();
        QCOMPARE(lines.size(), 101);
        QCOMPARE(withoutStamp(lines.first()), QStringLiteral("line 2"));
        QCOMPARE(withoutStamp(lines.last()), QStringLiteral("line 102"));
        QVERIFY(lines.last().startsWith(QLatin1Char('[')));
    }

    void prefixesAndViewByLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inView");
        // A debug line is collected with its prefix but gets no row in the view.
        QTest::newRow("debug") << -1 << QStringLiteral("Debug: x") << false;
        QTest::newRow("information") << 0 << QStringLiteral("x") << true;
        QTest::newRow("warning") << 1 << QStringLiteral("Warning: x") << true;
        QTest::newRow("error") << 2 << QStringLiteral("Error: x") << true;
        // A level outside -1 to 2 has no prefix and is shown like information.
        QTest::newRow("other level") << 5 << QStringLiteral("x") << true;
    }
    void prefixesAndViewByLevel()
    {
        QFETCH(int, level);
        QFETCH(QString, text);
        QFETCH(bool, inView);
        TestServices t;
        t.log.writeLog(QStringLiteral("x"), false, static_cast<qint16>(level));
        // The collected lines carry no stamp and compare with the bare text, while the view's line
        // has to lose its stamp first.
        QCOMPARE(t.lines, QStringList{text});
        QCOMPARE(t.log.view()->rowCount(), inView ? 1 : 0);
        if (inView)
            QCOMPARE(withoutStamp(t.log.view()->lines().first()), text);
    }

    void fileFollowsThreshold_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QStringList>("written");
        const QString d = QStringLiteral("Debug: d"), i = QStringLiteral("i"),
                      w = QStringLiteral("Warning: w"), e = QStringLiteral("Error: e");
        // A line is written when its level is at least the threshold. With 0 the debug line at -1
        // is left out; with 2 just the error line stays.
        QTest::newRow("-2 writes debug") << -2 << QStringList{d, i, w, e};
        QTest::newRow("-1 writes debug") << -1 << QStringList{d, i, w, e};
        QTest::newRow("0") << 0 << QStringList{i, w, e};
        QTest::newRow("2") << 2 << QStringList{e};
        QTest::newRow("3 writes nothing") << 3 << QStringList{};
        // The value 7 does not silence the file as 3 does; it gives the same three lines as 0.
        QTest::newRow("7 counts as 0") << 7 << QStringList{i, w, e};
    }
    void fileFollowsThreshold()
    {
        QFETCH(int, threshold);
        QFETCH(QStringList, written);
        QTemporaryDir dir;
        TestServices t;
        const QString path = dir.filePath(QStringLiteral("zuvo.log"));
        t.log.setLogFile(path);
        t.log.setLogLevel(static_cast<qint16>(threshold));
        t.log.debug(QStringLiteral("d"));
        t.log.info(QStringLiteral("i"));
        // At the error level this line would pass the threshold 2, so it is the true flag that
        // keeps it out of the file. It appears in no row's expected list.
        t.log.writeLog(QStringLiteral("kept out"), true, LogWriter::Error);
        t.log.warning(QStringLiteral("w"));
        t.log.error(QStringLiteral("e"));
        QStringList texts;
        for (const QString& line : fileLines(path))
            texts.append(withoutStamp(line));
        QCOMPARE(texts, written);
    }

    void fileLineHasDateAndTime()
    {
        QTemporaryDir dir;
        TestServices t;
        const QString path = dir.filePath(QStringLiteral("zuvo.log"));
        t.log.setLogFile(path);
        t.log.info(QStringLiteral("hello"));
        const QStringList lines = fileLines(path);
        QCOMPARE(lines.size(), 1);
        // "[date time] text", the date first.
        static const QRegularExpression form(QStringLiteral("^\\[.+ \\d\\d:\\d\\d:\\d\\d\\] hello$"));
        QVERIFY2(form.match(lines.first()).hasMatch(), qPrintable(lines.first()));
    }

    // Text from servers, files and names reaches no receiver with a control character or a
    // bidirectional override in it: each is written as "?", everything else as it came.
    void linesCarryNoControlCharacters_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("written");
        QTest::newRow("escape sequence and bell")
            << QStringLiteral("v\x1b]2;owned\x07 1") << QStringLiteral("v?]2;owned? 1");
        QTest::newRow("line end closing the message") << QStringLiteral("done\r\n") << QStringLiteral("done");
        QTest::newRow("forged line") << QStringLiteral("a\r\n[12:00:00] Error: forged")
                                     << QStringLiteral("a??[12:00:00] Error: forged");
        // QChar(0) puts a real NUL in the middle, so the row also fails if the text is cut there.
        QTest::newRow("NUL and tab") << QString(QStringLiteral("k\tx") + QChar(0) + QStringLiteral("y"))
                                     << QStringLiteral("k?x?y");
        QTest::newRow("DEL and C1") << QStringLiteral("a\u007fb\u0085c\u009b2Jd")
                                    << QStringLiteral("a?b?c?2Jd");
        QTest::newRow("bidirectional overrides and isolates")
            << QStringLiteral("\u202aa\u202b\u202c\u202d\u202eb\u2066\u2067\u2068\u2069")
            << QStringLiteral("?a????b????");
        QTest::newRow("letters, signs and marks stay")
            << QStringLiteral("Müller € 東京 \u200e\u00a0x <b>&amp;")
            << QStringLiteral("Müller € 東京 \u200e\u00a0x <b>&amp;");
    }
    void linesCarryNoControlCharacters()
    {
        QFETCH(QString, message);
        QFETCH(QString, written);
        QTemporaryDir dir;
        TestServices t;
        const QString path = dir.filePath(QStringLiteral("zuvo.log"));
        t.log.setLogFile(path);
        t.log.warning(message);
        const QString line = QStringLiteral("Warning: ") + written;
        QCOMPARE(t.lines, QStringList{line});
        // One entry in the view and one line in the file show that a line end inside the message
        // can't split it in two.
        QCOMPARE(t.log.view()->lines().size(), 1);
        QCOMPARE(withoutStamp(t.log.view()->lines().first()), line);
        QCOMPARE(fileLines(path).size(), 1);
        QCOMPARE(withoutStamp(fileLines(path).first()), line);
    }

    void unwritableFileGivesOneErrorLinePerWrite()
    {
        QTemporaryDir dir;
        TestServices t;
        const QString path = dir.filePath(QStringLiteral("missing-folder/zuvo.log"));
        t.log.setLogFile(path);
        t.log.info(QStringLiteral("a"));
        t.log.info(QStringLiteral("b"));
        const QString expected =
            QStringLiteral("Error: Cannot wirte to the logfile!(") + path + QLatin1Char(')');
        // Two writes give four lines, each message followed by its own error. The error line must
        // not bring on another error line, or the list would be longer.
        QCOMPARE(t.lines, (QStringList{QStringLiteral("a"), expected, QStringLiteral("b"), expected}));
        // A failing log file is reported in the log alone and opens no message for the user.
        QVERIFY(t.prompts.messages.isEmpty());
    }

    void linesFromAnotherThreadReachTheViewOnItsThread()
    {
        TestServices t;
        QThread* viewThread = nullptr;
        // With `this` as context the lambda runs on the test object's thread, whichever thread
        // emits the signal. The pointer starts as null, so the comparison below also fails if the
        // signal never came.
        connect(&t.log, &LogWriter::lineShown, this,
                [&viewThread] { viewThread = QThread::currentThread(); });
        QThread* worker = QThread::create([&t] { t.log.info(QStringLiteral("from worker")); });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        // While wait blocks, this thread runs no events, so a line queued for it can't be
        // delivered. QTRY_COMPARE runs the event loop between its tries and lets the line arrive.
        QTRY_COMPARE(t.log.view()->rowCount(), 1);
        QCOMPARE(viewThread, QThread::currentThread());
        QCOMPARE(withoutStamp(t.log.view()->lines().first()), QStringLiteral("from worker"));
    }

    void formatText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("args");
        QTest::addColumn<QString>("result");
        QVariantList eleven;
        for (int i = 1; i <= 11; ++i)
            eleven.append(QStringLiteral("a%1").arg(i));
        QTest::newRow("1 and 10 with eleven args")
            << QStringLiteral("%1-%10") << QVariant(eleven) << QStringLiteral("a1-a10");
        QTest::newRow("all occurrences")
            << QStringLiteral("%1 %1 %2") << QVariant(QVariantList{1, 2}) << QStringLiteral("1 1 2");
        // "%2" becomes "[%1]", and the "%1" that came with it is then filled with "x". Higher
        // numbers therefore have to be filled before lower ones.
        QTest::newRow("replacement refilled by lower")
            << QStringLiteral("%2") << QVariant(QVariantList{QStringLiteral("x"), QStringLiteral("[%1]")})
            << QStringLiteral("[x]");
        // A plain string is not taken as a list of one, so the placeholder stays.
        QTest::newRow("not a list") << QStringLiteral("%1 stays") << QVariant(QStringLiteral("x"))
                                    << QStringLiteral("%1 stays");
        QTest::newRow("missing args stay")
            << QStringLiteral("%1 %3") << QVariant(QVariantList{7}) << QStringLiteral("7 %3");
    }
    void formatText()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, args);
        QFETCH(QString, result);
        QCOMPARE(fillPlaceholders(text, args), result);
    }

    void errorReportThroughPrompts()
    {
        TestServices t;
        try {
            // As a signed 32-bit number 0x800407D1 is 2147747793 - 4294967296 = -2147219503, the
            // value the report prints.
            throw ZuvoError(static_cast<qint32>(0x800407D1u), QStringLiteral("CMagicPacket.NicAddress(Let)"),
                            QStringLiteral("Invalid Nic Address"));
        } catch (...) {
            // current_exception returns the exception just while it is being handled, so the
            // report has to be made inside the catch block.
            showErrorReport(t.services, QStringLiteral("ZUVO()@3"), std::current_exception());
        }
        QCOMPARE(t.prompts.messages.size(), 1);
        const auto& message = t.prompts.messages.first();
        QCOMPARE(message.icon, UserPrompts::Icon::Critical);
        QCOMPARE(message.title, QStringLiteral("Error"));
        QCOMPARE(message.text,
                 QStringLiteral("The error -2147219503 occured in the function ZUVO()@3.\r\n"
                                "Detailed information: Invalid Nic Address @ CMagicPacket.NicAddress(Let)"));
    }
};

QTEST_GUILESS_MAIN(TestLogWriter)
#include "tst_logwriter.moc"

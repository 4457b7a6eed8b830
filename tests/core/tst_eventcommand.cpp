/*
 * Tests how an event command is built from a template and its values, and how it is started. The
 * template is split into words first and the values are put in afterwards, so a value can neither
 * add an argument nor break one up. The table checks this on the word list alone; the later tests
 * start a real script and a program that does not exist, to see what arrives and what is logged.
 */
#include "core/eventcommand.h"
#include "support/testservices.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestEventCommand : public QObject
{
    Q_OBJECT

private slots:
    void valuesNeverSplitOrJoinArguments_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("order") << QStringLiteral("notify %1 %2 %3")
                               << QVariantList{QStringLiteral("pc1"), QStringLiteral("Online"),
                                               QStringLiteral("Offline")}
                               << QStringList{QStringLiteral("notify"), QStringLiteral("pc1"),
                                              QStringLiteral("Online"), QStringLiteral("Offline")};
        // Nothing is run here; the row only shows that the semicolon and the blanks do not split
        // the value.
        QTest::newRow("shell characters stay one argument")
            << QStringLiteral("/bin/echo %1") << QVariantList{QStringLiteral("x; rm -rf ~")}
            << QStringList{QStringLiteral("/bin/echo"), QStringLiteral("x; rm -rf ~")};
        QTest::newRow("blank stays one argument")
            << QStringLiteral("tool --host=%1") << QVariantList{QStringLiteral("a b")}
            << QStringList{QStringLiteral("tool"), QStringLiteral("--host=a b")};
        // Quotes in the template hold a word together and are then dropped, and a placeholder
        // inside them is still filled.
        QTest::newRow("quoted template words")
            << QStringLiteral("\"/opt/my tool/run\" \"%1 x\"") << QVariantList{QStringLiteral("pc")}
            << QStringList{QStringLiteral("/opt/my tool/run"), QStringLiteral("pc x")};
        // Each word is filled in one pass and inserted text is not searched again. %1 becomes
        // "pc%4", and that %4 stays although there is a fourth value.
        QTest::newRow("placeholders inside values stay as they are")
            << QStringLiteral("/path/argv.sh %1 %4 %5")
            << QVariantList{QStringLiteral("pc%4"), QStringLiteral("Starting"), QStringLiteral("Online"),
                            QStringLiteral("10.0.0.1%1%1"), QStringLiteral("%5%1")}
            << QStringList{QStringLiteral("/path/argv.sh"), QStringLiteral("pc%4"),
                           QStringLiteral("10.0.0.1%1%1"), QStringLiteral("%5%1")};
        // %10 is the tenth value, "j", and not the first one followed by a 0. In "%%2" the first
        // sign has no number and stays, so the word becomes "%b"; a lone % stays as well.
        QTest::newRow("ten and more values")
            << QStringLiteral("x %10 %1 %1x %%2 %")
            << QVariantList{QStringLiteral("a"), QStringLiteral("b"), 3, 4, 5, 6, 7, 8, 9,
                            QStringLiteral("j")}
            << QStringList{QStringLiteral("x"),  QStringLiteral("j"),  QStringLiteral("a"),
                           QStringLiteral("ax"), QStringLiteral("%b"), QStringLiteral("%")};
        // With two values 12 is too high, so the number is shortened to 1 and the 2 remains as
        // text: "a2". For %6 no shorter number is left, so it stays as written.
        QTest::newRow("number above the values: longest that fits")
            << QStringLiteral("%12 %6") << QVariantList{QStringLiteral("a"), QStringLiteral("b")}
            << QStringList{QStringLiteral("a2"), QStringLiteral("%6")};
        QTest::newRow("quotes in a value are kept")
            << QStringLiteral("say %1") << QVariantList{QStringLiteral("\"a\" b")}
            << QStringList{QStringLiteral("say"), QStringLiteral("\"a\" b")};
    }
    void valuesNeverSplitOrJoinArguments()
    {
        QFETCH(QString, templ);
        QFETCH(QVariantList, values);
        QFETCH(QStringList, words);
        QCOMPARE(fillCommandTemplate(templ, values), words);
    }

    void startsTheProgramWithItsArguments()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("args.txt"));
        // A script that writes each argument on its own line, so the split is visible.
        const QString script = dir.filePath(QStringLiteral("record.sh"));
        QFile scriptFile(script);
        QVERIFY(scriptFile.open(QIODevice::WriteOnly));
        // The script writes to a temporary name and renames it when done, so the file the test
        // waits for appears only once it is complete.
        scriptFile.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$OUT.tmp\" && mv \"$OUT.tmp\" \"$OUT\"\n");
        // Closing writes the buffered text out, and Linux refuses to execute a file that is still
        // open for writing.
        scriptFile.close();
        scriptFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Must be set before the start, because the script takes its output path from the
        // environment it inherits.
        qputenv("OUT", out.toLocal8Bit());
        TestServices t;
        QVERIFY(fExecuteCommand(t.services, script + QStringLiteral(" %1 %2"),
                                QVariantList{QStringLiteral("x; touch pwned"), QStringLiteral("a b")}));
        // The script may still be running when fExecuteCommand returns, so the test polls for its
        // output.
        QTRY_VERIFY(QFile::exists(out));
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Two lines for two values: neither the semicolon nor the blank has split anything.
        QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("x; touch pwned\na b\n"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pwned"))));
    }

    void missingProgramIsLogged()
    {
        TestServices t;
        QVERIFY(!fExecuteCommand(t.services, QStringLiteral("/nonexistent/prog %1"),
                                 QVariantList{QStringLiteral("pc")}));
        // One line in the log view, no message box.
        const QStringList shown = t.log.view()->lines();
        QCOMPARE(shown.size(), 1);
        // The text before the bracket and the reason after the colon are left open; only the
        // filled-in command and the fixed words are compared.
        QVERIFY2(shown.first().contains(
                     QLatin1String("] The command /nonexistent/prog pc could not be executed: ")),
                 qPrintable(shown.first()));
        QVERIFY(t.prompts.messages.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEventCommand)
#include "tst_eventcommand.moc"

/*
 * Checks how a tool's command line and a host record become a program with arguments, and what
 * happens when it is started. The table-driven tests on placeholders and options call only
 * commandForHost, which hands back words or a refusal. The others fill a HostInventory and an
 * ExternalToolTable, call executeExternalTool and judge by its effects: the lines a recorder
 * script leaves, or the log kept by TestServices. All tests share the script and its record file;
 * the script is made once, and the record is removed before each test.
 */
#include "core/externaltools.h"
#include "core/hostinventory.h"
#include "pluginhost/externaltoolrunner.h"
#include "support/testservices.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {
HostRecord host(const QString& ip, const QString& comment = {})
{
    HostRecord record;
    record.hostName = QStringLiteral("pc-") + ip.section(QLatin1Char('.'), 3);
    record.ipAddress = ip;
    record.macAddress = QStringLiteral("00:11:22:33:44:55");
    record.subnetAddress = QStringLiteral("10.0.0.255");
    record.subnetMask = QStringLiteral("255.255.255.0");
    record.comment = comment;
    return record;
}
} // namespace

// External tools: the command is split first, the placeholders are filled in
// each argument, and the program runs detached without a shell. The started
// program is a small recorder script that writes its arguments to a file.
class TestExternalToolRunner : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the script that the tools start.
    QString m_recorder;
    // File the script appends to, one line per run; it does not exist until a tool has run.
    QString m_record;

    // The started program is detached, so there is no process to wait for, and the file is polled
    // instead. Returns as soon as at least `lines` lines are there, or after five seconds with
    // whatever was found, so a missing run shows up as a failed comparison in the caller.
    QStringList waitForRecord(qsizetype lines)
    {
        QDeadlineTimer deadline(5000);
        QStringList recorded;
        while (!deadline.hasExpired()) {
            QFile file(m_record);
            if (file.open(QIODevice::ReadOnly)) {
                // The whole file is read anew in every round, so the result replaces the earlier
                // one and no line is counted twice.
                recorded = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                if (recorded.size() >= lines)
                    break;
            }
            QThread::msleep(20);
        }
        return recorded;
    }

private slots:
    void initTestCase()
    {
        // The blank in the file name is why the tool commands below put the path in quotes.
        m_recorder = m_dir.path() + QStringLiteral("/record tool.sh");
        // Has to match the name in the script, which writes next to itself whatever its working
        // directory is.
        m_record = m_dir.path() + QStringLiteral("/record.txt");
        // For the arguments `a b` and `c` the script appends the line "[a b][c]", so the brackets
        // show where one argument ends and the next begins.
        QFile script(m_recorder);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // One line per run: the arguments, each in brackets.
        script.write("#!/bin/sh\nline=\nfor a in \"$@\"; do line=\"$line[$a]\"; done\n"
                     "echo \"$line\" >> \"$(dirname \"$0\")/record.txt\"\n");
        // Closed before any test starts it: the content must be on disk, and Linux refuses to
        // execute a file that is still open for writing.
        script.close();
        // The script is started directly by its path, so it needs the execute permission.
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }
    // Runs before every test and every data row. With no record there, remove() just returns
    // false, which is fine.
    void init() { QFile::remove(m_record); }

    // The expected words include the program itself as the first one.
    void fillsPlaceholdersInsideEachArgument_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("ping") << QStringLiteral("ping %ip%") << QString()
                              << QStringList{QStringLiteral("ping"), QStringLiteral("10.0.0.1")};
        // The value holds blanks and a semicolon, yet the result has two words, because the
        // command is split before the value is put in.
        QTest::newRow("a comment stays one argument")
            << QStringLiteral("echo %comment%") << QStringLiteral("a b; rm -rf ~")
            << QStringList{QStringLiteral("echo"), QStringLiteral("a b; rm -rf ~")};
        // Quotes in the command group words and disappear; quotes that come from a value are plain
        // characters and stay.
        QTest::newRow("quotes in a value stay")
            << QStringLiteral("echo \"x %comment%\"") << QStringLiteral("\"q\" 'r'")
            << QStringList{QStringLiteral("echo"), QStringLiteral("x \"q\" 'r'")};
        // Placeholders are matched by exact case, so only the last one is filled, with the name
        // that host() derived.
        QTest::newRow("capital placeholders stay")
            << QStringLiteral("echo %IP% %Name% %name%") << QString()
            << QStringList{QStringLiteral("echo"), QStringLiteral("%IP%"), QStringLiteral("%Name%"),
                           QStringLiteral("pc-1")};
        // Several placeholders may share a word: the three values are joined by the slashes into
        // one argument.
        QTest::newRow("every field") << QStringLiteral("t %mac%/%snaddr%/%snmask%") << QString()
                                     << QStringList{
                                            QStringLiteral("t"),
                                            QStringLiteral("00:11:22:33:44:55/10.0.0.255/255.255.255.0")};
    }
    void fillsPlaceholdersInsideEachArgument()
    {
        QFETCH(QString, command);
        QFETCH(QString, comment);
        QFETCH(QStringList, words);
        const ExternalToolRunner::Invocation invocation =
            ExternalToolRunner::commandForHost(command, host(QStringLiteral("10.0.0.1"), comment));
        QCOMPARE(invocation.words, words);
        QCOMPARE(invocation.refusal, QString());
    }

    // A value never turns a word into an option: a word that starts with "-" only because of a
    // value is refused, while a "-" the command writes itself stays the user's own.
    void valuesNeverBecomeOptions_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("comment");
        // Empty means that the command must not be refused.
        QTest::addColumn<QString>("refusedWord");
        const QString proxy = QStringLiteral("-oProxyCommand=touch /tmp/pwned");
        QTest::newRow("name alone") << QStringLiteral("ssh %name%") << proxy << QString() << proxy;
        // The refusal names the whole filled argument, suffix included, and not just the value.
        QTest::newRow("name with a suffix") << QStringLiteral("ssh %name%.lan") << QStringLiteral("-oX=y")
                                            << QString() << QStringLiteral("-oX=y.lan");
        QTest::newRow("comment alone") << QStringLiteral("rm %comment%") << QStringLiteral("pc")
                                       << QStringLiteral("-rf") << QStringLiteral("-rf");
        // The dash is written in the command, but it comes first only because the comment is
        // empty, so the word is refused all the same.
        QTest::newRow("empty value before a dash")
            << QStringLiteral("t %comment%-x") << QStringLiteral("pc") << QString() << QStringLiteral("-x");
        // The first word, the program, is checked like the arguments.
        QTest::newRow("as the program") << QStringLiteral("%name% x") << QStringLiteral("--help") << QString()
                                        << QStringLiteral("--help");
        // Allowed, since these words start with a dash of the command's own: the last becomes
        // "-v", and in "--host=-oX=y" the value's dash is not at the start.
        QTest::newRow("option written by the command")
            << QStringLiteral("ssh -l root --host=%name% -%comment%") << QStringLiteral("-oX=y")
            << QStringLiteral("v") << QString();
        QTest::newRow("value inside a word")
            << QStringLiteral("ping x%name%") << QStringLiteral("-c1") << QString() << QString();
        QTest::newRow("dash later in the value")
            << QStringLiteral("ssh %name%") << QStringLiteral("pc-1") << QString() << QString();
    }
    void valuesNeverBecomeOptions()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QString, comment);
        QFETCH(QString, refusedWord);
        HostRecord record = host(QStringLiteral("10.0.0.1"), comment);
        // Replaces the name host() made from the address.
        record.hostName = name;
        const ExternalToolRunner::Invocation invocation = ExternalToolRunner::commandForHost(command, record);
        // The full message is compared, so a refusal for another word or another reason fails too.
        if (refusedWord.isEmpty())
            QCOMPARE(invocation.refusal, QString());
        else
            QCOMPARE(invocation.refusal, QStringLiteral("the argument \"%1\" starts with \"-\" and would be "
                                                        "read as an option")
                                             .arg(refusedWord));
    }

    // One selected host is refused and the next one still starts, so a refusal ends only that
    // host's turn. The refused host comes first in the selection, which is what makes this
    // visible.
    void hostWithAnOptionAsNameIsRefusedAndLogged()
    {
        TestServices test;
        HostInventory inventory;
        HostRecord attacker = host(QStringLiteral("10.0.0.1"));
        attacker.hostName = QStringLiteral("-oProxyCommand=touch ") + m_dir.path() + QStringLiteral("/pwned");
        inventory.hostTable.store(0, attacker);
        inventory.hostTable.resize(2);
        inventory.hostTable.store(1, host(QStringLiteral("10.0.0.2")));
        // hostCount is a field apart from the size of the table, so the test sets it itself to
        // cover both rows.
        inventory.hostCount = 2;
        ExternalToolTable tools;
        // The text before the bar is the tool's name, as the log line below shows; the command
        // follows it.
        QVERIFY(tools.addExternalTool(test.services, QStringLiteral("Record|\"") + m_recorder +
                                                         QStringLiteral("\" %name%")));
        ExternalToolRunner runner(test.services, inventory, tools);

        // False although the second host's program does start. The next test gets false with both
        // started, so the result says nothing about success; the record and the log do.
        QVERIFY(!runner.executeExternalTool(0, {0, 1}));
        const QStringList recorded = waitForRecord(1);
        QCOMPARE(recorded, QStringList{QStringLiteral("[pc-2]")});
        // The host name appears twice in the message, once for the host and once as the refused
        // argument, since %name% is the whole word.
        QVERIFY(test.logged(QStringLiteral("Error: The tool Record was not started for ") +
                            attacker.hostName + QStringLiteral(": the argument \"") + attacker.hostName +
                            QStringLiteral("\" starts with \"-\" and would be read as an option")));
    }

    void startsOncePerSelectedHostWithoutAShell()
    {
        TestServices test;
        HostInventory inventory;
        // A shell would run `touch pwned` from either comment, through the semicolon here and the
        // $( ) in the second host.
        inventory.hostTable.store(0, host(QStringLiteral("10.0.0.1"), QStringLiteral("a b; touch pwned")));
        inventory.hostTable.resize(2);
        inventory.hostTable.store(1, host(QStringLiteral("10.0.0.2"), QStringLiteral("$(touch pwned)")));
        inventory.hostCount = 2;
        ExternalToolTable tools;
        QVERIFY(tools.addExternalTool(test.services, QStringLiteral("Record|\"") + m_recorder +
                                                         QStringLiteral("\" %ip% %comment%")));
        ExternalToolRunner runner(test.services, inventory, tools);

        QVERIFY(!runner.executeExternalTool(0, {1, 0}));
        // Two detached programs may finish in any order, whatever the order of the selection, so
        // the lines are looked up with contains() and not compared as a list.
        const QStringList recorded = waitForRecord(2);
        QCOMPARE(recorded.size(), 2);
        QVERIFY(recorded.contains(QStringLiteral("[10.0.0.2][$(touch pwned)]")));
        QVERIFY(recorded.contains(QStringLiteral("[10.0.0.1][a b; touch pwned]")));
        // A file made by a shell could land beside the script or in the working directory, so both
        // places are looked at.
        QVERIFY(!QFile::exists(m_dir.path() + QStringLiteral("/pwned")));
        QVERIFY(!QFile::exists(QStringLiteral("pwned")));
    }

    void nothingSelectedStartsNothing()
    {
        TestServices test;
        HostInventory inventory;
        inventory.hostTable.store(0, host(QStringLiteral("10.0.0.1")));
        inventory.hostCount = 1;
        ExternalToolTable tools;
        QVERIFY(tools.addExternalTool(test.services, QStringLiteral("Record|") + m_recorder));
        ExternalToolRunner runner(test.services, inventory, tools);
        QVERIFY(!runner.executeExternalTool(0, {}));
        // There is no event to wait for when nothing should happen; the pause gives a wrongly
        // started script time to leave its record.
        QThread::msleep(200);
        QVERIFY(!QFile::exists(m_record));
    }

    void failureEndsTheRun_data()
    {
        QTest::addColumn<QString>("toolString");
        // The type must be the same as in QFETCH below, hence the qint16 around each value.
        QTest::addColumn<qint16>("index");
        QTest::addColumn<QString>("logLine");
        // Only the start of the message is given, up to the colon after the path; the text that
        // follows is left open.
        QTest::newRow("missing program") << QStringLiteral("Gone|/nonexistent/tool %ip%") << qint16(0)
                                         << QStringLiteral("frmWake::fExecuteExternalTool() Error: 53 - "
                                                           "/nonexistent/tool: ");
        // The table holds a single tool, at index 0, so index 4 is outside it.
        QTest::newRow("index outside the table")
            << QStringLiteral("Gone|/nonexistent/tool") << qint16(4)
            << QStringLiteral("frmWake::fExecuteExternalTool() Error: 9 - "
                              "Subscript out of range");
    }
    void failureEndsTheRun()
    {
        QFETCH(QString, toolString);
        QFETCH(qint16, index);
        QFETCH(QString, logLine);
        TestServices test;
        HostInventory inventory;
        inventory.hostTable.store(0, host(QStringLiteral("10.0.0.1")));
        inventory.hostCount = 1;
        ExternalToolTable tools;
        QVERIFY(tools.addExternalTool(test.services, toolString));
        ExternalToolRunner runner(test.services, inventory, tools);
        // One valid host is selected, so the failure can only come from the tool or its index.
        QVERIFY(!runner.executeExternalTool(index, {0}));
        bool found = false;
        // as_const keeps the loop from detaching the list, which would copy it if it were shared.
        for (const QString& line : std::as_const(test.lines))
            found = found || line.contains(logLine);
        // On failure the complete log is printed, to show what was written in place of the
        // expected line.
        QVERIFY2(found, qPrintable(test.lines.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestExternalToolRunner)
#include "tst_externaltoolrunner.moc"

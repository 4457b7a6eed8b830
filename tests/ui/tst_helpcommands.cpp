/*
 * Checks which document the help commands open and how they tell of a failure. HelpCommands is
 * given its opener as a function, so the tests collect the URLs instead of starting a program, and
 * the bool it returns stands for whether a handler took the document. Complaints are found in the
 * recorded prompts or log lines of TestServices.
 */
#include "settings/appsettings.h"
#include "support/testservices.h"
#include "ui/help/helpcommands.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

// The Help menu's documents, opened through a recording opener.
class TestHelpCommands : public QObject
{
    Q_OBJECT

private slots:
    // No row both opens and complains. The first two do neither: without a help file the command
    // returns false in silence.
    void helpFileOpensOnlyWhenNamed_data()
    {
        QTest::addColumn<QString>("helpFile");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("complains");
        QTest::newRow("NONE, the default: nothing") << u"NONE"_s << false << false;
        QTest::newRow("empty: nothing") << QString() << false << false;
        QTest::newRow("a shipped file opens") << u"change_history.txt"_s << true << false;
        QTest::newRow("a missing file is said") << u"missing_help.html"_s << false << true;
    }
    void helpFileOpensOnlyWhenNamed()
    {
        QFETCH(QString, helpFile);
        QFETCH(bool, opens);
        QFETCH(bool, complains);
        TestServices t;
        AppSettings settings;
        settings.helpFile = helpFile;
        QList<QUrl> opened;
        HelpCommands help(t.services, settings, [&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        QCOMPARE(help.openHelp(), opens);
        QCOMPARE(opened.size(), opens ? 1 : 0);
        QCOMPARE(t.prompts.messages.size(), complains ? 1 : 0);
        // In the other rows the list is empty, and first() must not be called on an empty list.
        if (opens) {
            QVERIFY(opened.first().isLocalFile());
            QCOMPARE(opened.first().fileName(), helpFile);
        }
    }

    void changeHistoryIsTheShippedFile()
    {
        TestServices t;
        AppSettings settings;
        QList<QUrl> opened;
        HelpCommands help(t.services, settings, [&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        QVERIFY(help.openChangeHistory());
        QCOMPARE(opened.size(), 1);
        // Reading through the URL shows that it leads to a file that exists and holds the history.
        QFile file(opened.first().toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("Quorvel change history"));
    }

    void aFailingHandlerIsLogged()
    {
        TestServices t;
        AppSettings settings;
        // This opener refuses every URL, so the command has to return false and leave a line in
        // the log.
        HelpCommands help(t.services, settings, [](const QUrl&) { return false; });
        QVERIFY(!help.openChangeHistory());
        QVERIFY(std::any_of(t.lines.cbegin(), t.lines.cend(),
                            [](const QString& l) { return l.contains(u"No program could open"_s); }));
    }
};

// No widget or picture is used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestHelpCommands)
#include "tst_helpcommands.moc"

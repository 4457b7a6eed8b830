/*
 * Runs the plug-in host over folders filled with real files and checks what it loads, refuses,
 * answers and logs. Tests that need a folder fill it through PluginsFixture, then call
 * startPluginFramework(), and only afterwards query the host by id, ProgID or command name.
 * Results are read in two places: the return values of the host and the log lines collected by the
 * test services. The last two tests build a PluginHost themselves, because they need one without a
 * working framework. The fake plug-in takes its answers from an environment variable, which is
 * state shared by the whole process.
 */
#include "pluginsfixture.h"

#include <QCoreApplication>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

// The framework over a real PlugIns folder: the fake plug-in next to a text
// file, a file that only looks like a library, and a Qt plug-in of another
// interface.
class TestPluginFramework : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so the answer for pc1 is
    // known whatever ran before.
    void init() { qputenv("ZUVO_FAKE_ANSWERS", "pc1=ok"); }

    void loadsOnlyPluginsOfItsInterface()
    {
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_FAKE_PLUGIN)));
        QVERIFY(f.add(QStringLiteral(ZUVO_OTHER_PLUGIN)));
        QVERIFY(f.addText(QStringLiteral("readme.txt"), "not a library"));
        // The literal is split after \x7f because E is a hex digit too: written in one piece, the
        // escape would swallow it and no longer give the byte 0x7f.
        QVERIFY(f.addText(QStringLiteral("libbroken.so"), "\x7f"
                                                          "ELF but nothing else"));

        QVERIFY(f.host.startPluginFramework());
        QVERIFY(f.host.isPluginFrameworkActive());
        // Four files lie in the folder and one counts. The start itself still succeeds, since
        // unsuitable files are skipped and not treated as errors.
        QCOMPARE(f.host.pluginCount(), 1);
        QVERIFY(
            f.loggedContaining(QStringLiteral("not a library: ") + f.folder + QStringLiteral("/readme.txt")));
        // A file that cannot be loaded and a sound library with another interface end in the same
        // message; only the text file, refused for its name, gets a different one.
        QVERIFY(f.loggedContaining(QStringLiteral("not a Quorvel plug-in: ") + f.folder +
                                   QStringLiteral("/libbroken.so")));
        QVERIFY(f.loggedContaining(QStringLiteral("not a Quorvel plug-in: ") + f.folder +
                                   QStringLiteral("/libzuvo_test_otherinterface.so")));
    }

    // Entries named like libraries that are no regular files are named in the log, never opened
    // (a pipe would block the loader for ever), and the real plug-in beside them still loads.
    void junkIsSkippedWithALine_data()
    {
        // The first column picks the entry that the test creates, the second is the reason
        // expected in the log. A dangling link and a looping one share a reason, as neither leads
        // to a file.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("line");
        QTest::newRow("dangling link") << u"dangling"_s << u"a link that leads nowhere (or in a loop)"_s;
        QTest::newRow("looping link") << u"loop"_s << u"a link that leads nowhere (or in a loop)"_s;
        QTest::newRow("pipe") << u"pipe"_s << u"not a regular file"_s;
        QTest::newRow("link to a pipe") << u"pipelink"_s << u"not a regular file"_s;
        QTest::newRow("folder") << u"folder"_s << u"a folder"_s;
    }
    void junkIsSkippedWithALine()
    {
        QFETCH(QString, kind);
        QFETCH(QString, line);
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_FAKE_PLUGIN)));
        // The name looks like a library, so the entry gets past the check that turns away
        // readme.txt and has to be refused for what it is.
        const QString junk = f.folder + u"/libjunk.so"_s;
        const QByteArray path = QFile::encodeName(junk);
        // QFile::link() takes the target first and the link second. The dangling row points at
        // gone.so, which is not created here, and the loop row makes a link whose target is
        // itself.
        if (kind == "dangling"_L1)
            QVERIFY(QFile::link(f.dir.path() + u"/gone.so"_s, junk));
        else if (kind == "loop"_L1)
            QVERIFY(QFile::link(junk, junk));
        else if (kind == "pipe"_L1)
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else if (kind == "pipelink"_L1)
            QVERIFY(::mkfifo(QFile::encodeName(f.dir.path() + u"/pipe"_s).constData(), 0600) == 0 &&
                    QFile::link(f.dir.path() + u"/pipe"_s, junk));
        else
            QVERIFY(QDir().mkdir(junk));

        QVERIFY(f.host.startPluginFramework());
        // The one plug-in counted is the fake one, so a bad neighbour neither stops the scan nor
        // adds to the count.
        QCOMPARE(f.host.pluginCount(), 1);
        QVERIFY2(f.test.logged(u"Plug-in skipped, %1: %2"_s.arg(line, junk)),
                 qPrintable(f.test.lines.join(u'\n')));
    }

    // Code is loaded only where nobody but its owner (this user or root) can change it: a folder or
    // a plug-in file that its group or everyone may write is refused with a warning.
    void placesOthersCanChangeAreRefused_data()
    {
        // An owner of 0 means that the owner is left as it is. Modes are octal: 0775 lets the
        // group write, 0757 everyone else. 01777 allows both and also has the sticky bit; the
        // folder is still refused, and the reason given is everyone, not the group. The rows for
        // another user use 0755, so that ownership alone is the reason.
        QTest::addColumn<bool>("onFolder");
        QTest::addColumn<int>("mode");
        QTest::addColumn<uint>("owner");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder writable by its group") << true << 0775 << 0u << u"writable by its group"_s;
        QTest::newRow("folder writable by everyone") << true << 01777 << 0u << u"writable by everyone"_s;
        QTest::newRow("folder of another user") << true << 0755 << 1u << u"owned by user 1"_s;
        QTest::newRow("file writable by its group") << false << 0775 << 0u << u"writable by its group"_s;
        QTest::newRow("file writable by everyone") << false << 0757 << 0u << u"writable by everyone"_s;
        QTest::newRow("file of another user") << false << 0755 << 1u << u"owned by user 1"_s;
    }
    void placesOthersCanChangeAreRefused()
    {
        QFETCH(bool, onFolder);
        QFETCH(int, mode);
        QFETCH(uint, owner);
        QFETCH(QString, reason);
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_FAKE_PLUGIN)));
        const QString plugin = f.folder + u"/libzuvo_test_fakeplugin.so"_s;
        // The same checks run on the folder or on the file inside it; whatever is not the target
        // keeps the mode and owner it was created with.
        const QByteArray target = QFile::encodeName(onFolder ? f.folder : plugin);
        QCOMPARE(::chmod(target.constData(), mode_t(mode)), 0);
        // A gid of -1 tells chown() to leave the group alone. Only a privileged process may give a
        // file away, so without that right the row is skipped and does not fail.
        if (owner != 0 && ::chown(target.constData(), owner, gid_t(-1)) != 0)
            QSKIP("giving a file to another user needs root");

        // A refused folder or file does not make the start fail: the framework runs with no
        // plug-ins, and the warning is what tells the user why.
        QVERIFY(f.host.startPluginFramework());
        QCOMPARE(f.host.pluginCount(), 0);
        // The warning names the thing refused: the folder once for all it holds, or the single
        // file.
        const QString line = onFolder ? u"Warning: Plug-in folder skipped, %1: %2"_s.arg(reason, f.folder)
                                      : u"Warning: Plug-in skipped, %1: %2"_s.arg(reason, plugin);
        QVERIFY2(f.test.logged(line), qPrintable(f.test.lines.join(u'\n')));
    }

    void findsPluginsAndCommandsInAnyCase_data()
    {
        QTest::addColumn<QString>("progId");
        QTest::addColumn<QString>("command");
        QTest::newRow("as registered") << QStringLiteral("DornquillWMIShutdown.cWmiShutdown")
                                       << QStringLiteral("DornquillWmiShutdown.Shutdown");
        // Both names differ from the first row in case only, so the two rows must give the same
        // results.
        QTest::newRow("the program's spelling") << QStringLiteral("dornquillwmishutdown.CWMISHUTDOWN")
                                                << QStringLiteral("DornquillWMIShutdown.Shutdown");
    }
    void findsPluginsAndCommandsInAnyCase()
    {
        QFETCH(QString, progId);
        QFETCH(QString, command);
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_FAKE_PLUGIN)));
        QVERIFY(f.host.startPluginFramework());

        QVERIFY(f.host.isPluginInstalled(progId));
        // Ids count from 0, so the only plug-in loaded has id 0.
        QCOMPARE(f.host.findPluginId(progId), 0);
        // Two results come back: the return value says that the command ran, while the plug-in's
        // text arrives in answer. For pc1 that text is "ok", as set in init().
        QVariant answer{QString()};
        QCOMPARE(f.host.executePluginCommand(command, QStringLiteral("pc1"), answer), QVariant(true));
        QCOMPARE(answer.toString(), QStringLiteral("ok"));
        QVERIFY(f.test.logged(QStringLiteral("fake plug-in asked to shut down pc1")));
        // The log repeats the command as the caller spelled it, not as the plug-in registered it.
        QVERIFY(f.loggedContaining(QStringLiteral("frmWake::fExecutePluginCommand() sCommand = ") + command));
    }

    void unknownNamesAreNotFound()
    {
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_FAKE_PLUGIN)));
        QVERIFY(f.host.startPluginFramework());
        QVERIFY(!f.host.isPluginInstalled(QStringLiteral("DornquillWinShutdown.cWinShutdown")));
        // A name that is not found gives a negative id, which cannot be mistaken for the valid id
        // 0. The empty name counts as not found.
        QVERIFY(f.host.findPluginId(QString()) < 0);
        // A preset text shows that an unknown command leaves the caller's variable alone; an empty
        // variant could not tell "not written" from "cleared".
        QVariant answer = QStringLiteral("untouched");
        QVERIFY(!f.host
                     .executePluginCommand(QStringLiteral("DornquillWinShutdown.Shutdown"),
                                           QStringLiteral("pc1"), answer)
                     .isValid());
        QCOMPARE(answer.toString(), QStringLiteral("untouched"));
    }

    // The host name "throw" makes the fake plug-in fail. The caller sees an invalid QVariant, the
    // same as for an unknown command, so only the log tells the two cases apart.
    void pluginFailureIsLoggedNotThrown()
    {
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_FAKE_PLUGIN)));
        QVERIFY(f.host.startPluginFramework());
        QVariant answer;
        QVERIFY(!f.host
                     .executePluginCommand(QStringLiteral("DornquillWmiShutdown.Shutdown"),
                                           QStringLiteral("throw"), answer)
                     .isValid());
        QVERIFY(f.loggedContaining(
            QStringLiteral("Error in frmWake.fExecutePluginCommand(): the fake plug-in failed - ")));
    }

    void pluginListAsksEveryIdOnce()
    {
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_FAKE_PLUGIN)));
        QVERIFY(f.host.startPluginFramework());
        const QStringList list = f.host.pluginInformationList(true);
        QCOMPARE(list.size(), 1);
        QVERIFY(list.first().startsWith(QStringLiteral(
            "DornquillWMIShutdown.cWmiShutdown - Quorvel test plug-in - Fake plug-in v. 0.1.0")));
        // Id 1 is one past the single plug-in, and it gives an empty text, not an error.
        QCOMPARE(f.host.pluginInformation(1, false), QString());
        QVERIFY(f.host.frameworkInformation(true).contains(QStringLiteral("1 plug-ins, 1 commands")));
    }

    void firstFolderHoldingAProgIdWins()
    {
        PluginsFixture f;
        const QString installed = f.dir.path() + QStringLiteral("/installed");
        QDir().mkpath(installed);
        // Appended, so this folder is searched after the one that add() fills by default.
        f.folders.append(installed);
        QVERIFY(f.add(QStringLiteral(ZUVO_FAKE_PLUGIN)));
        // The copy has another file name but the same ProgID. The ProgID decides what is a
        // duplicate, so the copy is skipped and the log names its folder.
        QVERIFY(f.add(QStringLiteral(ZUVO_FAKE_PLUGIN), QStringLiteral("libcopy.so"), installed));
        QVERIFY(f.host.startPluginFramework());
        QCOMPARE(f.host.pluginCount(), 1);
        QVERIFY(f.loggedContaining(QStringLiteral("DornquillWMIShutdown.cWmiShutdown is loaded already: ") +
                                   installed));
    }

    // A folder that does not exist is no error: the start succeeds, the count is 0 and the list is
    // empty.
    void missingFolderStartsEmpty()
    {
        PluginsFixture f;
        f.folders = {f.dir.path() + QStringLiteral("/nowhere")};
        QVERIFY(f.host.startPluginFramework());
        QCOMPARE(f.host.pluginCount(), 0);
        QVERIFY(f.host.pluginInformationList(false).isEmpty());
    }

    void configurationWithoutWindowsIsCancelled()
    {
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_FAKE_PLUGIN)));
        QVERIFY(f.host.startPluginFramework());
        // A core application, as under "/Close": no window can be shown.
        QVERIFY(!f.host.configurePlugin(0));
        // The plug-in's own line is missing, which shows that the host cancelled before the
        // plug-in did its configuring.
        QVERIFY(!f.test.logged(QStringLiteral("fake plug-in configured")));
        QVERIFY(
            f.loggedContaining(QStringLiteral("The configuration of DornquillWMIShutdown.cWmiShutdown needs "
                                              "a window; none can be shown, so it is cancelled.")));
        // No plug-in has id 5; the answer is false, just as for the cancelled configuration.
        QVERIFY(!f.host.configurePlugin(5));
    }

    // The factory returns a null pointer, so the start fails. Every query after that must still be
    // callable and give its empty answer: false, 0, a negative id or an empty text.
    void withoutFrameworkEverythingAnswersEmpty()
    {
        TestServices test;
        PluginHost host(test.services, [] { return std::unique_ptr<IFrameworkControl>(); });
        QVERIFY(!host.startPluginFramework());
        bool logged = false;
        // The expected text is only part of a line, so each line is searched and not compared as a
        // whole.
        for (const QString& line : std::as_const(test.lines))
            logged =
                logged || line.contains(QStringLiteral("frmWake.fStartPlnFramework(): Can not create plugin "
                                                       "framework: no plug-in framework is available - "));
        QVERIFY(logged);
        QVERIFY(!host.isPluginFrameworkActive());
        QCOMPARE(host.pluginCount(), 0);
        QVERIFY(!host.isPluginInstalled(QStringLiteral("DornquillWMIShutdown.cWmiShutdown")));
        QVERIFY(host.findPluginId(QStringLiteral("DornquillWMIShutdown.cWmiShutdown")) < 0);
        QVERIFY(!host.configurePlugin(0));
        QCOMPARE(host.frameworkInformation(true), QString());
        QCOMPARE(host.runTextCommand(QStringLiteral("DornquillWmiShutdown.Shutdown"), QStringLiteral("pc1")),
                 QString());
    }

    void answersTheFrameworkAsTheProgram()
    {
        TestServices test;
        // No factory is given and the framework is not started: these calls answer from the host
        // alone.
        PluginHost host(test.services, {});
        QCOMPARE(host.fQuerryVersion(false), QStringLiteral(ZUVO_VERSION));
        QCOMPARE(host.fQuerryVersion(true), QStringLiteral("Quorvel v. ") + QStringLiteral(ZUVO_VERSION));
        QString folder;
        // The return value is false although the folder is filled in, so callers must use the text
        // and not take false as a failure.
        QVERIFY(!host.fGetPluginDirectory(folder));
        // The plug-in folder ends in a slash, the application folder below does not; code that
        // joins paths to them has to allow for that.
        QCOMPARE(folder, QCoreApplication::applicationDirPath() + QStringLiteral("/PlugIns/"));
        QVERIFY(!host.fGetAppDirectory(folder));
        QCOMPARE(folder, QCoreApplication::applicationDirPath());
        QVERIFY(!host.fAddPluginMenu(3, QStringLiteral("Menu")));
        QVariant result;
        QVERIFY(!host.fExecuteCommand(0, QVariant(), result));
    }
};

QTEST_GUILESS_MAIN(TestPluginFramework)
#include "tst_pluginframework.moc"

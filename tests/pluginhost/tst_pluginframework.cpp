#include "pluginsfixture.h"

#include <QCoreApplication>
#include <QTest>

// The framework over a real PlugIns folder: the fake plug-in next to a text
// file, a file that only looks like a library, and a Qt plug-in of another
// interface.
class TestPluginFramework : public QObject
{
    Q_OBJECT

private slots:
    void init() { qputenv("ZUVO_FAKE_ANSWERS", "pc1=ok"); }

    void loadsOnlyPluginsOfItsInterface()
    {
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_FAKE_PLUGIN)));
        QVERIFY(f.add(QStringLiteral(ZUVO_OTHER_PLUGIN)));
        QVERIFY(f.addText(QStringLiteral("readme.txt"), "not a library"));
        QVERIFY(f.addText(QStringLiteral("libbroken.so"), "\x7f"
                                                          "ELF but nothing else"));

        QVERIFY(f.host.fStartPlnFramework());
        QVERIFY(f.host.fIsPlnFrameworkActive());
        QCOMPARE(f.host.fGetPluginCount(), 1);
        QVERIFY(
            f.loggedContaining(QStringLiteral("not a library: ") + f.folder + QStringLiteral("/readme.txt")));
        QVERIFY(f.loggedContaining(QStringLiteral("not a Quorvel plug-in: ") + f.folder +
                                   QStringLiteral("/libbroken.so")));
        QVERIFY(f.loggedContaining(QStringLiteral("not a Quorvel plug-in: ") + f.folder +
                                   QStringLiteral("/libzuvo_test_otherinterface.so")));
    }

    void findsPluginsAndCommandsInAnyCase_data()
    {
        QTest::addColumn<QString>("progId");
        QTest::addColumn<QString>("command");
        QTest::newRow("as registered") << QStringLiteral("DornquillWMIShutdown.cWmiShutdown")
                                       << QStringLiteral("DornquillWmiShutdown.Shutdown");
        QTest::newRow("the program's spelling") << QStringLiteral("dornquillwmishutdown.CWMISHUTDOWN")
                                                << QStringLiteral("DornquillWMIShutdown.Shutdown");
    }
    void findsPluginsAndCommandsInAnyCase()
    {
        QFETCH(QString, progId);
        QFETCH(QString, command);
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_FAKE_PLUGIN)));
        QVERIFY(f.host.fStartPlnFramework());

        QVERIFY(f.host.fIsPluginInstalled(progId));
        QCOMPARE(f.host.fGetPluginId(progId), 0);
        QVariant answer{QString()};
        QCOMPARE(f.host.fExecutePluginCommand(command, QStringLiteral("pc1"), answer), QVariant(true));
        QCOMPARE(answer.toString(), QStringLiteral("ok"));
        QVERIFY(f.test.logged(QStringLiteral("fake plug-in asked to shut down pc1")));
        QVERIFY(f.loggedContaining(QStringLiteral("frmWake::fExecutePluginCommand() sCommand = ") + command));
    }

    void unknownNamesAreNotFound()
    {
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_FAKE_PLUGIN)));
        QVERIFY(f.host.fStartPlnFramework());
        QVERIFY(!f.host.fIsPluginInstalled(QStringLiteral("DornquillWinShutdown.cWinShutdown")));
        QVERIFY(f.host.fGetPluginId(QString()) < 0);
        QVariant answer = QStringLiteral("untouched");
        QVERIFY(!f.host
                     .fExecutePluginCommand(QStringLiteral("DornquillWinShutdown.Shutdown"),
                                            QStringLiteral("pc1"), answer)
                     .isValid());
        QCOMPARE(answer.toString(), QStringLiteral("untouched"));
    }

    void pluginFailureIsLoggedNotThrown()
    {
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_FAKE_PLUGIN)));
        QVERIFY(f.host.fStartPlnFramework());
        QVariant answer;
        QVERIFY(!f.host
                     .fExecutePluginCommand(QStringLiteral("DornquillWmiShutdown.Shutdown"),
                                            QStringLiteral("throw"), answer)
                     .isValid());
        QVERIFY(f.loggedContaining(
            QStringLiteral("Error in frmWake.fExecutePluginCommand(): the fake plug-in failed - ")));
    }

    void pluginListAsksEveryIdOnce()
    {
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_FAKE_PLUGIN)));
        QVERIFY(f.host.fStartPlnFramework());
        const QStringList list = f.host.pluginInformationList(true);
        QCOMPARE(list.size(), 1);
        QVERIFY(list.first().startsWith(QStringLiteral(
            "DornquillWMIShutdown.cWmiShutdown - Quorvel test plug-in - Fake plug-in v. 0.1.0")));
        QCOMPARE(f.host.fGetPluginInformation(1, false), QString());
        QVERIFY(f.host.fGetFrameworkInformation(true).contains(QStringLiteral("1 plug-ins, 1 commands")));
    }

    void firstFolderHoldingAProgIdWins()
    {
        PluginsFixture f;
        const QString installed = f.dir.path() + QStringLiteral("/installed");
        QDir().mkpath(installed);
        f.folders.append(installed);
        QVERIFY(f.add(QStringLiteral(ZUVO_FAKE_PLUGIN)));
        QVERIFY(f.add(QStringLiteral(ZUVO_FAKE_PLUGIN), QStringLiteral("libcopy.so"), installed));
        QVERIFY(f.host.fStartPlnFramework());
        QCOMPARE(f.host.fGetPluginCount(), 1);
        QVERIFY(f.loggedContaining(QStringLiteral("DornquillWMIShutdown.cWmiShutdown is loaded already: ") +
                                   installed));
    }

    void missingFolderStartsEmpty()
    {
        PluginsFixture f;
        f.folders = {f.dir.path() + QStringLiteral("/nowhere")};
        QVERIFY(f.host.fStartPlnFramework());
        QCOMPARE(f.host.fGetPluginCount(), 0);
        QVERIFY(f.host.pluginInformationList(false).isEmpty());
    }

    void configurationWithoutWindowsIsCancelled()
    {
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_FAKE_PLUGIN)));
        QVERIFY(f.host.fStartPlnFramework());
        // A core application, as under "/Close": no window can be shown.
        QVERIFY(!f.host.fConfigurePlugin(0));
        QVERIFY(!f.test.logged(QStringLiteral("fake plug-in configured")));
        QVERIFY(
            f.loggedContaining(QStringLiteral("The configuration of DornquillWMIShutdown.cWmiShutdown needs "
                                              "a window; none can be shown, so it is cancelled.")));
        QVERIFY(!f.host.fConfigurePlugin(5));
    }

    void withoutFrameworkEverythingAnswersEmpty()
    {
        TestServices test;
        PluginHost host(test.services, [] { return std::unique_ptr<IFrameworkControl>(); });
        QVERIFY(!host.fStartPlnFramework());
        bool logged = false;
        for (const QString& line : std::as_const(test.lines))
            logged =
                logged || line.contains(QStringLiteral("frmWake.fStartPlnFramework(): Can not create plugin "
                                                       "framework: no plug-in framework is available - "));
        QVERIFY(logged);
        QVERIFY(!host.fIsPlnFrameworkActive());
        QCOMPARE(host.fGetPluginCount(), 0);
        QVERIFY(!host.fIsPluginInstalled(QStringLiteral("DornquillWMIShutdown.cWmiShutdown")));
        QVERIFY(host.fGetPluginId(QStringLiteral("DornquillWMIShutdown.cWmiShutdown")) < 0);
        QVERIFY(!host.fConfigurePlugin(0));
        QCOMPARE(host.fGetFrameworkInformation(true), QString());
        QCOMPARE(host.runTextCommand(QStringLiteral("DornquillWmiShutdown.Shutdown"), QStringLiteral("pc1")),
                 QString());
    }

    void answersTheFrameworkAsTheProgram()
    {
        TestServices test;
        PluginHost host(test.services, {});
        QCOMPARE(host.fQuerryVersion(false), QStringLiteral(ZUVO_VERSION));
        QCOMPARE(host.fQuerryVersion(true), QStringLiteral("Quorvel v. ") + QStringLiteral(ZUVO_VERSION));
        QString folder;
        QVERIFY(!host.fGetPluginDirectory(folder));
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

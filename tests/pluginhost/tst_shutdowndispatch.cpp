#include "core/hostinventory.h"
#include "pluginhost/shutdowndispatch.h"
#include "pluginsfixture.h"
#include "settings/appsettings.h"

#include <QTest>

// Shutdown through the fake shutdown plug-in, which answers each host name
// with the text set in ZUVO_FAKE_ANSWERS.
struct ShutdownFixture : PluginsFixture
{
    HostInventory inventory;
    AppSettings settings;
    ShutdownDispatch dispatch{test.services, inventory, settings, host};
    // Indexes passed to the change hook, in the order of the calls.
    QList<qint32> shownHosts;

    // The plug-in file has to be in the folder before the framework starts. Without it the
    // framework runs with nothing loaded.
    explicit ShutdownFixture(bool withPlugin = true)
    {
        settings.shutdownPlugin = QStringLiteral("DornquillWMIShutdown.cWmiShutdown");
        if (withPlugin)
            add(QStringLiteral(ZUVO_FAKE_PLUGIN));
        host.startPluginFramework();
        dispatch.setHostChangedHook([this](qint32 index) { shownHosts.append(index); });
    }

    // Adds an online host and returns its index. The table begins with one blank slot, so the
    // first host takes slot 0 and only later ones make the table grow. The 7 in waitSeconds is a
    // marker that lets a test see whether the dispatch touched the field.
    qint32 addHost(const QString& name, const QString& groups = {})
    {
        HostRecord record;
        record.hostName = name;
        record.groups = groups;
        record.state = StateOnline;
        record.waitSeconds = 7;
        const qint32 index = inventory.hostCount;
        if (index > 0)
            inventory.hostTable.resize(index + 1);
        inventory.hostTable.store(index, record);
        inventory.hostCount = index + 1;
        return index;
    }
    void addGroup(const QString& name)
    {
        GroupRecord group;
        group.groupName = name;
        // The last slot of the group table is a spare with an empty name and must stay last, so a
        // new group goes in before it: "lab" and then "Office" give lab, Office, spare.
        inventory.groupTable.insert(inventory.groupTable.size() - 1, group);
    }
    qint32 state(qint32 index) const { return inventory.hostTable.at(index).state; }
    // Counts whole lines equal to the text, so an empty name matches only a request made without a
    // name, not every request.
    qsizetype asked(const QString& name) const
    {
        QMutexLocker lock(&test.linesMutex);
        return test.lines.count(QStringLiteral("fake plug-in asked to shut down ") + name);
    }
};

class TestShutdownDispatch : public QObject
{
    Q_OBJECT

private slots:
    // Pairs of host and answer, split by semicolons. pc-empty has an empty answer and pc-silent is
    // not listed at all. Setting this before each test also undoes the change that
    // groupMenuLogsEachGroup() makes.
    void init() { qputenv("ZUVO_FAKE_ANSWERS", "pc-ok=ok;pc-upper=OK;pc-empty=;pc-other=failed"); }

    void answerDecidesTheState_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("shutDown");
        // What the plug-in said besides "ok" is its reason, shown under the sentence.
        QTest::addColumn<QString>("reason");
        QTest::newRow("ok") << QStringLiteral("pc-ok") << true << QString();
        QTest::newRow("OK in capitals fails") << QStringLiteral("pc-upper") << false << QStringLiteral("OK");
        QTest::newRow("empty answer fails") << QStringLiteral("pc-empty") << false << QString();
        QTest::newRow("failure text") << QStringLiteral("pc-other") << false << QStringLiteral("failed");
        QTest::newRow("no answer at all") << QStringLiteral("pc-silent") << false << QString();
    }
    void answerDecidesTheState()
    {
        QFETCH(QString, host);
        QFETCH(bool, shutDown);
        QFETCH(QString, reason);
        ShutdownFixture f;
        const qint32 index = f.addHost(host);

        QCOMPARE(f.dispatch.shutdownHost(index, false), shutDown);
        QCOMPARE(f.asked(host), 1);
        QCOMPARE(f.state(index), shutDown ? StateShuttingDown : StateOnline);
        QCOMPARE(f.inventory.hostTable.at(index).waitSeconds, 7);
        QCOMPARE(f.shownHosts, shutDown ? QList<qint32>{index} : QList<qint32>{});
        QVERIFY(
            f.loggedContaining(QStringLiteral("frmWake::ShutdownHost() lIndex = ") + QString::number(index)));
        if (shutDown) {
            QVERIFY(f.test.prompts.messages.isEmpty());
        } else {
            QCOMPARE(f.test.prompts.messages.size(), 1);
            QCOMPARE(f.test.prompts.messages.first().title, QStringLiteral("Error"));
            QCOMPARE(f.test.prompts.messages.first().text,
                     QStringLiteral("The host '%1' could not be shutdown.").arg(host) +
                         (reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason));
            QVERIFY(f.test.prompts.messages.first().icon == UserPrompts::Icon::Warning);
        }
    }

    void quietFailureShowsNothing()
    {
        ShutdownFixture f;
        const qint32 index = f.addHost(QStringLiteral("pc-empty"));
        // The second argument suppresses the warning; the result is still false.
        QVERIFY(!f.dispatch.shutdownHost(index, true));
        QVERIFY(f.test.prompts.messages.isEmpty());
    }

    void refusedBeforeThePluginIsAsked_data()
    {
        QTest::addColumn<QString>("progId");
        QTest::addColumn<qint32>("index");
        QTest::addColumn<QString>("logLine");
        // Index 0 is a good host here, so the missing plug-in choice is the only reason to refuse.
        QTest::newRow("no plug-in chosen") << QString() << 0
                                           << QStringLiteral("frmWake::ShutdownHost() Error: 5 - No shutdown "
                                                             "plug-in is chosen (ShutdownPln is empty)");
        // Only one host is added for this row, so index 1 lies inside the table but past the host
        // count. It is refused with the same error as index 7, which lies outside the table.
        QTest::newRow("the blank slot")
            << QStringLiteral("DornquillWMIShutdown.cWmiShutdown") << 1
            << QStringLiteral("frmWake::ShutdownHost() Error: 9 - Subscript out of "
                              "range");
        QTest::newRow("past the table")
            << QStringLiteral("DornquillWMIShutdown.cWmiShutdown") << 7
            << QStringLiteral("frmWake::ShutdownHost() Error: 9 - Subscript out of "
                              "range");
        QTest::newRow("host without name")
            << QStringLiteral("DornquillWMIShutdown.cWmiShutdown") << 2
            << QStringLiteral("frmWake::ShutdownHost() Error: 5 - The host has no "
                              "name to shut down");
    }
    void refusedBeforeThePluginIsAsked()
    {
        QFETCH(QString, progId);
        QFETCH(qint32, index);
        QFETCH(QString, logLine);
        ShutdownFixture f;
        f.settings.shutdownPlugin = progId;
        f.addHost(QStringLiteral("pc-ok"));
        // Index 2 has to be a real, counted host for this row, so two named hosts go in before the
        // nameless one.
        if (index == 2) {
            f.addHost(QStringLiteral("pc-ok"));
            f.addHost(QString());
        } else {
            // The table's blank slot behind the last host.
            f.inventory.hostTable.resize(f.inventory.hostCount + 1);
        }

        QVERIFY(!f.dispatch.shutdownHost(index, false));
        QVERIFY(f.loggedContaining(logLine));
        // Neither the named host nor a nameless one was asked, so the refusal comes before the
        // plug-in is called. No warning appears either, although quiet is false: these errors go
        // to the log only.
        QCOMPARE(f.asked(QStringLiteral("pc-ok")) + f.asked(QString()), 0);
        QVERIFY(f.test.prompts.messages.isEmpty());
    }

    void inactiveFrameworkDoesNothing()
    {
        ShutdownFixture f;
        // Points the search at a folder that does not exist, so starting the framework again could
        // not bring the plug-in back.
        f.folders = {f.dir.path() + QStringLiteral("/nowhere")};
        f.host.stopPluginFramework();
        const qint32 index = f.addHost(QStringLiteral("pc-ok"));
        QVERIFY(!f.dispatch.shutdownHost(index, false));
        // With the framework stopped, a bad index gives the same silent false as a good one.
        QVERIFY(!f.dispatch.shutdownHost(-1, false));
        QCOMPARE(f.state(index), StateOnline);
        QVERIFY(f.test.prompts.messages.isEmpty());
    }

    void pluginNotLoadedCountsAsFailure()
    {
        // Here the framework is active but empty, and that is the difference from the test above:
        // the command has no answer, which counts as a failed shutdown and shows the warning.
        ShutdownFixture f(false);
        const qint32 index = f.addHost(QStringLiteral("pc-ok"));
        QVERIFY(!f.dispatch.shutdownHost(index, false));
        QCOMPARE(f.test.prompts.messages.size(), 1);
    }

    // The command is the part of the ProgID before the dot plus ".Shutdown"; a ProgID without a
    // dot is used whole.
    void winShutdownProgIdGivesItsCommand()
    {
        QCOMPARE(ShutdownDispatch::shutdownCommandName(QStringLiteral("DornquillWinShutdown.cWinShutdown")),
                 QStringLiteral("DornquillWinShutdown.Shutdown"));
        QCOMPARE(ShutdownDispatch::shutdownCommandName(QStringLiteral("NoDot")),
                 QStringLiteral("NoDot.Shutdown"));
    }

    void selectedHostsOnlyChangeWhenShutDown()
    {
        ShutdownFixture f;
        const qint32 ok = f.addHost(QStringLiteral("pc-ok"));
        const qint32 empty = f.addHost(QStringLiteral("pc-empty"));
        // The failing host comes first, which shows that a failure does not end the loop. It also
        // accounts for the single warning.
        f.dispatch.shutdownSelectedHosts({empty, ok}, false);
        QCOMPARE(f.state(ok), StateShuttingDown);
        QCOMPARE(f.state(empty), StateOnline);
        QCOMPARE(f.test.prompts.messages.size(), 1);
        QVERIFY(f.loggedContaining(QStringLiteral("frmWake::fShutdownSelectedHosts()")));
    }

    void groupMembersByNameInAnyCase()
    {
        ShutdownFixture f;
        f.addGroup(QStringLiteral("lab"));
        f.addGroup(QStringLiteral("Office"));
        const qint32 a = f.addHost(QStringLiteral("pc-ok"), QStringLiteral("Laboratory"));
        const qint32 b = f.addHost(QStringLiteral("pc-empty"), QStringLiteral("lab,office"));
        const qint32 c = f.addHost(QStringLiteral("pc-other"), QStringLiteral("Office"));

        // Group text is searched for the name in any case, not compared as a whole: "lab" is found
        // in "Laboratory" as well as in "lab,office". Both hosts are therefore asked, but the
        // result counts only those shut down, and pc-empty fails, so it is 1.
        QCOMPARE(f.dispatch.shutdownGroupByName(QStringLiteral("LAB"), true), 1);
        QCOMPARE(f.state(a), StateShuttingDown);
        QCOMPARE(f.state(b), StateOnline);
        QCOMPARE(f.asked(QStringLiteral("pc-other")), 0);
        QCOMPARE(f.state(c), StateOnline);
        // Group shutdown is quiet.
        QVERIFY(f.test.prompts.messages.isEmpty());
        // The same name with false as the second argument shuts down nobody, and neither does a
        // name that no group has.
        QCOMPARE(f.dispatch.shutdownGroupByName(QStringLiteral("LAB"), false), 0);
        QCOMPARE(f.dispatch.shutdownGroupByName(QStringLiteral("nope"), true), 0);
    }

    void emptyGroupNameMatchesNothing()
    {
        ShutdownFixture f;
        f.addHost(QStringLiteral("pc-ok"), QStringLiteral("Lab"));
        // The spare slot of the group table has an empty name.
        QCOMPARE(f.dispatch.shutdownGroupByName(QString(), true), 0);
        QCOMPARE(f.dispatch.shutDownGroup(qint32(f.inventory.groupTable.size()) - 1), 0);
        QCOMPARE(f.asked(QStringLiteral("pc-ok")), 0);
    }

    void groupMenuLogsEachGroup()
    {
        ShutdownFixture f;
        f.addGroup(QStringLiteral("Lab"));
        // Set after the plug-in was loaded and still effective, so the answers are looked up when
        // a host is asked, not at loading.
        qputenv("ZUVO_FAKE_ANSWERS", "a=ok;b=ok;c=");
        f.addHost(QStringLiteral("a"), QStringLiteral("Lab"));
        f.addHost(QStringLiteral("b"), QStringLiteral("lab"));
        f.addHost(QStringLiteral("c"), QStringLiteral("Lab"));
        f.dispatch.shutDownSelectedGroups({QStringLiteral("Lab"), QStringLiteral("Unknown")});
        // The number in the line is the hosts shut down, not the members: c belongs to the group
        // too, but its empty answer is a failure. A name without a group leaves no line.
        QVERIFY(f.loggedContaining(QStringLiteral("Group shutdown: Lab (2 Hosts)")));
        QVERIFY(!f.loggedContaining(QStringLiteral("Group shutdown: Unknown")));
        QVERIFY(f.test.prompts.messages.isEmpty());
    }

    void groupMenuAllAsksEveryHost()
    {
        ShutdownFixture f;
        f.addHost(QStringLiteral("pc-ok"));
        f.addHost(QStringLiteral("pc-empty"));
        f.addHost(QStringLiteral("pc-other"));
        f.inventory.hostTable.resize(f.inventory.hostCount + 1); // the blank slot is never asked
        // No group named All exists in this inventory; the name itself stands for all hosts.
        f.dispatch.shutDownSelectedGroups({QStringLiteral("All")});
        QCOMPARE(f.asked(QStringLiteral("pc-ok")), 1);
        QCOMPARE(f.asked(QString()), 0);
        // One warning each for pc-empty and pc-other: unlike the shutdown of a named group, this
        // one is not quiet.
        QCOMPARE(f.test.prompts.messages.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestShutdownDispatch)
#include "tst_shutdowndispatch.moc"

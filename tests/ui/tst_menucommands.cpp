#include "core/listseam.h"
#include "fileformats/hostclipboard.h"
#include "shell/appcontext.h"
#include "support/recordingprompts.h"
#include "ui/menus/menucommands.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Counts the refreshes of the host list; the other calls do nothing and the group entries are
// empty.
class CountingLists : public ListSeam
{
public:
    int hostRefreshes = 0;
    void refreshHostList() override { ++hostRefreshes; }
    void refreshGroupList(bool) override {}
    void clearHostSelection() override {}
    QStringList groupEntries() const override { return {}; }
    void selectGroupEntries(const QList<int>&) override {}
};

// A program context with four hosts in groups, a hosts file in a temporary folder,
// the saves counted from the log and the selection set by the test.
struct CommandsFixture
{
    QTemporaryDir dir;
    RecordingPrompts* prompts = nullptr;
    // The context owns the recorder, and the fixture keeps a plain pointer to it. The pointer is
    // declared before app, since a later initialiser would set it back to null.
    AppContext app{[this](LogWriter&) {
        auto recorder = std::make_unique<RecordingPrompts>();
        prompts = recorder.get();
        return recorder;
    }};
    CountingLists lists;
    QList<qint32> selected;
    QStringList groupEntries;
    int saves = 0;
    int exits = 0;
    // The commands are built from parts of app and from lambdas over the members above, so they
    // are declared after them.
    MenuCommands commands{
        {app.services(), app.inventory, app.registry(), app.hostsFile(), app.wake(), app.timerCommands()},
        {[this] { return selected; }, [this] { return groupEntries; },
         [this] {
             ++exits;
         }}};

    CommandsFixture()
    {
        // Saves are counted by the text of the log line, so a change of that wording would leave
        // the counter at 0.
        app.log.addSink([this](const QString& text, qint16) {
            if (text.contains(u"Saved file: "_s))
                ++saves;
        });
        // Groups are comma-separated names. "Office2" contains "Office" without being it, and the
        // last host is in no group.
        const QStringList groups{u"Office"_s, u"Office2,Lab"_s, u"lab"_s, QString()};
        for (int i = 0; i < groups.size(); ++i) {
            HostRecord h;
            h.hostName = u"pc%1"_s.arg(i);
            h.ipAddress = u"127.0.0.1"_s;
            h.subnetAddress = u"127.0.0.1"_s;
            h.subnetMask = u"255.255.255.255"_s;
            // The last part is padded to two digits, so host 0 gets 02:00:00:00:00:01 and host 3
            // ends in 04.
            h.macAddress = u"02:00:00:00:00:%1"_s.arg(i + 1, 2, 10, QLatin1Char('0'));
            h.groups = groups[i];
            app.registry().addHost(h, true);
        }
        // The table ends in a blank record after the two real groups.
        app.inventory.groupTable = {GroupRecord{u"Office"_s, QString(), false, {}},
                                    GroupRecord{u"R&D"_s, QString(), false, {}}, GroupRecord{}};
        app.inventory.currentHostsFile = dir.filePath(u"hosts.xml"_s);
        commands.setListSeam(&lists);
        app.registry().setListSeam(&lists);
    }

    QString groupsOf(int host) const { return app.inventory.hostTable.at(host).groups; }
};

// The stored content of the tables, one line a host and one a group, in table order.
QStringList tableText(const HostInventory& inventory)
{
    QStringList lines;
    for (const HostRecord& h : inventory.hostTable)
        lines << u"%1|%2|%3|%4|%5"_s.arg(h.hostName, h.macAddress, h.ipAddress, h.groups, h.comment);
    for (const GroupRecord& g : inventory.groupTable)
        lines << u"group %1"_s.arg(g.groupName);
    return lines << u"count %1"_s.arg(inventory.hostCount);
}

// The tables as the hosts file on disk holds them.
QStringList fileText(const QString& path)
{
    AppContext other;
    other.hostsFile().loadFile(path, false);
    return tableText(other.inventory);
}

} // namespace

class TestMenuCommands : public QObject
{
    Q_OBJECT

private slots:
    void setGroupNoneOnThreeHostsSavesOnce()
    {
        CommandsFixture f;
        f.selected = {2, 0, 1};
        f.commands.setGroupOfSelection(0);
        QCOMPARE(f.groupsOf(0), QString());
        QCOMPARE(f.groupsOf(1), QString());
        QCOMPARE(f.groupsOf(2), QString());
        QCOMPARE(f.saves, 1);
        QCOMPARE(f.lists.hostRefreshes, 1);
        QVERIFY(QFile::exists(f.app.inventory.currentHostsFile));
    }

    void setGroupToANamedGroup()
    {
        CommandsFixture f;
        f.selected = {3};
        f.commands.setGroupOfSelection(2); // item 2 stands for group 1
        QCOMPARE(f.groupsOf(3), u"R&D"_s);
        f.commands.setGroupOfSelection(9); // no such group: nothing
        // Item 9 would be group 8, past the end of the table, so the group stays and the save
        // count remains 1.
        QCOMPARE(f.groupsOf(3), u"R&D"_s);
        QCOMPARE(f.saves, 1);
    }

    void addToGroupComparesWholeNames()
    {
        CommandsFixture f;
        f.selected = {0, 1, 2};
        f.commands.addSelectionToGroup(0); // Office
        // Group numbers start at 0 here, without an item for "None". Host 0 is already in Office
        // and stays unchanged, while "Office2,Lab" gets ",Office" added.
        QCOMPARE(f.groupsOf(0), u"Office"_s);
        QCOMPARE(f.groupsOf(1), u"Office2,Lab,Office"_s);
        QCOMPARE(f.groupsOf(2), u"lab,Office"_s);
        QCOMPARE(f.saves, 1);
        f.commands.addSelectionToGroup(0); // every host is in it now: nothing to save
        QCOMPARE(f.saves, 1);
    }

    void noHostSendsAndSavesNothing_data()
    {
        QTest::addColumn<bool>("blankSlotOnly");
        QTest::newRow("empty selection") << false;
        QTest::newRow("the blank slot") << true;
    }
    void noHostSendsAndSavesNothing()
    {
        QFETCH(bool, blankSlotOnly);
        CommandsFixture f;
        if (blankSlotOnly) {
            // An empty table is one blank slot; its index is no host.
            f.app.registry().clearHostList();
            f.selected = {0};
        }
        // The count is taken after the table may have been cleared, so it is the right base for
        // both rows.
        const qint32 count = f.app.inventory.hostCount;
        f.commands.setGroupOfSelection(0);
        f.commands.addSelectionToGroup(1);
        f.commands.deleteSelectedHosts();
        f.commands.cutSelectedHosts();
        f.commands.copySelectedHosts();
        f.commands.disableTimersOfSelection();
        f.commands.wakeSelection();
        f.commands.wakeSelectedGroups();
        QCOMPARE(f.saves, 0);
        QCOMPARE(f.lists.hostRefreshes, 0);
        QCOMPARE(f.app.inventory.hostCount, count);
        QCOMPARE(f.prompts->clipboard, QString());
        QCOMPARE(f.app.wake().pendingPackets(), 0);
        QCOMPARE(f.groupsOf(0), blankSlotOnly ? QString() : u"Office"_s);
    }

    void cutThenPasteMovesHostsBackWithOneSaveEach()
    {
        CommandsFixture f;
        f.selected = {1, 3};
        f.commands.cutSelectedHosts();
        QCOMPARE(f.app.inventory.hostCount, 2);
        // The cut hosts travel as text on the clipboard, headed by this mark.
        QVERIFY(f.prompts->clipboard.startsWith(u"#Dornquill Hosts"_s));
        QCOMPARE(f.saves, 1);
        f.commands.pasteHosts();
        QCOMPARE(f.app.inventory.hostCount, 4);
        QCOMPARE(f.saves, 2);
        QCOMPARE(f.lists.hostRefreshes, 2);
    }

    // Each command that changes the tables is one step of Edit › Undo, and undoing it puts the
    // tables and the file back as they were.
    void undoPutsTablesAndFileBack_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QList<qint32>>("selection");
        QTest::newRow("delete all") << 0 << QList<qint32>{0, 1, 2, 3};
        QTest::newRow("delete two") << 0 << QList<qint32>{3, 1};
        QTest::newRow("cut one") << 1 << QList<qint32>{2};
        QTest::newRow("paste") << 2 << QList<qint32>{};
        QTest::newRow("set group") << 3 << QList<qint32>{1, 2};
        QTest::newRow("add to group") << 4 << QList<qint32>{0, 3};
    }
    void undoPutsTablesAndFileBack()
    {
        QFETCH(int, command);
        QFETCH(QList<qint32>, selection);
        CommandsFixture f;
        // A host of another table on the clipboard, for the paste.
        HostTable other = f.app.inventory.hostTable;
        HostRecord pasted = other.at(0);
        pasted.hostName = u"pasted"_s;
        pasted.macAddress = u"02:00:00:00:00:99"_s;
        other.store(0, pasted);
        copySelectedHostsToClipboard(f.app.services(), other, {0});
        f.app.hostsFile().saveHostsList(f.app.inventory.currentHostsFile, f.app.inventory.hostTable,
                                        f.app.inventory.groupTable);
        const QStringList atStart = tableText(f.app.inventory);
        QCOMPARE(fileText(f.app.inventory.currentHostsFile), atStart);
        QVERIFY(!f.commands.undoHistory().canUndo());

        f.selected = selection;
        const std::function<void()> run[] = {
            [&] { f.commands.deleteSelectedHosts(); }, [&] { f.commands.cutSelectedHosts(); },
            [&] { f.commands.pasteHosts(); }, [&] { f.commands.setGroupOfSelection(2); },
            [&] {
                f.commands.addSelectionToGroup(1);
            }};
        run[command]();
        QVERIFY(tableText(f.app.inventory) != atStart);
        QCOMPARE(f.commands.undoHistory().stepCount(), 1);

        f.selected.clear();
        f.commands.undoLastChange();
        QCOMPARE(tableText(f.app.inventory), atStart);
        QCOMPARE(fileText(f.app.inventory.currentHostsFile), atStart);
        QVERIFY(!f.commands.undoHistory().canUndo());
        QCOMPARE(f.app.inventory.hostTable.indexOfMac(u"02:00:00:00:00:04"_s), 3);
    }

    // Several steps go back one by one to the tables at start; a command that changed nothing is
    // no step, and an undo with none left changes nothing.
    void undoStepsBackToTheStart()
    {
        CommandsFixture f;
        const QStringList atStart = tableText(f.app.inventory);
        f.selected = {0};
        f.commands.setGroupOfSelection(2);
        const QStringList afterFirst = tableText(f.app.inventory);
        f.commands.setGroupOfSelection(2); // the same again: nothing changes
        f.selected = {0, 1, 2, 3};
        f.commands.deleteSelectedHosts();
        QCOMPARE(f.app.inventory.hostCount, 0);
        QCOMPARE(f.commands.undoHistory().stepCount(), 2);

        f.commands.undoLastChange();
        QCOMPARE(tableText(f.app.inventory), afterFirst);
        f.commands.undoLastChange();
        QCOMPARE(tableText(f.app.inventory), atStart);
        const int saves = f.saves;
        f.commands.undoLastChange();
        QCOMPARE(tableText(f.app.inventory), atStart);
        QCOMPARE(f.saves, saves);
    }

    // What the status cycle found out since is not undone: an undone group change keeps the state.
    void undoKeepsWhatTheStatusCycleFound()
    {
        CommandsFixture f;
        f.selected = {1};
        f.commands.setGroupOfSelection(0);
        HostRecord host = f.app.inventory.hostTable.at(1);
        host.state = StateOnline;
        host.statusText = u"Online"_s;
        f.app.inventory.hostTable.store(1, host);
        f.commands.undoLastChange();
        QCOMPARE(f.groupsOf(1), u"Office2,Lab"_s);
        QCOMPARE(f.app.inventory.hostTable.at(1).state, qint32(StateOnline));
        QCOMPARE(f.app.inventory.hostTable.at(1).statusText, u"Online"_s);
    }

    void exitOnlyAsks()
    {
        CommandsFixture f;
        f.commands.exitProgram();
        QCOMPARE(f.exits, 1);
        QCOMPARE(f.saves, 0);
    }
};

// No widget is used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestMenuCommands)
#include "tst_menucommands.moc"

#include "core/listseam.h"
#include "fileformats/xmlhostsfile.h"
#include "hostsfilefixture.h"
#include "settings/appsettings.h"
#include "ui/hostsfilewindow/hostsfilecommands.h"
#include "ui/hostsfilewindow/hostsfileselection.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Takes the place of the window's lists. The tests read just the two counters, so the remaining
// overrides do nothing or return an empty list.
class CountingLists : public ListSeam
{
public:
    int hostRefreshes = 0;
    int groupRefreshes = 0;
    void refreshHostList() override { ++hostRefreshes; }
    void refreshGroupList(bool) override { ++groupRefreshes; }
    void clearHostSelection() override {}
    QStringList groupEntries() const override { return {}; }
    void selectGroupEntries(const QList<int>&) override {}
};

// The address is the same for each host made here, so the tests tell hosts apart by name and MAC
// address.
HostRecord host(const QString& name, const QString& mac)
{
    HostRecord h;
    h.hostName = name;
    h.macAddress = mac;
    h.ipAddress = u"192.0.2.7"_s;
    return h;
}

// A hosts folder in the per-user data folder of a temporary XDG data home.
struct FolderFixture : HostsFileFixture
{
    QTemporaryDir home;
    HostsFolder folder;
    AppSettings settings;
    int settingsSaves = 0;

    FolderFixture()
    {
        // The variable belongs to the whole process. Each new fixture overwrites it with its own
        // temporary home, so one test does not see the files of another.
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        // The member was already constructed before this body ran, and so before the variable was
        // set; it is replaced by one built afterwards.
        folder = HostsFolder();
    }

    // Pass as current the full path of the file in use, or nothing if no file is in use. The
    // callback counts saves in this fixture, so the returned object must not outlive it.
    HostsFileSelection selection(const QString& current = {})
    {
        return HostsFileSelection(t.services, settings, folder, current, [this] { ++settingsSaves; });
    }

    // Writes a hosts file and returns its full path. The hosts go through an inventory and a
    // registry of their own, so the fixture's inventory, which the tests check, stays untouched.
    // Without hosts a file is still written, which is enough for tests that need just a name in
    // the folder.
    QString file(const QString& name, const QList<HostRecord>& hosts = {})
    {
        // A new fixture starts without the folder, so it has to exist before the first file is
        // written.
        folder.ensureExists();
        HostInventory other;
        HostRegistry otherRegistry(other, t.services);
        for (HostRecord h : hosts)
            otherRegistry.addHost(h, true);
        HostsFile writer(t.services, otherRegistry, other);
        const QString path = folder.filePath(name);
        writer.saveHostsList(path, other.hostTable, other.groupTable);
        return path;
    }
};

} // namespace

class TestHostsFileSelection : public QObject
{
    Q_OBJECT

private slots:
    // Both names are part of the folder path, Tessvan/Quorvel below the data home. Qt Test runs
    // this slot before the tests, so the names are in place when the first fixture asks for its
    // folder.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(u"Tessvan"_s);
        QCoreApplication::setApplicationName(u"Quorvel"_s);
    }

    void folderIsThePerUserDataFolderAndListsOnlyHostsFiles()
    {
        FolderFixture f;
        QCOMPARE(f.folder.path(), QDir::cleanPath(f.home.filePath(u"Tessvan/Quorvel"_s)));
        // Building the fixture must not create the folder as a side effect; the first call of
        // files() does.
        QVERIFY(!QFileInfo::exists(f.folder.path()));
        HostsFileSelection s = f.selection();
        QCOMPARE(s.files(), QStringList());
        QVERIFY(QFileInfo(f.folder.path()).isDir()); // created when the window lists it
        // The names probe the filter: A.MP has its extension in capitals and must be listed, while
        // x.xml.bak contains ".xml" but does not end in it.
        for (const char* name : {"b.xml", "A.MP", "notes.txt", "c.mp", "x.xml.bak"})
            QVERIFY(writeFile(f.folder.filePath(QLatin1String(name)), "x"));
        // A folder with a matching name must not be taken for a hosts file.
        QVERIFY(QDir(f.folder.path()).mkdir(u"dir.xml"_s));
        QCOMPARE(s.files(), (QStringList{u"A.MP"_s, u"b.xml"_s, u"c.mp"_s}));
    }

    void createWithProposedNameMakesAnEmptyXmlFile()
    {
        FolderFixture f;
        f.t.prompts.inputs = {u"NO_NAME"_s};
        HostsFileSelection s = f.selection();
        QCOMPARE(s.createFile(), u"NO_NAME.xml"_s);
        QCOMPARE(fileBytes(f.folder.filePath(u"NO_NAME.xml"_s)), XmlHostsFile::emptyDocument());
        QVERIFY(s.files().contains(u"NO_NAME.xml"_s));
        // The name prompt is recorded in the same list as the yes/no questions. One entry
        // therefore also proves that nothing was asked about replacing.
        QCOMPARE(f.t.prompts.questions,
                 QStringList{u"Enter the name for the new file. (Without extension)"_s});
    }

    void createRefusesNamesThatAreNotNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("saysWhy");
        // The value is a null string, and for it the test queues no input at all, which plays the
        // cancelled prompt. This is the one row that expects no message.
        QTest::newRow("cancelled or empty: nothing, silently") << QString() << false;
        QTest::newRow("blank") << u"   "_s << true;
        // From Tessvan/Quorvel this name would lead to Tessvan/escape.xml, outside the hosts
        // folder. The last check of the test looks for exactly that file.
        QTest::newRow("slash") << u"../escape"_s << true;
        QTest::newRow("absolute path") << u"/tmp/hosts"_s << true;
        // On Linux a backslash may be part of a file name, so it takes a rule of its own to refuse
        // it like the slash.
        QTest::newRow("backslash") << u"sub\\hosts"_s << true;
        QTest::newRow("dot") << u"."_s << true;
        QTest::newRow("dot dot") << u".."_s << true;
    }
    void createRefusesNamesThatAreNotNames()
    {
        QFETCH(QString, typed);
        QFETCH(bool, saysWhy);
        FolderFixture f;
        if (!typed.isNull())
            f.t.prompts.inputs = {typed};
        HostsFileSelection s = f.selection();
        QCOMPARE(s.createFile(), QString());
        QCOMPARE(s.files(), QStringList());
        QCOMPARE(f.t.prompts.messages.size(), saysWhy ? 1 : 0);
        QVERIFY(!QFileInfo::exists(f.home.filePath(u"Tessvan/escape.xml"_s)));
    }

    void createOverExistingFileAsksFirstDefaultNo_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("no answer: the safe default keeps it") << QList<bool>{} << false;
        QTest::newRow("No keeps it") << QList<bool>{false} << false;
        QTest::newRow("Yes replaces it") << QList<bool>{true} << true;
    }
    void createOverExistingFileAsksFirstDefaultNo()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(bool, replaced);
        FolderFixture f;
        const QString path = f.file(u"office.xml"_s, {host(u"pc1"_s, u"00:11:22:33:44:01"_s)});
        const QByteArray before = fileBytes(path);
        f.t.prompts.inputs = {u"office"_s};
        f.t.prompts.yesNoAnswers = answers;
        // Another file is named as the one in use; otherwise office.xml would be refused as the
        // current file and the replace question would not come up.
        HostsFileSelection s = f.selection(f.folder.filePath(u"other.xml"_s));
        QCOMPARE(s.createFile(), replaced ? u"office.xml"_s : QString());
        // The first entry is the prompt for the name, the second the question about replacing.
        QCOMPARE(f.t.prompts.questions.size(), 2);
        QVERIFY(f.t.prompts.questions.last().contains(u"office.xml exists already"_s));
        QCOMPARE(fileBytes(path), replaced ? XmlHostsFile::emptyDocument() : before);
    }

    void theFileInUseIsNeverRecreatedEmpty()
    {
        FolderFixture f;
        const QString path = f.file(u"office.xml"_s, {host(u"pc1"_s, u"00:11:22:33:44:01"_s)});
        const QByteArray before = fileBytes(path);
        // Typed with its extension this time: it must be matched with the file in use and not
        // become office.xml.xml.
        f.t.prompts.inputs = {u"office.xml"_s};
        // A Yes lies ready, so if the code did get as far as the replace question, the file would
        // be emptied and the byte comparison would fail.
        f.t.prompts.yesNoAnswers = {true};
        HostsFileSelection s = f.selection(path);
        QCOMPARE(s.createFile(), QString());
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(f.t.prompts.messages.size(), 1);
        QVERIFY(f.t.prompts.messages.first().text.contains(u"in use"_s));
    }

    void deleteAsksAndNoKeepsTheFile()
    {
        FolderFixture f;
        const QString path = f.file(u"old.xml"_s);
        HostsFileSelection s = f.selection();
        QVERIFY(!s.deleteFile(QString())); // nothing selected: nothing asked
        QVERIFY(f.t.prompts.questions.isEmpty());
        f.t.prompts.yesNoAnswers = {false};
        QVERIFY(!s.deleteFile(u"old.xml"_s));
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(f.t.prompts.questions,
                 QStringList{u"Delete file?: Are you sure that you want to delete the file: old.xml?"_s});
        f.t.prompts.yesNoAnswers = {true};
        QVERIFY(s.deleteFile(u"old.xml"_s));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!s.deleteFile(u"../old.xml"_s)); // a path is never a listed name
    }

    void standardFileAndWizard()
    {
        FolderFixture f;
        f.file(u"office.xml"_s);
        HostsFileSelection s = f.selection();
        QCOMPARE(s.standardFileText(), u"None"_s);
        QVERIFY(!s.useAsStandard(QString()));
        QCOMPARE(f.settingsSaves, 0);
        QVERIFY(s.useAsStandard(u"office.xml"_s));
        // The setting holds the full path, while standardFileText() shows the bare file name.
        QCOMPARE(f.settings.standardHostsFile, f.folder.filePath(u"office.xml"_s));
        QCOMPARE(s.chosenFile(), f.folder.filePath(u"office.xml"_s));
        QCOMPARE(s.standardFileText(), u"office.xml"_s);
        QCOMPARE(f.settingsSaves, 1);
        // Going back to the wizard clears the setting and counts as a change to be saved, hence
        // two saves in all.
        s.useWizard();
        QCOMPARE(f.settings.standardHostsFile, QString());
        QCOMPARE(s.standardFileText(), u"None"_s);
        QCOMPARE(f.settingsSaves, 2);
    }

    void okChoosesAndCancelAlwaysAnswersNone()
    {
        FolderFixture f;
        f.file(u"office.xml"_s);
        HostsFileSelection s = f.selection();
        QVERIFY(!s.accept(QString()));
        QCOMPARE(s.chosenFile(), QString());
        QVERIFY(s.accept(u"office.xml"_s));
        QCOMPARE(s.chosenFile(), f.folder.filePath(u"office.xml"_s));
        // Both accept() and this call leave a chosen file behind, so the empty result after
        // cancel() shows that it clears the choice and does not restore an earlier one.
        s.useAsStandard(u"office.xml"_s);
        s.cancel();
        QCOMPARE(s.chosenFile(), QString());
        // The standard file chosen before Cancel stays chosen for the next start.
        QCOMPARE(f.settings.standardHostsFile, f.folder.filePath(u"office.xml"_s));
    }

    void switchingSavesFirstAndCancelKeepsTheOldFile()
    {
        FolderFixture f;
        const QString first = f.file(u"first.xml"_s, {host(u"pc1"_s, u"00:11:22:33:44:01"_s)});
        const QString second = f.file(u"second.xml"_s, {host(u"nas"_s, u"00:11:22:33:44:02"_s)});
        QVERIFY(f.hostsFile.loadFile(first, false));
        HostRecord added = host(u"pc2"_s, u"00:11:22:33:44:03"_s);
        // Added after loading, so pc2 exists in memory alone. Finding it in first.xml later proves
        // that the switch wrote the file.
        f.registry.addHost(added, true);
        HostsFileCommands commands(f.t.services, f.hostsFile, f.folder);
        CountingLists lists;
        commands.setListSeam(&lists);

        // The callable plays the window that picks a file; an empty path means Cancel. Afterwards
        // the old file must be current again with both hosts, pc1 from the file and pc2 from
        // memory.
        commands.chooseNewHostsFile([] { return QString(); });
        QCOMPARE(f.inventory.currentHostsFile, first);
        QCOMPARE(f.inventory.hostCount, 2);
        QVERIFY(fileBytes(first).contains("pc2")); // saved before the window showed

        // Starts as a text that cannot be the result, so the check below fails if the callable is
        // not run. While the window is open the inventory must have no current file.
        QString currentWhileChoosing = u"unset"_s;
        commands.chooseNewHostsFile([&] {
            currentWhileChoosing = f.inventory.currentHostsFile;
            return second;
        });
        QCOMPARE(currentWhileChoosing, QString());
        QCOMPARE(f.inventory.currentHostsFile, second);
        // second.xml holds just nas; a count of 3 would mean that the hosts of the first file were
        // carried over.
        QCOMPARE(f.inventory.hostCount, 1);
        QCOMPARE(f.inventory.hostTable[0].hostName, u"nas"_s);
        // Counted over both calls, the cancelled switch and the completed one.
        QCOMPARE(lists.groupRefreshes, 2);
    }

    void importReplacesSameMacThenSavesOnce()
    {
        FolderFixture f;
        const QString current = f.file(u"current.xml"_s, {host(u"pc1"_s, u"00:11:22:33:44:01"_s),
                                                          host(u"pc2"_s, u"00:11:22:33:44:02"_s)});
        const QString other = f.file(u"other.xml"_s, {host(u"pc2-renamed"_s, u"00:11:22:33:44:02"_s),
                                                      host(u"pc3"_s, u"00:11:22:33:44:03"_s)});
        QVERIFY(f.hostsFile.loadFile(current, false));
        HostsFileCommands commands(f.t.services, f.hostsFile, f.folder);
        CountingLists lists;
        commands.setListSeam(&lists);

        QVERIFY(!commands.importHostsFile()); // the dialog cancelled
        // Each filter says what it shows.
        QCOMPARE(f.t.prompts.openFilters, (QStringList{u"XML Files (*.xml)"_s, u"MP Files (*.mp)"_s}));
        QCOMPARE(f.inventory.hostCount, 2);
        QCOMPARE(lists.hostRefreshes, 0);

        f.t.prompts.openFiles = {other};
        QVERIFY(commands.importHostsFile());
        QCOMPARE(f.inventory.hostCount, 3);
        QCOMPARE(f.inventory.currentHostsFile, current);
        const QByteArray saved = fileBytes(current);
        QVERIFY(saved.contains("pc2-renamed"));
        QVERIFY(saved.contains("pc3"));
        QVERIFY(!saved.contains("<HostName>pc2</HostName>"));
        QCOMPARE(lists.hostRefreshes, 1);
        QCOMPARE(lists.groupRefreshes, 1);

        QVERIFY(!commands.importHostsFile()); // cancelled again after an import: nothing
        QCOMPARE(f.inventory.hostCount, 3);
    }

    void newFileNeverEmptiesAnExistingOneUnasked()
    {
        FolderFixture f;
        const QString current = f.file(u"current.xml"_s, {host(u"pc1"_s, u"00:11:22:33:44:01"_s)});
        const QString other = f.file(u"other.xml"_s, {host(u"pc2"_s, u"00:11:22:33:44:02"_s)});
        QVERIFY(f.hostsFile.loadFile(current, false));
        HostsFileCommands commands(f.t.services, f.hostsFile, f.folder);
        const QByteArray currentBefore = fileBytes(current);
        const QByteArray otherBefore = fileBytes(other);

        // Without its extension this still means current.xml, the file that is loaded. The Yes
        // queued next would allow emptying it if a question were asked.
        f.t.prompts.inputs = {u"current"_s};
        f.t.prompts.yesNoAnswers = {true};
        QVERIFY(!commands.newHostsFile());
        QCOMPARE(fileBytes(current), currentBefore);
        QCOMPARE(f.inventory.currentHostsFile, current);
        QCOMPARE(f.inventory.hostCount, 1);

        QCOMPARE(f.t.prompts.yesNoAnswers.size(), 1); // refused before any question
        // The Yes is still queued and would answer the next question, so it has to go before the
        // part that relies on the default answer.
        f.t.prompts.yesNoAnswers.clear();
        f.t.prompts.inputs = {u"other"_s}; // no answer to the question: No
        QVERIFY(!commands.newHostsFile());
        QCOMPARE(fileBytes(other), otherBefore);

        f.t.prompts.inputs = {u"fresh"_s};
        // No fresh.xml exists, so no question stands in the way. The new file becomes the current
        // one with an empty table, and current.xml must keep its bytes.
        QVERIFY(commands.newHostsFile());
        QCOMPARE(f.inventory.currentHostsFile, f.folder.filePath(u"fresh.xml"_s));
        QCOMPARE(f.inventory.hostCount, 0);
        QCOMPARE(fileBytes(current), currentBefore);
    }
};

QTEST_GUILESS_MAIN(TestHostsFileSelection)
#include "tst_hostsfileselection.moc"

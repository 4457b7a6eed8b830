/*
 * Runs ScanSave against real files in a temporary folder and checks its outcome, its questions and
 * the hosts that end up on disk. Answers are scripted through TestServices: a test fills inputs
 * and yesNoAnswers before the save and looks at questions and messages afterwards. saveInFolder()
 * asks for a file name, while saveToPath() is given the whole path. An entry is either plain text
 * that must be parsed, as made by typed(), or text together with the found host. readBack() loads
 * a written file into objects of its own, apart from those used for saving.
 */
#include "core/hostinventory.h"
#include "core/hostregistry.h"
#include "fileformats/hostsfile.h"
#include "scanner/scansave.h"
#include "support/testservices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {
const QString Pc1 = QStringLiteral("Found: pc1 (02:00:00:00:00:01 / 192.168.1.5)");
const QString Pc2 = QStringLiteral("Found: pc2 (02:00:00:00:00:02 / 192.168.1.6)");
// The name equals the address, as for a host without a name, and the missing MAC makes the save
// ask about it.
const QString NoMac = QStringLiteral("Found: 192.168.1.7 (??? / 192.168.1.7)");
const QString Network = QStringLiteral("192.168.1.0");

// Lines as the user typed them: only their text tells the host.
QList<ScanEntry> typed(const QStringList& lines)
{
    // The second field of an entry is the found host. Leaving it empty forces the save to read the
    // line's text.
    QList<ScanEntry> entries;
    for (const QString& line : lines)
        entries.append({line, std::nullopt});
    return entries;
}
} // namespace

// Save File of the scanner on real files: the questions it asks and the hosts files it writes.
class TestScanSave : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unknownMacAskedFirst_data();
    void unknownMacAskedFirst();
    void savingTwiceWritesEachSavesLines();
    void existingFileAskedAbout_data();
    void existingFileAskedAbout();
    void nameWithSeparatorRefused_data();
    void nameWithSeparatorRefused();
    void nothingToSaveOrNoName();
    void unreadableLineSkipped();
    void ownTitleWithTheShippedTexts();
    void foundHostSavedWithItsOwnValues_data();
    void foundHostSavedWithItsOwnValues();
    void symbolicLinkRefused_data();
    void symbolicLinkRefused();

private:
    // The hosts of a saved file, read back by the program's own loader.
    QList<HostRecord> readBack(const QString& path);
    // Only a path: init() does not create the folder. Tests that need a file in it beforehand make
    // it themselves, and others check that a failed save did not create it.
    QString folder() const { return m_dir->filePath(QStringLiteral("hosts")); }

    // Declared in the order in which init() builds them, as later objects hold references to
    // earlier ones. The temporary folder comes first and so outlives everything that may use its
    // files.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestServices> m_t;
    std::unique_ptr<HostInventory> m_inventory;
    std::unique_ptr<HostRegistry> m_registry;
    std::unique_ptr<HostsFile> m_hostsFile;
};

void TestScanSave::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_t = std::make_unique<TestServices>();
    m_inventory = std::make_unique<HostInventory>();
    m_registry = std::make_unique<HostRegistry>(*m_inventory, m_t->services);
    m_hostsFile = std::make_unique<HostsFile>(m_t->services, *m_registry, *m_inventory);
}

void TestScanSave::cleanup()
{
    // Reverse order of init(); dropping m_dir at the end deletes the files on disk.
    m_hostsFile.reset();
    m_registry.reset();
    m_inventory.reset();
    m_t.reset();
    m_dir.reset();
}

QList<HostRecord> TestScanSave::readBack(const QString& path)
{
    // Services and inventory of its own keep the saving side out of the result. A file that cannot
    // be loaded gives an empty list, so callers compare the size before they use at(0).
    TestServices t;
    HostInventory inventory;
    HostRegistry registry(inventory, t.services);
    HostsFile file(t.services, registry, inventory);
    if (!file.loadFile(path, false))
        return {};
    QList<HostRecord> hosts;
    for (qint32 i = 0; i < inventory.hostCount; ++i)
        hosts.append(inventory.hostTable.at(i));
    return hosts;
}

void TestScanSave::unknownMacAskedFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("No drops the line") << false;
    QTest::newRow("Yes keeps it with ???") << true;
}

void TestScanSave::unknownMacAskedFirst()
{
    QFETCH(bool, yes);
    m_t->prompts.inputs = {QStringLiteral("office")};
    m_t->prompts.yesNoAnswers = {yes};
    // The group table belongs to m_inventory, which has to outlive the save object.
    ScanSave save(m_t->services, *m_hostsFile, m_inventory->groupTable);
    QString path;
    // Leaving out a host is not a failure: the outcome is Saved whichever way the question is
    // answered.
    QCOMPARE(save.saveInFolder(typed({Pc1, NoMac}), folder(), Network, &path), ScanSave::Outcome::Saved);
    QCOMPARE(path, QDir(folder()).filePath(QStringLiteral("office.xml")));

    // The name is asked first, then one question for the line without a MAC. Pc1 has a full MAC
    // and causes none.
    QCOMPARE(m_t->prompts.questions.size(), 2);
    QCOMPARE(m_t->prompts.questions.at(0),
             QStringLiteral("Please enter a name for the new file. (Without extension!)"));
    QCOMPARE(m_t->prompts.questions.at(1),
             QStringLiteral(
                 "Warning: The host 192.168.1.7 (192.168.1.7 / ?\?\?) does not have a valid MAC address. "
                 "Save it anyways?"));
    const QList<HostRecord> hosts = readBack(path);
    QCOMPARE(hosts.size(), yes ? 2 : 1);
    QCOMPARE(hosts.at(0).hostName, QStringLiteral("pc1"));
    QCOMPARE(hosts.at(0).ipAddress, QStringLiteral("192.168.1.5"));
    QCOMPARE(hosts.at(0).macAddress, QStringLiteral("02:00:00:00:00:01"));
    QCOMPARE(hosts.at(0).subnetAddress, Network);
    QCOMPARE(hosts.at(0).subnetMask, QStringLiteral("255.255.255.0"));
    QVERIFY(!hosts.at(0).isDynamicHost);
    QVERIFY(!hosts.at(0).wakeOnAlarm);
    if (yes)
        QCOMPARE(hosts.at(1).macAddress, QStringLiteral("???"));
}

// Both saves use the same ScanSave object. The second file must hold pc2 alone, which shows that
// nothing is carried over from the first save.
void TestScanSave::savingTwiceWritesEachSavesLines()
{
    m_t->prompts.inputs = {QStringLiteral("first"), QStringLiteral("second")};
    ScanSave save(m_t->services, *m_hostsFile, m_inventory->groupTable);
    QString first;
    QString second;
    QCOMPARE(save.saveInFolder(typed({Pc1, Pc2}), folder(), Network, &first), ScanSave::Outcome::Saved);
    QCOMPARE(save.saveInFolder(typed({Pc2}), folder(), Network, &second), ScanSave::Outcome::Saved);
    QCOMPARE(readBack(first).size(), 2);
    const QList<HostRecord> again = readBack(second);
    QCOMPARE(again.size(), 1);
    QCOMPARE(again.at(0).hostName, QStringLiteral("pc2"));
}

void TestScanSave::existingFileAskedAbout_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("yes");
    QTest::newRow("other file, No keeps it") << false << false;
    QTest::newRow("other file, Yes replaces it") << false << true;
    QTest::newRow("current hosts file, No keeps it") << true << false;
    QTest::newRow("current hosts file, Yes replaces it") << true << true;
}

void TestScanSave::existingFileAskedAbout()
{
    QFETCH(bool, current);
    QFETCH(bool, yes);
    QDir().mkpath(folder());
    const QString path = QDir(folder()).filePath(QStringLiteral("office.xml"));
    {
        // The block closes the file, so its content is on disk before the save looks at it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    // Makes the target the hosts file in use. The question and the result must be the same as for
    // any other file.
    if (current)
        m_inventory->currentHostsFile = path;
    m_t->prompts.inputs = {QStringLiteral("office")};
    m_t->prompts.yesNoAnswers = {yes};
    ScanSave save(m_t->services, *m_hostsFile, m_inventory->groupTable);
    QCOMPARE(save.saveInFolder(typed({Pc1}), folder(), Network),
             yes ? ScanSave::Outcome::Saved : ScanSave::Outcome::Cancelled);
    // The name, then the question about the existing file. Pc1 has a valid MAC, so no third one
    // comes in between.
    QCOMPARE(m_t->prompts.questions.size(), 2);
    QVERIFY2(m_t->prompts.questions.at(1).contains(QStringLiteral("already exists")),
             qPrintable(m_t->prompts.questions.at(1)));
    // "kept" is no hosts file, so loading one host proves the file was replaced, while the
    // unchanged bytes prove it was left alone.
    if (yes) {
        QCOMPARE(readBack(path).size(), 1);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept"));
    }
}

void TestScanSave::nameWithSeparatorRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("up and out") << QStringLiteral("../outside");
    QTest::newRow("sub folder") << QStringLiteral("sub/office");
    // The name is sub\office. On Linux a backslash is an ordinary character in a file name, yet it
    // is refused like the slash.
    QTest::newRow("backslash") << QStringLiteral("sub\\office");
    // QDir::filePath() returns an absolute name unchanged, so joining it to the folder would not
    // keep the file inside.
    QTest::newRow("absolute") << QStringLiteral("/tmp/office");
}

void TestScanSave::nameWithSeparatorRefused()
{
    QFETCH(QString, name);
    m_t->prompts.inputs = {name};
    ScanSave save(m_t->services, *m_hostsFile, m_inventory->groupTable);
    QCOMPARE(save.saveInFolder(typed({Pc1}), folder(), Network), ScanSave::Outcome::Refused);
    // The user is told once why nothing was saved.
    QCOMPARE(m_t->prompts.messages.size(), 1);
    // Nothing written anywhere under the temporary folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// Covers the ways out before anything is written. An empty list ends the save even before the name
// is asked, which is why no question may be recorded at that point.
void TestScanSave::nothingToSaveOrNoName()
{
    ScanSave save(m_t->services, *m_hostsFile, m_inventory->groupTable);
    QCOMPARE(save.saveInFolder(typed({}), folder(), Network), ScanSave::Outcome::NothingToSave);
    QVERIFY(m_t->prompts.questions.isEmpty());
    // The input box cancelled, then answered empty.
    QCOMPARE(save.saveInFolder(typed({Pc1}), folder(), Network), ScanSave::Outcome::Cancelled);
    m_t->prompts.inputs = {QString()};
    QCOMPARE(save.saveInFolder(typed({Pc1}), folder(), Network), ScanSave::Outcome::Cancelled);
    // None of the three calls may create the folder, so it is made only once there is a name and
    // something to write.
    QVERIFY(!QDir(folder()).exists());
}

void TestScanSave::unreadableLineSkipped()
{
    m_t->prompts.inputs = {QStringLiteral("office")};
    ScanSave save(m_t->services, *m_hostsFile, m_inventory->groupTable);
    QString path;
    // The first line has neither parentheses nor a slash and cannot be split. It is left out while
    // the save goes on, so the file holds only pc2.
    QCOMPARE(save.saveInFolder(typed({QStringLiteral("pc9 without marks"), Pc2}), folder(), Network, &path),
             ScanSave::Outcome::Saved);
    const QList<HostRecord> hosts = readBack(path);
    QCOMPARE(hosts.size(), 1);
    QCOMPARE(hosts.at(0).hostName, QStringLiteral("pc2"));
    // The skipped line must show up in the log with its own text. contains() leaves the wording
    // around it open.
    QVERIFY(std::any_of(m_t->lines.cbegin(), m_t->lines.cend(),
                        [](const QString& l) { return l.contains(QStringLiteral("pc9 without marks")); }));
}

void TestScanSave::foundHostSavedWithItsOwnValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("savedName");
    QTest::newRow("name that looks like a MAC and address")
        << QStringLiteral("x(11:22:33:44:55:66/198.51.100.250)y")
        << QStringLiteral("x(11:22:33:44:55:66/198.51.100.250)y");
    // The name starts with the prefix that is taken off a list line. It must be saved whole, which
    // shows that the name does not pass through the line parser.
    QTest::newRow("name with its own line mark")
        << QStringLiteral("Found: a (b / c)") << QStringLiteral("Found: a (b / c)");
    // Every control character becomes one question mark: the escape after "pc" gives the first,
    // and bell, carriage return, line feed and tab give the four before the 1. The printable
    // "]0;x" between them stays.
    QTest::newRow("control characters")
        << QStringLiteral("pc\x1b]0;x\x07\r\n\t1") << QStringLiteral("pc?]0;x????1");
    // The literal is in two pieces because a hex escape takes in every hex digit that follows;
    // written together, the 2 would become part of the character.
    QTest::newRow("C1 character") << QString::fromUtf16(u"pc\x9b"
                                                        "2J")
                                  << QStringLiteral("pc?2J");
}

// The text and the found host are both given, as in an untouched line of the list. MAC, address
// and name must come from the host; only control characters in the name are replaced.
void TestScanSave::foundHostSavedWithItsOwnValues()
{
    QFETCH(QString, name);
    QFETCH(QString, savedName);
    m_t->prompts.inputs = {QStringLiteral("office")};
    const ScanLine found{name, QStringLiteral("02:00:00:00:00:07"), QStringLiteral("192.168.1.7")};
    ScanSave save(m_t->services, *m_hostsFile, m_inventory->groupTable);
    QString path;
    // The entry's text is what the list shows; the host itself is what is saved.
    QCOMPARE(save.saveInFolder({{QStringLiteral("Found: ") + name +
                                     QStringLiteral(" (02:00:00:00:00:07 / "
                                                    "192.168.1.7)"),
                                 found}},
                               folder(), Network, &path),
             ScanSave::Outcome::Saved);
    const QList<HostRecord> hosts = readBack(path);
    QCOMPARE(hosts.size(), 1);
    // Equal to the given name except in the rows with control characters.
    QCOMPARE(hosts.at(0).hostName, savedName);
    QCOMPARE(hosts.at(0).macAddress, found.macAddress);
    QCOMPARE(hosts.at(0).ipAddress, found.address);
    QCOMPARE(hosts.at(0).subnetAddress, Network);
}

// A dangling link matters on its own: a check for whether the file exists follows the link and
// reports nothing there, although writing would create the target.
void TestScanSave::symbolicLinkRefused_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::newRow("dangling link") << true;
    QTest::newRow("link to a file") << false;
}

void TestScanSave::symbolicLinkRefused()
{
    QFETCH(bool, dangling);
    // Another user's link in a shared folder, aimed at a file of the user who saves.
    const QString target = m_dir->filePath(QStringLiteral("victim.xml"));
    if (!dangling) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    QDir().mkpath(folder());
    const QString link = QDir(folder()).filePath(QStringLiteral("office.xml"));
    // QFile::link() does not need the target to exist, which is what makes the dangling row
    // possible.
    QVERIFY(QFile::link(target, link));
    m_t->prompts.inputs = {QStringLiteral("office")};
    // Yes is ready for every question, so a refusal cannot come from a declined prompt.
    m_t->prompts.yesNoAnswers = {true, true};
    ScanSave save(m_t->services, *m_hostsFile, m_inventory->groupTable);
    QCOMPARE(save.saveInFolder(typed({Pc1}), folder(), Network), ScanSave::Outcome::Refused);
    // The path is given here, so no name is asked, and the link must be refused on this way in as
    // well.
    QCOMPARE(save.saveToPath(typed({Pc1}), link, Network), ScanSave::Outcome::Refused);
    // In the dangling row the target must still be missing, as a write through the link would have
    // created it.
    QCOMPARE(QFileInfo(target).exists(), !dangling);
    if (!dangling) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept"));
    }
    // The link must also not be swapped for a plain file.
    QVERIFY(QFileInfo(link).isSymbolicLink());
    // One message for each of the two refused saves.
    QCOMPARE(m_t->prompts.messages.size(), 2);
    QVERIFY(m_t->logged(QStringLiteral("Warning: Scan: The file %1 is a symbolic link; the scan is saved "
                                       "only to a plain file.")
                            .arg(link)));
}

// Save File asks under its own title; it once borrowed the hosts-file window's "Create empty file".
void TestScanSave::ownTitleWithTheShippedTexts()
{
    // Reads the English file from the source tree, so the title is checked in the text users see
    // and not in the built-in one.
    m_t->lang.loadLanguageFile(QStringLiteral(ZUVO_SOURCE_DIR "/data/lang/English.lng"));
    QVERIFY(!m_t->lang.languageLoadFailed());
    QDir().mkpath(folder());
    QFile existing(QDir(folder()).filePath(QStringLiteral("office.xml")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    // An empty file is enough to bring up the question about replacing it. No yes/no answer is
    // scripted, and the save then ends as Cancelled.
    existing.close();
    m_t->prompts.inputs = {QStringLiteral("office")};
    ScanSave save(m_t->services, *m_hostsFile, m_inventory->groupTable);
    QCOMPARE(save.saveInFolder(typed({Pc1}), folder(), Network), ScanSave::Outcome::Cancelled);
    QVERIFY(!m_t->prompts.questions.isEmpty());
    // The question about replacing is the last one asked. Its recorded text starts with the title,
    // so the beginning is what gets compared.
    const QString replace = m_t->prompts.questions.constLast();
    QVERIFY2(replace.startsWith(QStringLiteral("Save file: ")), qPrintable(replace));
}

QTEST_GUILESS_MAIN(TestScanSave)
#include "tst_scansave.moc"

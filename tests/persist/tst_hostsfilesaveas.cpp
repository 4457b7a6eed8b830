/*
 * Runs saveHostsFileAs against real files in temporary folders, with queued answers in place of
 * the dialogs, and checks the return value, the dialog request, the bytes written and the
 * inventory's current file. A test function reads a row of its _data table, builds a SaveAsFixture
 * with one registered host and two groups, and sets the current file and the queued answers before
 * it makes the call. What was saved is then loaded through a separate HostsFileFixture, which
 * checks writer and reader together. An empty startOfFile means that the save must fail and the
 * current file must stay as it was.
 */
#include "hostsfilefixture.h"
#include "ui/menus/hostsfilesaveas.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Also keeps what the save dialog was asked with.
class SaveDialogPrompts : public RecordingPrompts
{
public:
    QStringList asked; // title | proposed name | filters
    QString chooseSaveFile(const QString& title, const QString& proposed, const QStringList& filters) override
    {
        // Recorded before the base class answers, so a request that ends in Cancel is kept too.
        // Joining the three parts into one string lets a single comparison cover them.
        asked.append(title + u'|' + proposed + u'|' + filters.join(u';'));
        return RecordingPrompts::chooseSaveFile(title, proposed, filters);
    }
};

struct SaveAsFixture
{
    // The members are built in the order they are declared, and the later ones take the earlier
    // ones as arguments: services needs t and prompts, registry needs inventory and services,
    // hostsFile needs all three. Keep that order when adding members.
    TestServices t;
    SaveDialogPrompts prompts;
    // Log and language come from t, but the prompts are the recording ones above, so answers have
    // to be queued in prompts and not in t.prompts.
    Services services{t.log, t.lang, prompts};
    HostInventory inventory;
    HostRegistry registry{inventory, services};
    HostsFile hostsFile{services, registry, inventory};
    QStringList captions;

    SaveAsFixture()
    {
        HostRecord h;
        h.macAddress = u"00:11:22:33:44:55"_s;
        h.hostName = u"pc"_s;
        registry.addHost(h, true);
        // Two groups, because a reloaded MP file ends up with one: with a single group here, the
        // last check of saveAs could not tell the formats apart.
        inventory.groupTable = {GroupRecord{u"Office"_s, QString(), false, {}}, GroupRecord{}};
        hostsFile.setHooks({{}, {}, {}, [this](const QString& c) { captions << c; }, {}});
    }
};
} // namespace

Q_DECLARE_METATYPE(HostsFileFormat)

class TestHostsFileSaveAs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void saveAs_data()
    {
        QTest::addColumn<HostsFileFormat>("format");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QByteArray>("startOfFile"); // empty: nothing may be written
        QTest::addColumn<QString>("currentAfter");

        const QString dir = m_dir.path();
        const QByteArray xml = "<?xml";
        const QByteArray mp = "# This file";
        QTest::newRow("MP from an XML file")
            << HostsFileFormat::Mp << dir + u"/hosts.xml"_s << dir + u"/new.mp"_s
            << u"Save As MP...|"_s + dir + u"/hosts.mp|MP (*.mp)"_s << mp << dir + u"/new.mp"_s;
        QTest::newRow("XML from an MP file")
            << HostsFileFormat::Xml << dir + u"/hosts.mp"_s << dir + u"/new.xml"_s
            << u"Save As XML...|"_s + dir + u"/hosts.xml|XML (*.xml)"_s << xml << dir + u"/new.xml"_s;
        // The call asks for MP and the dialog proposes hosts.mp, yet the file must start with the
        // XML header, because the chosen path ends in .xml.
        QTest::newRow("the chosen extension decides the format")
            << HostsFileFormat::Mp << dir + u"/hosts.xml"_s << dir + u"/chosen.xml"_s
            << u"Save As MP...|"_s + dir + u"/hosts.mp|MP (*.mp)"_s << xml << dir + u"/chosen.xml"_s;
        // The last dot of my.hosts/list belongs to the folder. The empty asked column expects that
        // no dialog opens, so the queued x.mp must not be written.
        QTest::newRow("a dot in a folder name is no extension")
            << HostsFileFormat::Mp << dir + u"/my.hosts/list"_s << dir + u"/x.mp"_s << QString()
            << QByteArray() << dir + u"/my.hosts/list"_s;
        // An empty path from the dialog means Cancel. The request itself is still expected, unlike
        // in the row above.
        QTest::newRow("cancelled") << HostsFileFormat::Xml << dir + u"/hosts.mp"_s << QString()
                                   << u"Save As XML...|"_s + dir + u"/hosts.xml|XML (*.xml)"_s << QByteArray()
                                   << dir + u"/hosts.mp"_s;
        // Nothing creates the folder "missing", so writing fails after a path was chosen; the
        // current file must not move to the failed path.
        QTest::newRow("failed save keeps the current file")
            << HostsFileFormat::Xml << dir + u"/hosts.mp"_s << dir + u"/missing/new.xml"_s
            << u"Save As XML...|"_s + dir + u"/hosts.xml|XML (*.xml)"_s << QByteArray()
            << dir + u"/hosts.mp"_s;
    }

    void saveAs()
    {
        QFETCH(HostsFileFormat, format);
        QFETCH(QString, current);
        QFETCH(QString, chosen);
        QFETCH(QString, asked);
        QFETCH(QByteArray, startOfFile);
        QFETCH(QString, currentAfter);

        SaveAsFixture f;
        // m_dir is shared by the rows, so a leftover target would spoil the later check that
        // nothing was written. A cancelled row has no path to remove.
        if (!chosen.isEmpty())
            QFile::remove(chosen);
        f.inventory.currentHostsFile = current;
        f.prompts.saveFiles = {chosen};
        // The rows have no column for the return value: true is expected exactly where startOfFile
        // is filled.
        QCOMPARE(saveHostsFileAs(f.services, f.hostsFile, format), !startOfFile.isEmpty());
        QCOMPARE(f.prompts.asked, asked.isEmpty() ? QStringList() : QStringList{asked});
        QCOMPARE(f.inventory.currentHostsFile, currentAfter);
        QVERIFY(f.captions.isEmpty());
        if (startOfFile.isEmpty()) {
            QVERIFY(chosen.isEmpty() || !QFile::exists(chosen));
            return;
        }
        QVERIFY(fileBytes(chosen).startsWith(startOfFile));
        HostsFileFixture reloaded;
        // Loading into a fresh inventory proves that the host comes from the file and not from the
        // memory of the fixture that wrote it.
        QVERIFY(reloaded.hostsFile.loadFile(chosen, false));
        QCOMPARE(reloaded.inventory.hostTable.at(0).hostName, u"pc"_s);
        // Only XML keeps the groups.
        QCOMPARE(reloaded.inventory.groupTable.size(), startOfFile == "<?xml" ? 2 : 1);
    }

    // A name typed without ".mp" or ".xml" gets the chosen format's extension instead of saving
    // nothing; a file of that name already there is replaced only when the user says so.
    void nameWithoutExtensionGetsTheFormats_data()
    {
        QTest::addColumn<HostsFileFormat>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("startOfFile");
        QTest::addColumn<QList<bool>>("replace"); // empty: no file there before, no question
        QTest::newRow("MP") << HostsFileFormat::Mp << u"typed"_s << u"typed.mp"_s << QByteArray("# This file")
                            << QList<bool>{};
        QTest::newRow("XML") << HostsFileFormat::Xml << u"typed"_s << u"typed.xml"_s << QByteArray("<?xml")
                             << QList<bool>{};
        // ".txt" is not one of the two known extensions, so it counts as part of the name and
        // ".xml" is appended after it.
        QTest::newRow("another extension") << HostsFileFormat::Xml << u"typed.txt"_s << u"typed.txt.xml"_s
                                           << QByteArray("<?xml") << QList<bool>{};
        QTest::newRow("replaces when told") << HostsFileFormat::Xml << u"typed"_s << u"typed.xml"_s
                                            << QByteArray("<?xml") << QList<bool>{true};
        // Here an empty startOfFile means that the old bytes must survive, not that the file is
        // absent.
        QTest::newRow("keeps the file otherwise")
            << HostsFileFormat::Xml << u"typed"_s << u"typed.xml"_s << QByteArray() << QList<bool>{false};
    }

    void nameWithoutExtensionGetsTheFormats()
    {
        QFETCH(HostsFileFormat, format);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QByteArray, startOfFile);
        QFETCH(QList<bool>, replace);
        // A folder for each row, since three rows use typed.xml and a file left by one of them
        // would raise the replace question in another.
        QTemporaryDir dir;
        const QString path = dir.filePath(written);
        if (!replace.isEmpty())
            QVERIFY(writeFile(path, "theirs"));
        SaveAsFixture f;
        f.inventory.currentHostsFile = dir.filePath(u"hosts.mp"_s);
        f.prompts.saveFiles = {dir.filePath(typed)};
        // The column serves twice: as the queued answers and, by its length, as the number of
        // questions expected.
        f.prompts.yesNoAnswers = replace;
        QCOMPARE(saveHostsFileAs(f.services, f.hostsFile, format), !startOfFile.isEmpty());
        QCOMPARE(f.prompts.questions.size(), replace.size());
        // The bare name must not appear on disk beside the one with the extension.
        QVERIFY(!QFile::exists(dir.filePath(typed)));
        if (startOfFile.isEmpty()) {
            QCOMPARE(fileBytes(path), QByteArray("theirs"));
            QCOMPARE(f.inventory.currentHostsFile, dir.filePath(u"hosts.mp"_s));
            return;
        }
        QVERIFY(fileBytes(path).startsWith(startOfFile));
        QCOMPARE(f.inventory.currentHostsFile, path);
        HostsFileFixture reloaded;
        QVERIFY(reloaded.hostsFile.loadFile(path, false));
        QCOMPARE(reloaded.inventory.hostTable.at(0).hostName, u"pc"_s);
    }
};

QTEST_GUILESS_MAIN(TestHostsFileSaveAs)
#include "tst_hostsfilesaveas.moc"

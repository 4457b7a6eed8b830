// What a save keeps of an XML hosts file that it does not know: comments, elements of a newer
// version or another tool, the file's own layout.
#include "hostsfilefixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
QByteArray timer(const QByteArray& indent)
{
    QByteArray days;
    for (int d = 1; d <= 7; ++d)
        days += indent + "\t<Day_" + QByteArray::number(d) +
                "><WakeHour>7</WakeHour><WakeMinute>30</WakeMinute>"
                "<WakeSecond>0</WakeSecond><WakeEnabled>0</WakeEnabled></Day_" +
                QByteArray::number(d) + ">\n";
    return indent + "<Timer>\n" + days + indent + "</Timer>\n";
}

QByteArray host(const QByteArray& name, const QByteArray& mac, const QByteArray& inside = {})
{
    return "\t\t<Host>\n\t\t\t<HostName>" + name +
           "</HostName>\n\t\t\t<IPAddress>192.0.2.1</IPAddress>\n"
           "\t\t\t<MACAddress>" +
           mac + "</MACAddress>\n" + inside + timer("\t\t\t") + "\t\t</Host>\n";
}

// A file another tool and a newer version have had their hands on.
QByteArray foreignFile()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- the lab's machines; ask Kim before changing -->\n"
           "<Dornquill>\n"
           "\t<Inventory owner=\"it\"><Asset tag=\"A-1\">rack 3</Asset></Inventory>\n"
           "\t<Hosts>\n"
           "\t\t<!-- the build server -->\n" +
           host("pc1", "02:00:00:00:00:01",
                "\t\t\t<!-- inside pc1 -->\n\t\t\t<Vendor x=\"1\"><Tag>a &amp; b</Tag></Vendor>\n"
                "\t\t\t<Comment>first</Comment>\n") +
           "\t\t<Note>between hosts</Note>\n" + host("pc2", "02:00:00:00:00:02") +
           host("pc3", "02:00:00:00:00:03", "\t\t\t<PowerProfile/>\n") +
           "\t\t<!-- end of hosts -->\n"
           "\t</Hosts>\n"
           "\t<Groups>\n"
           "\t\t<ActiveGroups>Lab</ActiveGroups>\n"
           "\t\t<Group>\n\t\t\t<GroupName>Lab</GroupName>\n\t\t\t<WakeOnAlarm>0</WakeOnAlarm>\n"
           "\t\t\t<Colour>green</Colour>\n" +
           timer("\t\t\t") +
           "\t\t</Group>\n"
           "\t</Groups>\n"
           "\t<?other-tool keep=\"me\"?>\n"
           "</Dornquill>\n"
           "<!-- trailing -->\n";
}

// What this version writes for the same kind of hosts, one line per element.
QByteArray ownFile(HostsFileFixture& f, const QString& path)
{
    for (const char* mac : {"02:00:00:00:00:01", "02:00:00:00:00:02"}) {
        HostRecord h;
        h.hostName = u"pc"_s;
        h.ipAddress = u"192.0.2.1"_s;
        h.macAddress = QString::fromLatin1(mac);
        f.registry.addHost(h, true);
    }
    f.inventory.groupTable = {GroupRecord{u"Lab"_s, {}, false, {}}, GroupRecord{}};
    if (!f.hostsFile.saveHostsList(path, f.inventory.hostTable, f.inventory.groupTable))
        return {};
    return fileBytes(path);
}

qint32 hostNamed(const HostInventory& inventory, const QString& name)
{
    for (qint32 i = 0; i < inventory.hostCount; ++i) {
        if (inventory.hostTable.at(i).hostName == name)
            return i;
    }
    return -1;
}
} // namespace

class TestHostsFileKeep : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void unchangedFileWrittenBackAsItWas_data();
    void unchangedFileWrittenBackAsItWas();
    void editsKeepWhatThisVersionDoesNotKnow();
    void hostsGoIntoAnEmptyHostsElement();
};

void TestHostsFileKeep::unchangedFileWrittenBackAsItWas_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("comments and foreign elements everywhere") << foreignFile();
    // Hand-typed: all on one line, values this version fills in left out, no declaration.
    QTest::newRow("hand-typed on one line") << QByteArray(
        "<Dornquill><Hosts><Host><HostName>a</HostName><MACAddress>02:00:00:00:00:09</MACAddress>" +
        timer({}).replace('\n', "").replace('\t', "") +
        "</Host></Hosts><Groups><ActiveGroups/></Groups></Dornquill>");
    QTest::newRow("no hosts, a comment")
        << QByteArray("<?xml version=\"1.0\"?>\n<Dornquill>\n\t<!-- none yet -->\n"
                      "\t<Hosts/>\n\t<Groups>\n\t\t<ActiveGroups/>\n\t</Groups>\n"
                      "</Dornquill>\n");
    HostsFileFixture f;
    QTest::newRow("written by this version") << ownFile(f, m_dir.filePath(u"own.xml"_s));
}

void TestHostsFileKeep::unchangedFileWrittenBackAsItWas()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!bytes.isEmpty());
    const QString path = m_dir.filePath(u"kept.xml"_s);
    QVERIFY(writeFile(path, bytes));
    HostsFileFixture f;
    QVERIFY(f.hostsFile.loadFile(path, false));
    QVERIFY(f.hostsFile.saveHostsList(path, f.inventory.hostTable, f.inventory.groupTable));
    QCOMPARE(fileBytes(path), bytes);
}

void TestHostsFileKeep::editsKeepWhatThisVersionDoesNotKnow()
{
    const QString path = m_dir.filePath(u"edited.xml"_s);
    QVERIFY(writeFile(path, foreignFile()));
    {
        HostsFileFixture f;
        QVERIFY(f.hostsFile.loadFile(path, false));
        QCOMPARE(f.inventory.hostCount, 3);
        // pc1 edited, pc3 removed, a new host added, the group renamed and the selection changed.
        const qint32 pc1 = hostNamed(f.inventory, u"pc1"_s);
        QVERIFY(pc1 >= 0);
        HostRecord edited = f.inventory.hostTable.at(pc1);
        edited.comment = u"edited"_s;
        edited.ipAddress = u"192.0.2.50"_s;
        f.inventory.hostTable.store(pc1, edited);
        QVERIFY(f.registry.removeHost(hostNamed(f.inventory, u"pc3"_s)));
        HostRecord added;
        added.hostName = u"new"_s;
        added.ipAddress = u"192.0.2.9"_s;
        added.macAddress = u"02:00:00:00:00:09"_s;
        f.registry.addHost(added, true);
        f.inventory.groupTable[0].groupName = u"Lab 2"_s;
        f.inventory.activeGroups = u"Lab 2"_s;
        QVERIFY(f.hostsFile.saveHostsList(path, f.inventory.hostTable, f.inventory.groupTable));
    }
    const QByteArray saved = fileBytes(path);
    for (const QByteArray& kept :
         {QByteArray("<!-- the lab's machines; ask Kim before changing -->"),
          QByteArray("<Inventory owner=\"it\"><Asset tag=\"A-1\">rack 3</Asset></Inventory>"),
          QByteArray("<!-- the build server -->"), QByteArray("<!-- inside pc1 -->"),
          QByteArray("<Vendor x=\"1\"><Tag>a &amp; b</Tag></Vendor>"),
          QByteArray("<Note>between hosts</Note>"), QByteArray("<!-- end of hosts -->"),
          QByteArray("<Colour>green</Colour>"), QByteArray("<?other-tool keep=\"me\"?>"),
          QByteArray("<!-- trailing -->")})
        QVERIFY2(saved.count(kept) == 1, kept.constData());
    // A removed host takes its own with it; the foreign parts of pc1 stay inside pc1.
    QVERIFY(!saved.contains("<PowerProfile/>"));
    const qsizetype pc1 = saved.indexOf("<HostName>pc1</HostName>");
    const qsizetype vendor = saved.indexOf("<Vendor");
    QVERIFY(pc1 >= 0 && vendor > pc1 && vendor < saved.indexOf("</Host>", pc1));
    QVERIFY(saved.indexOf("<Colour>") > saved.indexOf("<GroupName>Lab 2</GroupName>"));

    HostsFileFixture f;
    QVERIFY(f.hostsFile.loadFile(path, false));
    QCOMPARE(f.inventory.hostCount, 3);
    const qint32 pc1Again = hostNamed(f.inventory, u"pc1"_s);
    QVERIFY(pc1Again >= 0);
    QCOMPARE(f.inventory.hostTable.at(pc1Again).comment, u"edited"_s);
    QCOMPARE(f.inventory.hostTable.at(pc1Again).ipAddress, u"192.0.2.50"_s);
    QVERIFY(hostNamed(f.inventory, u"new"_s) >= 0);
    QCOMPARE(hostNamed(f.inventory, u"pc3"_s), -1);
    QCOMPARE(f.inventory.groupTable.at(0).groupName, u"Lab 2"_s);
    QCOMPARE(f.inventory.activeGroups, u"Lab 2"_s);
}

void TestHostsFileKeep::hostsGoIntoAnEmptyHostsElement()
{
    const QString path = m_dir.filePath(u"empty.xml"_s);
    QVERIFY(writeFile(path, "<Dornquill>\n\t<!-- none yet -->\n\t<Hosts/>\n\t<Groups>\n\t\t<ActiveGroups/>\n"
                            "\t</Groups>\n</Dornquill>\n"));
    HostsFileFixture f;
    QVERIFY(f.hostsFile.loadFile(path, false));
    HostRecord added;
    added.hostName = u"new"_s;
    added.ipAddress = u"192.0.2.9"_s;
    added.macAddress = u"02:00:00:00:00:09"_s;
    f.registry.addHost(added, true);
    QVERIFY(f.hostsFile.saveHostsList(path, f.inventory.hostTable, f.inventory.groupTable));
    QVERIFY(fileBytes(path).contains("<!-- none yet -->"));
    HostsFileFixture again;
    QVERIFY(again.hostsFile.loadFile(path, false));
    QCOMPARE(again.inventory.hostCount, 1);
    QCOMPARE(again.inventory.hostTable.at(0).hostName, u"new"_s);
}

QTEST_GUILESS_MAIN(TestHostsFileKeep)
#include "tst_hostsfilekeep.moc"

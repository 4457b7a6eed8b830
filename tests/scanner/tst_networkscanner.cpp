#include "core/hostinventory.h"
#include "core/hostregistry.h"
#include "fileformats/hostsfile.h"
#include "lan/lantest.h"
#include "scanner/networkscanner.h"
#include "support/testservices.h"

#include <QSignalSpy>
#include <QTemporaryDir>

// The scanner window's rules without the window: start values, the scan with
// its button texts and the paused status cycle, the lines, editing and saving.
class TestNetworkScanner : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void noNicRefusesScan();
    void invalidBoxesStopBeforeSending();
    void scanFillsLinesWithStatusPaused();
    void editRemoveAndSave();
    void saveUsesFoundHostsNotTheirText();
    void closedDuringScanResumesStatus();

private:
    // Runs one scan of the boxes and waits until "Start Scan" is back.
    void scan(const QStringList& boxes);

    // These stand in the order of construction, because each later object is built from references
    // to earlier ones. Members are destroyed in reverse, so no object outlives what it refers to.
    std::unique_ptr<TestServices> m_t;
    std::unique_ptr<HostInventory> m_inventory;
    std::unique_ptr<HostRegistry> m_registry;
    std::unique_ptr<HostsFile> m_hostsFile;
    std::unique_ptr<NetworkScanner> m_scanner;
    QStringList m_calls; // the hooks, in order
};

void TestNetworkScanner::init()
{
    m_t = std::make_unique<TestServices>();
    m_inventory = std::make_unique<HostInventory>();
    m_registry = std::make_unique<HostRegistry>(*m_inventory, m_t->services);
    m_hostsFile = std::make_unique<HostsFile>(m_t->services, *m_registry, *m_inventory);
    m_scanner = std::make_unique<NetworkScanner>(m_t->services, *m_hostsFile, *m_inventory);
    m_calls.clear();
    // The hooks are matched by position: pause, resume, files changed. Each appends one word to
    // m_calls, so a test can compare the order of the calls as well as their number.
    m_scanner->setHooks({[this] { m_calls.append(QStringLiteral("pause")); },
                         [this] { m_calls.append(QStringLiteral("resume")); },
                         [this] {
                             m_calls.append(QStringLiteral("files changed"));
                         }});
}

void TestNetworkScanner::cleanup()
{
    // The scanner goes first, while m_calls and the objects it refers to are still alive:
    // destroying it during a scan calls the resume hook. The rest follows in reverse order of
    // init().
    m_scanner.reset();
    m_hostsFile.reset();
    m_registry.reset();
    m_inventory.reset();
    m_t.reset();
}

// Collects the button text at every controlsChanged and checks only the first and the last, so
// extra updates in between do no harm. A failed check leaves only this function; the calling test
// runs on to its next line.
void TestNetworkScanner::scan(const QStringList& boxes)
{
    QStringList texts;
    // Connected before startScan(), so that a change signalled during that call is not missed.
    const QMetaObject::Connection watch = connect(m_scanner.get(), &NetworkScanner::controlsChanged, this,
                                                  [&] { texts.append(m_scanner->startButtonText()); });
    m_scanner->startScan(boxes, QStringLiteral("7"));
    // The wait runs the event loop, which the scan needs to make progress. A scan that was refused
    // at once passes on the first look.
    QTRY_VERIFY_WITH_TIMEOUT(!m_scanner->isScanning(), 10000);
    // The lambda holds texts by reference, so the connection has to end before texts goes out of
    // scope; a later scan would otherwise append to a dead list.
    disconnect(watch);
    QVERIFY(!texts.isEmpty());
    QCOMPARE(texts.first(), QStringLiteral("Searching..."));
    QCOMPARE(texts.last(), QStringLiteral("Start Scan"));
}

void TestNetworkScanner::noNicRefusesScan()
{
    m_scanner->load(LocalInterface{});
    QCOMPARE(m_scanner->addressBoxes(),
             (QStringList{QStringLiteral("127"), QStringLiteral("0"), QStringLiteral("0")}));
    QVERIFY(m_t->logged(QStringLiteral("Error: Scan: No NIC found!")));

    scan(m_scanner->addressBoxes());
    // A warning, not a result row: the result list holds hosts only.
    QCOMPARE(m_scanner->lines(), QStringList());
    QCOMPARE(m_t->prompts.messages.size(), 1);
    QCOMPARE(m_t->prompts.messages.first().text, QStringLiteral("No NIC found!"));
    QVERIFY(!m_scanner->saveEnabled());
    QCOMPARE(m_calls, (QStringList{QStringLiteral("pause"), QStringLiteral("resume")}));
    QVERIFY(m_t->logged(QStringLiteral("Error: No NIC found!")));
    // The 0.x network cannot be scanned either.
    scan({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    QCOMPARE(m_scanner->lines().size(), 0);
    QCOMPARE(m_t->prompts.messages.size(), 2);
}

void TestNetworkScanner::invalidBoxesStopBeforeSending()
{
    // A card with an address is given here, so that the refusal comes from the boxes and not from
    // a missing NIC.
    m_scanner->load({QStringLiteral("eth0"), QStringLiteral("192.0.2.1"), {}});
    scan({QStringLiteral("192"), QStringLiteral("0"), QStringLiteral("256")});
    QVERIFY(m_scanner->lines().isEmpty());
    QVERIFY(!m_scanner->saveEnabled());
    QCOMPARE(m_calls, (QStringList{QStringLiteral("pause"), QStringLiteral("resume")}));
    QVERIFY(m_t->logged(QStringLiteral("Error: Scan error: 192.0.256.1-254, port 7")));
}

void TestNetworkScanner::scanFillsLinesWithStatusPaused()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    LanHost* pc = lan.addHost(QStringLiteral("192.0.2.11"));
    QVERIFY2(pc, qPrintable(lan.error()));
    // The hosts entry gives the address its name; the expected line below shows pc1.lan because of
    // it.
    QVERIFY(LanSandbox::setHostsEntries({{QStringLiteral("pc1.lan"), pc->address}}));

    m_scanner->load();
    QCOMPARE(m_scanner->addressBoxes(),
             (QStringList{QStringLiteral("192"), QStringLiteral("0"), QStringLiteral("2")}));
    QSignalSpy progress(&m_scanner->sweep(), &NetworkSweep::progressChanged);
    scan(m_scanner->addressBoxes());
    QCOMPARE(progress.last().at(0).toInt(), 100);
    QCOMPARE(m_calls, (QStringList{QStringLiteral("pause"), QStringLiteral("resume")}));
    // The list shows the MAC in upper case, hence toUpper(). contains() is used because this
    // machine has a line of its own in the list.
    QVERIFY(m_scanner->lines().contains(
        QStringLiteral("Found: pc1.lan (%1 / 192.0.2.11)").arg(pc->macAddress.toUpper())));
    QVERIFY(m_scanner->saveEnabled());
    // indexOf() gives -1 for a missing line. Requiring starting >= 0 and finished > starting
    // therefore covers both lines being there and their order.
    const qsizetype starting = m_t->lines.indexOf(QStringLiteral("Network scan starting..."));
    const qsizetype finished = m_t->lines.indexOf(QStringLiteral("Network scan finished..."));
    QVERIFY(starting >= 0 && finished > starting);
}

void TestNetworkScanner::editRemoveAndSave()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    LanHost* pc = lan.addHost(QStringLiteral("192.0.2.11"));
    QVERIFY2(pc, qPrintable(lan.error()));
    QVERIFY(LanSandbox::setHostsEntries({{QStringLiteral("pc1.lan"), pc->address}}));
    QTemporaryDir dir;
    // Keeps the saved file inside the temporary folder. The test never creates "hosts" itself, so
    // the file check further down also shows that the folder gets made.
    m_scanner->setHostsFolder(dir.filePath(QStringLiteral("hosts")));
    m_scanner->load();
    scan(m_scanner->addressBoxes());
    QCOMPARE(m_scanner->lines().size(), 2); // the host and this machine

    // The edit box offers the line without "Found: "; the answer goes to the end.
    const qsizetype row = m_scanner->lines().indexOf(
        QStringLiteral("Found: pc1.lan (%1 / 192.0.2.11)").arg(pc->macAddress.toUpper()));
    QVERIFY(row >= 0);
    // The prompts are scripted: the one answer is used up by the first edit. The second edit finds
    // none left, which counts as cancelling the box.
    m_t->prompts.inputs = {QStringLiteral("office (%1 / 192.0.2.11)").arg(pc->macAddress.toUpper())};
    m_scanner->editLine(static_cast<int>(row));
    QCOMPARE(m_t->prompts.questions.last(), QStringLiteral("Please enter valid host infoarmation: "));
    QCOMPARE(m_scanner->lines().last(),
             QStringLiteral("office (%1 / 192.0.2.11)").arg(pc->macAddress.toUpper()));
    // A cancelled edit changes nothing.
    const QStringList before = m_scanner->lines();
    m_scanner->editLine(0);
    QCOMPARE(m_scanner->lines(), before);

    // With two lines, moving the edited one to the end leaves the other at index 0.
    m_scanner->removeLine(0); // this machine
    QCOMPARE(m_scanner->lines().size(), 1);
    // The answer is a bare name; the save adds the extension, so "lan" becomes hosts/lan.xml.
    m_t->prompts.inputs = {QStringLiteral("lan")};
    QVERIFY(m_scanner->saveFile());
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("hosts/lan.xml"))));
    QCOMPARE(m_calls.last(), QStringLiteral("files changed"));

    m_scanner->removeAll();
    QVERIFY(m_scanner->lines().isEmpty());
    QVERIFY(!m_scanner->saveFile());
    QVERIFY(!m_scanner->saveEnabled());
}

// One line is left as found and one is edited by hand, and both are saved together. The first must
// keep the values of the found host, although its name contains another MAC and address; the
// second has only its typed text to go by.
void TestNetworkScanner::saveUsesFoundHostsNotTheirText()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    LanHost* pc = lan.addHost(QStringLiteral("192.0.2.11"));
    LanHost* other = lan.addHost(QStringLiteral("192.0.2.12"));
    QVERIFY2(pc && other, qPrintable(lan.error()));
    // A name that looks like the MAC and address part of its own line.
    const QString name = QStringLiteral("x(11:22:33:44:55:66/198.51.100.250)y");
    QVERIFY(
        LanSandbox::setHostsEntries({{name, pc->address}, {QStringLiteral("other.lan"), other->address}}));
    QTemporaryDir dir;
    m_scanner->setHostsFolder(dir.filePath(QStringLiteral("hosts")));
    m_scanner->load();
    scan(m_scanner->addressBoxes());
    // A line edited by hand is read from what the user typed.
    const qsizetype row = m_scanner->lines().indexOf(
        QStringLiteral("Found: other.lan (%1 / 192.0.2.12)").arg(other->macAddress.toUpper()));
    QVERIFY(row >= 0);
    // Two answers, used in order: the first by editLine(), the second as the file name by
    // saveFile().
    m_t->prompts.inputs = {QStringLiteral("typed (02:00:00:00:00:09 / 192.0.2.99)"), QStringLiteral("lan")};
    m_scanner->editLine(static_cast<int>(row));
    QVERIFY(m_scanner->saveFile());

    // The file is loaded into a separate inventory, so the hosts compared below come from the file
    // and not from the scanner's own state.
    TestServices t;
    HostInventory inventory;
    HostRegistry registry(inventory, t.services);
    HostsFile file(t.services, registry, inventory);
    QVERIFY(file.loadFile(dir.filePath(QStringLiteral("hosts/lan.xml")), false));
    // Looking hosts up by name keeps the test free of their order in the file. Two hosts of the
    // same name would share one key and make the size check at the end fail.
    QMap<QString, std::pair<QString, QString>> saved; // name -> (MAC, address)
    for (qint32 i = 0; i < inventory.hostCount; ++i) {
        const HostRecord& host = inventory.hostTable.at(i);
        saved.insert(host.hostName, {host.macAddress, host.ipAddress});
    }
    QCOMPARE(saved.value(name), std::make_pair(pc->macAddress.toUpper(), pc->address));
    QCOMPARE(saved.value(QStringLiteral("typed")),
             std::make_pair(QStringLiteral("02:00:00:00:00:09"), QStringLiteral("192.0.2.99")));
    QCOMPARE(saved.size(), 3); // with this machine
}

// Destroys the scanner in the middle of a scan. No event loop runs between startScan() and
// reset(), so the resume call must come from the destruction itself. cleanup() then resets an
// empty pointer, which does nothing.
void TestNetworkScanner::closedDuringScanResumesStatus()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    QVERIFY2(lan.addHost(QStringLiteral("192.0.2.11")), qPrintable(lan.error()));
    m_scanner->load();
    m_scanner->startScan(m_scanner->addressBoxes(), QStringLiteral("7"));
    QVERIFY(m_scanner->isScanning());
    m_scanner.reset();
    QCOMPARE(m_calls, (QStringList{QStringLiteral("pause"), QStringLiteral("resume")}));
}

ZUVO_LAN_TEST_MAIN(TestNetworkScanner)
#include "tst_networkscanner.moc"

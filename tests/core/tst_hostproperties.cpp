#include "core/hostinventory.h"
#include "core/hostproperties.h"
#include "core/iconchooser.h"
#include "support/testservices.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
HostPropertiesForm validForm()
{
    HostPropertiesForm form;
    form.hostName = QStringLiteral("pc1");
    form.ipAddress = QStringLiteral("192.168.1.17");
    form.subnetMask = QStringLiteral("255.255.255.0");
    form.subnetAddress = QStringLiteral("192.168.1.0");
    form.macAddress = QStringLiteral("00:11:22:33:44:55");
    return form;
}
} // namespace

class TestHostProperties : public QObject
{
    Q_OBJECT

private slots:
    void okChecks_data();
    void okChecks();
    void refusalNamesTheFields_data();
    void refusalNamesTheFields();
    void subnetButtonMasksTheAddress();
    void invalidInputWritesNothing();
    void newHostsGoBehindTheLast();
    void existingHostIsWrittenInPlace();
    void controlCharactersInANameBecomeBlanks();
    void connectionListMapsToTypes_data();
    void connectionListMapsToTypes();
    void iconArrowsWrap();
    void noIconsMeansNothingToChoose();
    void secureOnPasswordGoesToTheStore_data();
    void secureOnPasswordGoesToTheStore();
};

// A row names the one form field to replace, its new value and the dynamic flag. The empty field
// name in the first row matches no field and leaves the form of validForm() as it is.
void TestHostProperties::okChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("dynamic");
    QTest::addColumn<bool>("valid");

    QTest::newRow("complete host") << ""
                                   << "" << false << true;
    QTest::newRow("17-character MAC with dashes") << "mac"
                                                  << "00-11-22-33-44-55" << false << true;
    // The MAC address is judged by its length, not its content: this text has 17 characters and
    // passes, while the 12 and the 18 characters below do not.
    QTest::newRow("17 characters of anything") << "mac"
                                               << "not a mac address" << false << true;
    QTest::newRow("12 hex digits") << "mac"
                                   << "001122334455" << false << false;
    QTest::newRow("18 characters") << "mac"
                                   << "00:11:22:33:44:55:" << false << false;
    QTest::newRow("empty name") << "name"
                                << "" << false << false;
    // The name is not trimmed before the check, so three blanks count as a name.
    QTest::newRow("name of blanks") << "name"
                                    << "   " << false << true;
    QTest::newRow("no IP") << "ip"
                           << "" << false << false;
    // An address must not end in 0, but a mask may, as a row further down shows.
    QTest::newRow("IP ending in 0") << "ip"
                                    << "192.168.1.0" << false << false;
    QTest::newRow("dynamic host without IP") << "ip"
                                             << "" << true << true;
    // For a dynamic host the address is not checked at all, whether it is missing or no address.
    QTest::newRow("dynamic host with bad IP") << "ip"
                                              << "pc1.local" << true << true;
    QTest::newRow("bad mask") << "mask"
                              << "255.255.255" << false << false;
    // The dynamic flag lifts the address check only. The mask is still checked, and 300 is above
    // 255.
    QTest::newRow("bad mask of a dynamic host") << "mask"
                                                << "255.300.0.0" << true << false;
    QTest::newRow("mask ending in 0 is allowed") << "mask"
                                                 << "255.255.0.0" << false << true;
    // Ports may be separated by a comma, a blank or both.
    QTest::newRow("check ports") << "ports"
                                 << "22, 3389 445" << false << true;
    // 70000 is above 65535, the highest port. One bad entry refuses the whole field, although 22
    // is fine.
    QTest::newRow("check port out of range") << "ports"
                                             << "22,70000" << false << false;
    QTest::newRow("check port by name") << "ports"
                                        << "ssh" << false << false;
    // Blanks around the name are accepted here and trimmed when the host is written; a blank
    // inside the name is refused.
    QTest::newRow("interface") << "interface"
                               << " enp3s0 " << false << true;
    QTest::newRow("interface with a dot and a dash") << "interface"
                                                     << "br-lan.10" << false << true;
    QTest::newRow("interface name with a blank") << "interface"
                                                 << "eth 0" << false << false;
    QTest::newRow("interface name as a path") << "interface"
                                              << "../eth0" << false << false;
    // The letter itself is fine in a name, so it is the length of 65 that is refused.
    QTest::newRow("interface name too long")
        << "interface" << QString(65, QLatin1Char('e')) << false << false;
}

void TestHostProperties::okChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, dynamic);
    QFETCH(bool, valid);
    TestServices test;
    HostInventory inventory;
    HostProperties rules(test.services, inventory);
    HostPropertiesForm form = validForm();
    form.isDynamicHost = dynamic;
    // A field name without a branch here changes nothing, and the form stays valid. A row for
    // another field therefore needs its own branch, or it tests nothing.
    if (field == QLatin1String("mac"))
        form.macAddress = value;
    else if (field == QLatin1String("name"))
        form.hostName = value;
    else if (field == QLatin1String("ip"))
        form.ipAddress = value;
    else if (field == QLatin1String("mask"))
        form.subnetMask = value;
    else if (field == QLatin1String("ports"))
        form.checkPorts = value;
    else if (field == QLatin1String("interface"))
        form.networkInterface = value;
    QCOMPARE(rules.isValid(form), valid);
}

void TestHostProperties::refusalNamesTheFields_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("ports");
    QTest::addColumn<QString>("secureOn");
    QTest::addColumn<QString>("fields");
    const HostPropertiesForm ok = validForm();
    QTest::newRow("MAC address") << u"00:11:22"_s << ok.ipAddress << QString() << QString()
                                 << u"MAC Address"_s;
    QTest::newRow("IP address") << ok.macAddress << u"10.0.0"_s << QString() << QString() << u"IP Address"_s;
    QTest::newRow("ports") << ok.macAddress << ok.ipAddress << u"80,http"_s << QString()
                           << u"TCP check ports"_s;
    QTest::newRow("SecureOn") << ok.macAddress << ok.ipAddress << QString() << u"12:34"_s
                              << u"SecureOn password"_s;
    QTest::newRow("two at once") << u"00:11"_s << u"x"_s << QString() << QString()
                                 << u"IP Address, MAC Address"_s;
}

// OK refuses a bad value with a message that names each field it refused.
void TestHostProperties::refusalNamesTheFields()
{
    QFETCH(QString, mac);
    QFETCH(QString, ip);
    QFETCH(QString, ports);
    QFETCH(QString, secureOn);
    QFETCH(QString, fields);
    TestServices test;
    HostInventory inventory;
    HostProperties rules(test.services, inventory);
    HostPropertiesForm form = validForm();
    form.macAddress = mac;
    form.ipAddress = ip;
    form.checkPorts = ports;
    form.secureOnEdited = !secureOn.isEmpty();
    form.secureOnPassword = secureOn;
    QCOMPARE(rules.commit(form, -1, QString()), -1);
    QCOMPARE(test.prompts.messages.size(), 1);
    QCOMPARE(test.prompts.messages.first().text,
             u"The host information you entered is invalid!\nPlease check: %1"_s.arg(fields));
    QCOMPARE(inventory.hostCount, 0);
}

void TestHostProperties::subnetButtonMasksTheAddress()
{
    TestServices test;
    HostInventory inventory;
    HostProperties rules(test.services, inventory);
    QCOMPARE(rules.subnetAddress(QStringLiteral("192.168.1.17"), QStringLiteral("255.255.255.0")),
             QStringLiteral("192.168.1.0"));
    // Address and mask are combined bit by bit. In the third part 200 & 128 is 128, and in the
    // last 7 & 0 is 0.
    QCOMPARE(rules.subnetAddress(QStringLiteral("10.1.200.7"), QStringLiteral("255.255.128.0")),
             QStringLiteral("10.1.128.0"));
}

void TestHostProperties::invalidInputWritesNothing()
{
    TestServices test;
    HostInventory inventory;
    HostProperties rules(test.services, inventory);
    int saves = 0;
    rules.setHooks({[&saves](const QString&) { return ++saves > 0; }, {}});
    HostPropertiesForm form = validForm();
    form.macAddress = QStringLiteral("001122334455");
    QCOMPARE(rules.commit(form, -1, QString()), -1);
    QCOMPARE(inventory.hostCount, 0);
    QVERIFY(inventory.hostTable.at(0).isBlank());
    QCOMPARE(saves, 0);
    QCOMPARE(test.prompts.messages.size(), 1);
    QCOMPARE(test.prompts.messages.at(0).icon, UserPrompts::Icon::Critical);
    QCOMPARE(test.prompts.messages.at(0).title, QStringLiteral("Error"));
    QCOMPARE(test.prompts.messages.at(0).text,
             QStringLiteral("The host information you entered is invalid!\nPlease check: MAC Address"));
}

void TestHostProperties::newHostsGoBehindTheLast()
{
    TestServices test;
    HostInventory inventory;
    inventory.currentHostsFile = QStringLiteral("/data/hosts.xml");
    HostProperties rules(test.services, inventory);
    QStringList calls;
    // Both hooks append to the same list, so that their order can be compared and not just their
    // number.
    rules.setHooks({[&calls](const QString& path) {
                        calls.append(QStringLiteral("save ") + path);
                        return true;
                    },
                    [&calls] {
                        calls.append(QStringLiteral("refresh"));
                    }});

    QCOMPARE(rules.commit(validForm(), -1, QString()), 0);
    HostPropertiesForm second = validForm();
    second.hostName = QStringLiteral("pc2");
    // The same MAC address is accepted: OK writes without the registry's checks.
    QCOMPARE(rules.commit(second, -1, QStringLiteral("server_on.ico")), 1);

    // The first host took the blank slot an empty table starts with, and the second made the table
    // grow. Two hosts therefore fill exactly two slots, with no blank one behind them.
    QCOMPARE(inventory.hostCount, 2);
    QCOMPARE(inventory.hostTable.size(), 2);
    const HostRecord& first = inventory.hostTable.at(0);
    QCOMPARE(first.hostName, QStringLiteral("pc1"));
    // No icon chosen: the default icon at once, as the file will hold it after the next load.
    QCOMPARE(first.iconFile, QStringLiteral("workstation_on.ico"));
    QCOMPARE(first.manufacturer, QString());
    QVERIFY(first.needsRedraw);
    QCOMPARE(inventory.hostTable.at(1).hostName, QStringLiteral("pc2"));
    QCOMPARE(inventory.hostTable.at(1).iconFile, QStringLiteral("server_on.ico"));
    // Each commit saves to the current hosts file first and refreshes afterwards.
    QCOMPARE(calls, (QStringList{QStringLiteral("save /data/hosts.xml"), QStringLiteral("refresh"),
                                 QStringLiteral("save /data/hosts.xml"), QStringLiteral("refresh")}));
}

void TestHostProperties::existingHostIsWrittenInPlace()
{
    TestServices test;
    HostInventory inventory;
    inventory.hostTable.resize(3);
    for (int i = 0; i < 3; ++i) {
        inventory.hostTable[i].hostName = QStringLiteral("host%1").arg(i);
        // The form does not carry these three values. The checks at the end look for them again
        // and would fail if commit put a fresh record in place of the old one.
        inventory.hostTable[i].iconFile = QStringLiteral("laptop_on.ico");
        inventory.hostTable[i].wakeOnAlarm = true;
        inventory.hostTable[i].manufacturer = QStringLiteral("Maker");
    }
    inventory.hostCount = 3;
    HostProperties rules(test.services, inventory);
    HostPropertiesForm form = rules.formOf(1);
    QCOMPARE(form.hostName, QStringLiteral("host1"));
    // The form read from the host is replaced here, so the name changes from host1 to pc1 in the
    // same slot.
    form = validForm();
    form.comment = QStringLiteral("under the desk");
    form.groups = QStringLiteral("office,lab");
    form.notifyOnStateChanges = true;
    // The text is stored as a list of numbers. Reading it back joins them with commas, so " 22
    // 3389,445 " returns as "22,3389,445".
    form.checkPorts = QStringLiteral(" 22 3389,445 ");
    form.networkInterface = QStringLiteral(" wlan0 ");
    // An empty icon name keeps the icon of an existing host, whereas a new host gets the default
    // icon.
    QCOMPARE(rules.commit(form, 1, QString()), 1);
    QCOMPARE(rules.formOf(1).checkPorts, QStringLiteral("22,3389,445"));
    QCOMPARE(rules.formOf(1).networkInterface, QStringLiteral("wlan0"));
    QCOMPARE(inventory.hostCount, 3);
    const HostRecord& edited = inventory.hostTable.at(1);
    QCOMPARE(edited.hostName, QStringLiteral("pc1"));
    QCOMPARE(edited.comment, QStringLiteral("under the desk"));
    QCOMPARE(edited.groups, QStringLiteral("office,lab"));
    QVERIFY(edited.notifyOnStateChanges);
    QCOMPARE(edited.checkPorts, (QList<quint16>{22, 3389, 445}));
    // Fields the dialog does not edit stay as they were.
    QCOMPARE(edited.iconFile, QStringLiteral("laptop_on.ico"));
    QVERIFY(edited.wakeOnAlarm);
    QCOMPARE(edited.manufacturer, QStringLiteral("Maker"));
    // The neighbours on both sides must be untouched.
    QCOMPARE(inventory.hostTable.at(0).hostName, QStringLiteral("host0"));
    QCOMPARE(inventory.hostTable.at(2).hostName, QStringLiteral("host2"));
}

void TestHostProperties::connectionListMapsToTypes_data()
{
    // The position is the place in the dialog's list, and the type is what the host record stores.
    // The rows name the types by their constants, so they do not rely on both numbers being equal.
    QTest::addColumn<int>("position");
    QTest::addColumn<qint32>("type");
    QTest::newRow("Lan") << 0 << qint32(ConnectionLan);
    QTest::newRow("VPN") << 4 << qint32(ConnectionVpn);
    QTest::newRow("Other") << 5 << qint32(ConnectionOther);
}

void TestHostProperties::connectionListMapsToTypes()
{
    QFETCH(int, position);
    QFETCH(qint32, type);
    TestServices test;
    // Six texts make 5 the last position, which is Other.
    QCOMPARE(HostProperties::connectionTexts(test.services).size(), 6);
    QCOMPARE(HostProperties::connectionTexts(test.services).at(5), QStringLiteral("Other"));
    QCOMPARE(HostProperties::connectionTypeAt(position), type);
    QCOMPARE(HostProperties::connectionIndexOf(type), position);
    HostInventory inventory;
    HostProperties rules(test.services, inventory);
    HostPropertiesForm form = validForm();
    form.connectionIndex = position;
    // The form holds the position, and commit has to translate it before it stores the type.
    QCOMPARE(rules.commit(form, -1, QString()), 0);
    QCOMPARE(inventory.hostTable.at(0).connectionType, type);
}

void TestHostProperties::iconArrowsWrap()
{
    // Positions count from 1, and 0 means that no icon is chosen: a_on.ico is 1, b.ico is 2 and
    // c.ico is 3.
    IconChooser icons({QStringLiteral("a_on.ico"), QStringLiteral("b.ico"), QStringLiteral("c.ico")});
    QCOMPARE(icons.currentIcon(), 0);
    QCOMPARE(icons.chosenName(), QString());
    icons.stepDown();
    QCOMPARE(icons.chosenName(), QStringLiteral("a_on.ico"));
    // Names are found in any letter case, so C.ICO gives position 3.
    icons.setCurrentIcon(icons.positionOf(QStringLiteral("C.ICO")));
    QCOMPARE(icons.currentIcon(), 3);
    icons.stepDown(); // past the last: the first
    QCOMPARE(icons.currentIcon(), 1);
    icons.stepUp(); // before the first: the last
    QCOMPARE(icons.currentIcon(), 3);
    icons.stepUp();
    QCOMPARE(icons.chosenName(), QStringLiteral("b.ico"));
    icons.setCurrentIcon(0);
    // With no icon chosen, a step up goes to the last icon, just as it does from the first.
    icons.stepUp();
    QCOMPARE(icons.currentIcon(), 3);
    // An unknown name gives 0, the same as no icon chosen.
    QCOMPARE(icons.positionOf(QStringLiteral("gone.ico")), 0);
}

void TestHostProperties::noIconsMeansNothingToChoose()
{
    IconChooser icons;
    QVERIFY(!icons.canStep());
    // Without icons there is nowhere to wrap to, so both steps must leave the position at 0.
    icons.stepDown();
    icons.stepUp();
    QCOMPARE(icons.currentIcon(), 0);
    // A stale position (icons loaded before, none now) chooses nothing instead of reading past the end.
    icons.setCurrentIcon(4);
    QCOMPARE(icons.currentIcon(), 0);
    QCOMPARE(icons.chosenName(), QString());
}

// The hosts files keep a control character as a blank: the name entered is kept as the file keeps it.
void TestHostProperties::controlCharactersInANameBecomeBlanks()
{
    TestServices test;
    HostInventory inventory;
    HostProperties rules(test.services, inventory);
    HostPropertiesForm form = validForm();
    // The escape \x1b ends at the bracket, which is no hex digit. The three control characters are
    // ESC, the tab and U+0085; each becomes one blank, while the ordinary characters "[2J" after
    // ESC stay.
    form.hostName = QStringLiteral("pc\x1b[2J\t1\u0085x");
    QCOMPARE(rules.commit(form, -1, QString()), 0);
    QCOMPARE(inventory.hostTable.at(0).hostName, QStringLiteral("pc [2J 1 x"));
}

QTEST_GUILESS_MAIN(TestHostProperties)
#include "tst_hostproperties.moc"

void TestHostProperties::secureOnPasswordGoesToTheStore_data()
{
    // written says whether the host must end up in the table, and stores how often the password
    // hook must be called. The two differ: a host can be written without a call, and a call can
    // end without a host.
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("storeWorks");
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("stores");
    QTest::newRow("untouched box keeps the stored one") << false << QString() << true << true << 0;
    QTest::newRow("new password") << true << QStringLiteral("01:23:45:67:89:AB") << true << true << 1;
    // Removal uses the same hook as a new password, called with an empty text.
    QTest::newRow("cleared box removes it") << true << QString() << true << true << 1;
    // The text is refused before the hook is reached, hence no call.
    QTest::newRow("not a password") << true << QStringLiteral("letmein") << true << false << 0;
    // This text has an accepted form, so the hook is called; its failure keeps the host out of the
    // table. The password must therefore be stored before the host is written.
    QTest::newRow("store refuses") << true << QStringLiteral("192.168.1.10") << false << false << 1;
}

void TestHostProperties::secureOnPasswordGoesToTheStore()
{
    QFETCH(bool, edited);
    QFETCH(QString, password);
    QFETCH(bool, storeWorks);
    QFETCH(bool, written);
    QFETCH(int, stores);
    TestServices test;
    HostInventory inventory;
    HostProperties rules(test.services, inventory);
    QList<QStringList> calls;
    // The third hook gets the MAC address and the password, and reports a failure by returning
    // false and filling in the error text. It captures local variables by reference, which works
    // because commit is called while they are still alive.
    rules.setHooks({{}, {}, [&](const QString& mac, const QString& text, QString* error) {
                        calls.append({mac, text});
                        if (!storeWorks)
                            *error = QStringLiteral("no store");
                        return storeWorks;
                    }});
    HostPropertiesForm form = validForm();
    form.secureOnEdited = edited;
    form.secureOnPassword = password;
    QCOMPARE(rules.commit(form, -1, QString()), written ? 0 : -1);
    QCOMPARE(inventory.hostCount, written ? 1 : 0);
    QCOMPARE(calls.size(), stores);
    // Without a call the list is empty, and at(0) must not be used on it.
    if (stores > 0)
        QCOMPARE(calls.at(0), (QStringList{form.macAddress, password}));
    // Both kinds of refusal, a bad text and a failing store, show exactly one message.
    QCOMPARE(test.prompts.messages.size(), written ? 0 : 1);
}

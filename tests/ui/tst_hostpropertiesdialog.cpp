#include "core/hostinventory.h"
#include "core/hostproperties.h"
#include "lan/lantest.h"
#include "lan/virtuallan.h"
#include "support/testservices.h"
#include "ui/dialogfixture.h"
#include "ui/dialogs/common/iconfolderpictures.h"
#include "ui/dialogs/hostproperties/hostpropertiesdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace DialogTest;

// The host properties dialog on real widgets.
class TestHostPropertiesDialog : public QObject
{
    Q_OBJECT

    TestServices m_test;
    HostInventory m_inventory;
    // Works on the very m_inventory declared above it, so that member must come first and is later
    // assigned anew in place, never replaced by another object.
    HostProperties m_rules{m_test.services, m_inventory};
    // The path of each save the rules ask for, in order; its size tells how often OK got through.
    QStringList m_saved;

private slots:
    // Runs before each test function and each data row. It restores two known hosts, the hooks,
    // the messages and the language table, since a test may have changed any of them.
    void init()
    {
        m_inventory = HostInventory{};
        m_inventory.hostTable.resize(2);
        m_inventory.hostTable[0] = host(QStringLiteral("pc1"), QStringLiteral("192.168.1.17"));
        m_inventory.hostTable[1] = host(QStringLiteral("pc2"), QStringLiteral("192.168.1.18"));
        m_inventory.hostTable[1].iconFile = QStringLiteral("c.ico");
        m_inventory.hostTable[1].statusText = QStringLiteral("pc2 is online.");
        m_inventory.hostTable[1].state = StateOnline;
        // Kept in step by hand with the two records above, because the table is filled here
        // without the registry.
        m_inventory.hostCount = 2;
        m_inventory.currentHostsFile = QStringLiteral("/data/hosts.xml");
        m_saved.clear();
        // The save hook only notes the path and reports success, so no hosts file is written.
        // Setting the hooks here also removes those a test has put in.
        m_rules.setHooks({[this](const QString& path) {
                              m_saved.append(path);
                              return true;
                          },
                          {}});
        m_test.prompts.messages.clear();
        m_test.lang.clearLanguageTable();
    }

    // No icons loaded: the arrows are off and OK gives the default icon; Enter in the comment box is OK.
    void withoutIconsEnterInCommentAddsHost()
    {
        IconFolderPictures none{QString()};
        HostPropertiesDialog dialog(m_test.services, m_rules, none, false);
        dialog.prepareNewHost();
        QVERIFY(!dialog.iconUpButton->isEnabled());
        QVERIFY(!dialog.iconDownButton->isEnabled());
        dialog.show();
        QTest::keyClicks(dialog.hostNameEdit, QStringLiteral("pc3"));
        QTest::keyClicks(dialog.ipAddressEdit, QStringLiteral("192.168.1.19"));
        QTest::keyClicks(dialog.subnetMaskEdit, QStringLiteral("255.255.255.0"));
        QTest::keyClicks(dialog.macAddressEdit, QStringLiteral("00-11-22-33-44-59"));
        dialog.connectionCombo->setCurrentIndex(5);
        QTest::mouseClick(dialog.calculateSubnetButton, Qt::LeftButton);
        QCOMPARE(dialog.subnetAddressEdit->text(), QStringLiteral("192.168.1.0"));
        QTest::keyClicks(dialog.commentEdit, QStringLiteral("new"));
        QTest::keyClick(dialog.commentEdit, Qt::Key_Return);

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_inventory.hostCount, 3);
        // The new host goes to the end of the table, at index 2 behind pc1 and pc2.
        const HostRecord& added = m_inventory.hostTable.at(2);
        QCOMPARE(added.hostName, QStringLiteral("pc3"));
        QCOMPARE(added.subnetAddress, QStringLiteral("192.168.1.0"));
        QCOMPARE(added.comment, QStringLiteral("new"));
        // The combo's index decides the type; entry 5, the last one, is ConnectionOther.
        QCOMPARE(added.connectionType, qint32(ConnectionOther));
        QCOMPARE(added.iconFile, QStringLiteral("workstation_on.ico"));
        QCOMPARE(m_saved, QStringList{QStringLiteral("/data/hosts.xml")});
        // Once the dialog has closed, -1 says that it holds no host.
        QCOMPARE(dialog.currentHost(), -1);
    }

    // The arrows step through the loaded icons, wrapping, and OK stores the chosen one.
    void iconArrowsWrapAndOkStoresIcon()
    {
        IconFolder folder;
        IconFolderPictures pictures(folder.path());
        // The names come sorted, and the arrows below step through them in this order.
        QCOMPARE(pictures.iconNames(),
                 (QStringList{QStringLiteral("a_on.ico"), QStringLiteral("b.ico"), QStringLiteral("c.ico")}));
        HostPropertiesDialog dialog(m_test.services, m_rules, pictures, false);
        dialog.prepareHost(1, QStringLiteral("pc2"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("pc2 (192.168.1.18)"));
        QCOMPARE(dialog.currentHost(), 1);
        QCOMPARE(dialog.iconNameLabel->text(), QStringLiteral("c.ico"));
        QCOMPARE(dialog.infoLabel->text(), QStringLiteral("pc2 is online."));
        QVERIFY(!dialog.hostIconPicture->pixmap().isNull());
        dialog.show();
        // c.ico is the last of three, so down wraps from index 2 to index 0, a_on.ico. Going up
        // twice wraps back to c.ico and then reaches b.ico.
        QTest::mouseClick(dialog.iconDownButton, Qt::LeftButton);
        QCOMPARE(dialog.iconNameLabel->text(), QStringLiteral("a_on.ico"));
        QTest::mouseClick(dialog.iconUpButton, Qt::LeftButton);
        QTest::mouseClick(dialog.iconUpButton, Qt::LeftButton);
        QCOMPARE(dialog.iconNameLabel->text(), QStringLiteral("b.ico"));
        QVERIFY(!dialog.iconPreviewPicture->pixmap().isNull());

        // The status pass shows the host's new line while the dialog is open.
        m_inventory.hostTable[1].statusText = QStringLiteral("pc2 is offline.");
        // The new line is read from the inventory; the icon chosen with the arrows but not yet
        // stored has to survive this, as the check after OK shows.
        dialog.refreshPropertiesDialog();
        QCOMPARE(dialog.infoLabel->text(), QStringLiteral("pc2 is offline."));

        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_inventory.hostTable.at(1).iconFile, QStringLiteral("b.ico"));
        // OK on an existing host changes its record in place and must not add a third.
        QCOMPARE(m_inventory.hostCount, 2);
    }

    // Enter in any text box or on the dynamic box is OK; Tab walks the form from top to bottom.
    void enterActsAsOkEverywhere_data()
    {
        QTest::addColumn<int>("control");
        // The number is an index into the controls array of the test, so the 8 here and the length
        // of that array have to change together.
        for (int i = 0; i < 8; ++i)
            QTest::newRow(QByteArray::number(i).constData()) << i;
    }
    void enterActsAsOkEverywhere()
    {
        QFETCH(int, control);
        IconFolderPictures none{QString()};
        HostPropertiesDialog dialog(m_test.services, m_rules, none, false);
        dialog.prepareHost(0, QStringLiteral("pc1"));
        dialog.show();
        QWidget* const controls[] = {dialog.hostNameEdit,      dialog.ipAddressEdit,    dialog.subnetMaskEdit,
                                     dialog.subnetAddressEdit, dialog.macAddressEdit,   dialog.commentEdit,
                                     dialog.groupsEdit,        dialog.dynamicIpCheckBox};
        QTest::keyClick(controls[control], Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Exactly one save: if both the text box and the dialog acted on the same key, there would
        // be two.
        QCOMPARE(m_saved.size(), 1);
    }

    // The check ports and the SecureOn password: typed ports reach the host, a typed password reaches
    // only the store, an untouched password box stores nothing.
    void checkPortsAndSecureOnPassword()
    {
        QList<QStringList> stored;
        // Replaces the hooks from init() and adds the third, which takes the MAC address and the
        // password for the store. It refers to the local list, so it must not be called once this
        // test has returned; init() sets new hooks before the next one.
        m_rules.setHooks({[](const QString&) { return true; },
                          {},
                          [&](const QString& mac, const QString& password, QString*) {
                              stored.append({mac, password});
                              return true;
                          }});
        IconFolderPictures none{QString()};
        HostPropertiesDialog dialog(m_test.services, m_rules, none, false);
        dialog.prepareHost(0, QStringLiteral("pc1"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.checkPortsEdit()->isVisible());
        QVERIFY(dialog.secureOnEdit()->isVisible());
        QCOMPARE(dialog.secureOnEdit()->echoMode(), QLineEdit::Password);
        QTest::keyClicks(dialog.checkPortsEdit(), QStringLiteral("22, 3389"));
        QTest::keyClicks(dialog.secureOnEdit(), QStringLiteral("01:23:45:67:89:AB"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        // The space after the comma is accepted on input, and the list is later shown without it,
        // as "22,3389".
        QCOMPARE(m_inventory.hostTable.at(0).checkPorts, (QList<quint16>{22, 3389}));
        // The password is filed under the host's MAC address and not its name.
        QCOMPARE(stored, (QList<QStringList>{
                             {m_inventory.hostTable.at(0).macAddress, QStringLiteral("01:23:45:67:89:AB")}}));

        dialog.prepareHost(0, QStringLiteral("pc1"));
        QCOMPARE(dialog.checkPortsEdit()->text(), QStringLiteral("22,3389"));
        QVERIFY(dialog.secureOnEdit()->text().isEmpty()); // never shown back
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        // Still the one entry from the first OK: the box was empty this time, so the store was not
        // called and the earlier password stays.
        QCOMPARE(stored.size(), 1);
    }

    // On a screen too low for all its fields (a 1080-pixel screen at scale 2 has 540 device-independent
    // pixels; here a font three times as large on the 600-pixel test screen) the dialog stays on the screen,
    // OK and Cancel included, and its fields scroll.
    void fitsALowScreen()
    {
        IconFolderPictures none{QString()};
        HostPropertiesDialog dialog(m_test.services, m_rules, none, false);
        QFont doubled = dialog.font();
        doubled.setPointSizeF(doubled.pointSizeF() * 3);
        dialog.setFont(doubled);
        dialog.prepareHost(0, QStringLiteral("pc1"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect area = dialog.screen()->availableGeometry();
        QVERIFY2(dialog.sizeHint().height() > area.height(),
                 "the screen is high enough for every field: nothing to show");
        const QRect frame = dialog.frameGeometry();
        QVERIFY2(frame.top() >= area.top() && frame.bottom() <= area.bottom(),
                 qPrintable(QStringLiteral("%1 to %2 on %3 to %4")
                                .arg(frame.top())
                                .arg(frame.bottom())
                                .arg(area.top())
                                .arg(area.bottom())));
        QVERIFY(dialog.okButton()->isVisible());
        auto* fields = dialog.findChild<QScrollArea*>();
        QVERIFY(fields);
        fields->ensureWidgetVisible(dialog.showNotificationCheckBox);
        QVERIFY(!dialog.showNotificationCheckBox->visibleRegion().isEmpty());
    }

    // The interface list is filled each time the dialog opens: a card that came after the dialog was made
    // (a kept dialog lives for the whole run) is offered too.
    void networkInterfacesAreReadAtOpening()
    {
        ZUVO_REQUIRE_LAN();
        IconFolderPictures none{QString()};
        HostPropertiesDialog dialog(m_test.services, m_rules, none, false);
        const auto offered = [&dialog] {
            QStringList names;
            for (int i = 0; i < dialog.networkInterfaceCombo()->count(); ++i)
                names.append(dialog.networkInterfaceCombo()->itemText(i));
            return names;
        };
        QVERIFY(!offered().contains(QStringLiteral("br0")));
        VirtualLan lan;
        QVERIFY2(lan.isReady(), qPrintable(lan.error()));
        dialog.prepareHost(0, QStringLiteral("pc1"));
        QVERIFY2(offered().contains(QStringLiteral("br0")), qPrintable(offered().join(u',')));
        dialog.prepareNewHost();
        QVERIFY(offered().contains(QStringLiteral("br0")));
    }

    // The network interface: this machine's interfaces offered, a typed name reaches the host and
    // comes back; a name that no interface can have keeps the dialog open.
    void networkInterfaceRow()
    {
        IconFolderPictures none{QString()};
        HostPropertiesDialog dialog(m_test.services, m_rules, none, false);
        dialog.prepareHost(0, QStringLiteral("pc1"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QComboBox* combo = dialog.networkInterfaceCombo();
        QVERIFY(combo->isVisible());
        QVERIFY(combo->currentText().isEmpty());
        QStringList offered;
        for (int i = 0; i < combo->count(); ++i)
            offered.append(combo->itemText(i));
        // The first entry is empty and is also what a host without a chosen interface shows.
        QCOMPARE(offered.value(0), QString()); // the system's choice
        // "lo" is the loopback interface on Linux, which cannot reach another machine.
        QVERIFY(!offered.contains(QStringLiteral("lo")));

        // Selects the old text so that the typed name replaces it instead of being added to it.
        combo->lineEdit()->selectAll();
        // An interface name on Linux cannot contain a space, so OK must refuse it: one message,
        // the dialog still open, the record still empty.
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("eth 1"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_test.prompts.messages.size(), 1);
        QVERIFY(m_inventory.hostTable.at(0).networkInterface.isEmpty());

        combo->lineEdit()->selectAll();
        // Well formed, so it is taken whether or not this machine has such an interface; the combo
        // accepts typed names besides those it offers.
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("enp3s0"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(m_inventory.hostTable.at(0).networkInterface, QStringLiteral("enp3s0"));
        dialog.prepareHost(0, QStringLiteral("pc1"));
        QCOMPARE(combo->currentText(), QStringLiteral("enp3s0"));
    }

    // "SSH settings…" shows only with a shutdown plug-in that has host settings, and hands over the host
    // as typed: a dynamic host by its name.
    void powerSettingsButtonHandsTheTypedHost()
    {
        IconFolderPictures none{QString()};
        HostPropertiesDialog dialog(m_test.services, m_rules, none, false);
        dialog.prepareHost(0, QStringLiteral("pc1"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!dialog.powerSettingsButton()->isVisible());
        QStringList opened;
        dialog.setPowerSettingsHook(
            [&opened](const QString& name, const QString& address, const QString& mac) {
                opened.append(name + u'|' + address + u'|' + mac);
            });
        QVERIFY(dialog.powerSettingsButton()->isVisible());
        dialog.macAddressEdit->setText(QStringLiteral("00:1A:2B:3C:4D:5E"));
        QTest::mouseClick(dialog.powerSettingsButton(), Qt::LeftButton);
        dialog.dynamicIpCheckBox->setChecked(true);
        dialog.hostNameEdit->setText(QStringLiteral("boss laptop"));
        QTest::mouseClick(dialog.powerSettingsButton(), Qt::LeftButton);
        QCOMPARE(opened, (QStringList{QStringLiteral("pc1|192.168.1.17|00:1A:2B:3C:4D:5E"),
                                      QStringLiteral("boss laptop|boss laptop|00:1A:2B:3C:4D:5E")}));
        dialog.setPowerSettingsHook({});
        QVERIFY(!dialog.powerSettingsButton()->isVisible());
    }

    // Follows the focus chain itself and sends no Tab keys, so the dialog need not be shown.
    void tabOrderFollowsTheForm()
    {
        IconFolderPictures none{QString()};
        HostPropertiesDialog dialog(m_test.services, m_rules, none, false);
        const QList<QWidget*> expected = {dialog.hostNameEdit,      dialog.ipAddressEdit,
                                          dialog.dynamicIpCheckBox, dialog.subnetMaskEdit,
                                          dialog.subnetAddressEdit, dialog.calculateSubnetButton,
                                          dialog.macAddressEdit,    dialog.commentEdit,
                                          dialog.groupsEdit,        dialog.connectionCombo};
        QWidget* widget = expected.first();
        for (qsizetype i = 1; i < expected.size(); ++i) {
            widget = widget->nextInFocusChain();
            // The chain also holds widgets that Tab passes over, such as labels; they are skipped
            // before the comparison. It is a ring, so this loop ends at the next widget that takes
            // Tab.
            while (!(widget->focusPolicy() & Qt::TabFocus))
                widget = widget->nextInFocusChain();
            QCOMPARE(widget, expected.at(i));
        }
    }

    void invalidInputKeepsDialogOpen()
    {
        IconFolderPictures none{QString()};
        HostPropertiesDialog dialog(m_test.services, m_rules, none, false);
        dialog.prepareHost(0, QStringLiteral("pc1"));
        dialog.show();
        // Twelve digits without separators are refused. The record must keep the address ending in
        // 51 that it got from init(), and no save may be asked for.
        dialog.macAddressEdit->setText(QStringLiteral("001122334455"));
        QTest::keyClick(dialog.macAddressEdit, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_test.prompts.messages.size(), 1);
        QCOMPARE(m_inventory.hostTable.at(0).macAddress, QStringLiteral("00:11:22:33:44:51"));
        QVERIFY(m_saved.isEmpty());
    }

    void escapeWritesNothing()
    {
        IconFolderPictures none{QString()};
        HostPropertiesDialog dialog(m_test.services, m_rules, none, false);
        dialog.prepareHost(0, QStringLiteral("pc1"));
        dialog.show();
        // The changed name exists in the text box alone. Escape rejects the dialog before the
        // rules see it, so record and saves stay untouched.
        dialog.hostNameEdit->setText(QStringLiteral("renamed"));
        QTest::keyClick(dialog.hostNameEdit, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.currentHost(), -1);
        QCOMPARE(m_inventory.hostTable.at(0).hostName, QStringLiteral("pc1"));
        QVERIFY(m_saved.isEmpty());
    }

    void germanCaptionsAndFailSafe()
    {
        // The table stays loaded for both dialogs below, so their captions can differ only through
        // the last constructor argument. init() clears it again for later tests.
        m_test.lang.loadLanguageFile(languageFile("German.lng"));
        QVERIFY(!m_test.lang.languageLoadFailed());
        IconFolderPictures none{QString()};
        {
            HostPropertiesDialog dialog(m_test.services, m_rules, none, false);
            dialog.prepareNewHost();
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Neuer Host"));
            QCOMPARE(dialog.headingLabel()->text(), QStringLiteral("Quorvel - Host-Eigenschaften"));
            QCOMPARE(dialog.connectionCombo->itemText(5), QStringLiteral("Andere"));
            QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Abbrechen"));
        }
        {
            // With true the dialog keeps its built-in English captions although the German table
            // is loaded.
            HostPropertiesDialog dialog(m_test.services, m_rules, none, true);
            QCOMPARE(dialog.headingLabel()->text(), QStringLiteral("Quorvel - Host properties"));
            QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
            // The list of connections is complete without translation too: six entries, the last
            // at index 5.
            QCOMPARE(dialog.connectionCombo->count(), 6);
        }
    }

    // The wake method and wake on demand: chosen by a user, kept by the host, shown back; a new host
    // starts with the UDP datagram and without wake on demand.
    void wakeMethodAndWakeOnDemandRows()
    {
        IconFolderPictures none{QString()};
        HostPropertiesDialog dialog(m_test.services, m_rules, none, false);
        dialog.prepareHost(0, QStringLiteral("pc1"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QComboBox* method = dialog.wakeMethodCombo();
        QVERIFY(method->isVisible() && dialog.wakeOnDemandCheckBox()->isVisible());
        QCOMPARE(method->count(), 3);
        QCOMPARE(method->currentIndex(), int(WakeByUdp));

        method->setCurrentIndex(WakeByUdpAndEthernet);
        QTest::mouseClick(dialog.wakeOnDemandCheckBox(), Qt::LeftButton);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(m_inventory.hostTable.at(0).wakeMethod, qint32(WakeByUdpAndEthernet));
        QVERIFY(m_inventory.hostTable.at(0).wakeOnDemand);

        dialog.prepareNewHost();
        QCOMPARE(method->currentIndex(), int(WakeByUdp));
        QVERIFY(!dialog.wakeOnDemandCheckBox()->isChecked());
        dialog.prepareHost(0, QStringLiteral("pc1"));
        QCOMPARE(method->currentIndex(), int(WakeByUdpAndEthernet));
        QVERIFY(dialog.wakeOnDemandCheckBox()->isChecked());
    }
};

ZUVO_LAN_TEST_MAIN_WITH(TestHostPropertiesDialog, QApplication)
#include "tst_hostpropertiesdialog.moc"

#include "core/hostinventory.h"
#include "core/hostproperties.h"
#include "support/testservices.h"
#include "ui/dialogfixture.h"
#include "ui/dialogs/common/iconfolderpictures.h"
#include "ui/dialogs/hostproperties/hostpropertiesdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace dialogtest;

// The host properties dialog on real widgets.
class TestHostPropertiesDialog : public QObject
{
    Q_OBJECT

    TestServices m_test;
    HostInventory m_inventory;
    HostProperties m_rules{m_test.services, m_inventory};
    QStringList m_saved;

private slots:
    void init()
    {
        m_inventory = HostInventory{};
        m_inventory.HostTable.resize(2);
        m_inventory.HostTable[0] = host(QStringLiteral("pc1"), QStringLiteral("192.168.1.17"));
        m_inventory.HostTable[1] = host(QStringLiteral("pc2"), QStringLiteral("192.168.1.18"));
        m_inventory.HostTable[1].IconFile = QStringLiteral("c.ico");
        m_inventory.HostTable[1].StatusText = QStringLiteral("pc2 is online.");
        m_inventory.HostTable[1].State = StateOnline;
        m_inventory.HostCount = 2;
        m_inventory.CurrentHostsFile = QStringLiteral("/data/hosts.xml");
        m_saved.clear();
        m_rules.setHooks({[this](const QString& path) {
                              m_saved.append(path);
                              return true;
                          },
                          {}});
        m_test.prompts.messages.clear();
        m_test.lang.ClearLanguageTable();
    }

    // No icons loaded: the arrows are off and OK gives the default icon; Enter in the comment box is OK.
    void withoutIconsEnterInCommentAddsHost()
    {
        IconFolderPictures none{QString()};
        HostPropertiesDialog dialog(m_test.services, m_rules, none, false);
        dialog.prepareNewHost();
        QVERIFY(!dialog.cmdIcUp->isEnabled());
        QVERIFY(!dialog.cmdIcDown->isEnabled());
        dialog.show();
        QTest::keyClicks(dialog.txtHostName, QStringLiteral("pc3"));
        QTest::keyClicks(dialog.txtIPAdress, QStringLiteral("192.168.1.19"));
        QTest::keyClicks(dialog.TxtSubnetMask, QStringLiteral("255.255.255.0"));
        QTest::keyClicks(dialog.txtMacAdress, QStringLiteral("00-11-22-33-44-59"));
        dialog.cboConnection->setCurrentIndex(5);
        QTest::mouseClick(dialog.cmdCalcSubnetAddr, Qt::LeftButton);
        QCOMPARE(dialog.txtSubnetAddress->text(), QStringLiteral("192.168.1.0"));
        QTest::keyClicks(dialog.txtComment, QStringLiteral("new"));
        QTest::keyClick(dialog.txtComment, Qt::Key_Return);

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_inventory.HostCount, 3);
        const HostRecord& added = m_inventory.HostTable.at(2);
        QCOMPARE(added.HostName, QStringLiteral("pc3"));
        QCOMPARE(added.SubnetAddress, QStringLiteral("192.168.1.0"));
        QCOMPARE(added.Comment, QStringLiteral("new"));
        QCOMPARE(added.ConnectionType, qint32(ConnectionOther));
        QCOMPARE(added.IconFile, QStringLiteral("workstation_on.ico"));
        QCOMPARE(m_saved, QStringList{QStringLiteral("/data/hosts.xml")});
        QCOMPARE(dialog.iCurrentHost(), -1);
    }

    // The arrows step through the loaded icons, wrapping, and OK stores the chosen one.
    void iconArrowsWrapAndOkStoresIcon()
    {
        IconFolder folder;
        IconFolderPictures pictures(folder.path());
        QCOMPARE(pictures.iconNames(),
                 (QStringList{QStringLiteral("a_on.ico"), QStringLiteral("b.ico"), QStringLiteral("c.ico")}));
        HostPropertiesDialog dialog(m_test.services, m_rules, pictures, false);
        dialog.prepareHost(1, QStringLiteral("pc2"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("pc2 (192.168.1.18)"));
        QCOMPARE(dialog.iCurrentHost(), 1);
        QCOMPARE(dialog.lblIconName->text(), QStringLiteral("c.ico"));
        QCOMPARE(dialog.lblInfo->text(), QStringLiteral("pc2 is online."));
        QVERIFY(!dialog.picHostIcon->pixmap().isNull());
        dialog.show();
        QTest::mouseClick(dialog.cmdIcDown, Qt::LeftButton);
        QCOMPARE(dialog.lblIconName->text(), QStringLiteral("a_on.ico"));
        QTest::mouseClick(dialog.cmdIcUp, Qt::LeftButton);
        QTest::mouseClick(dialog.cmdIcUp, Qt::LeftButton);
        QCOMPARE(dialog.lblIconName->text(), QStringLiteral("b.ico"));
        QVERIFY(!dialog.picIconPreview->pixmap().isNull());

        // The status pass shows the host's new line while the dialog is open.
        m_inventory.HostTable[1].StatusText = QStringLiteral("pc2 is offline.");
        dialog.fRefreshPropertyDlgInformation();
        QCOMPARE(dialog.lblInfo->text(), QStringLiteral("pc2 is offline."));

        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_inventory.HostTable.at(1).IconFile, QStringLiteral("b.ico"));
        QCOMPARE(m_inventory.HostCount, 2);
    }

    // Enter in any text box or on the dynamic box is OK; Tab walks the form from top to bottom.
    void enterActsAsOkEverywhere_data()
    {
        QTest::addColumn<int>("control");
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
        QWidget* const controls[] = {dialog.txtHostName,      dialog.txtIPAdress,  dialog.TxtSubnetMask,
                                     dialog.txtSubnetAddress, dialog.txtMacAdress, dialog.txtComment,
                                     dialog.txtGroups,        dialog.chkDynIP};
        QTest::keyClick(controls[control], Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_saved.size(), 1);
    }

    void tabOrderFollowsTheForm()
    {
        IconFolderPictures none{QString()};
        HostPropertiesDialog dialog(m_test.services, m_rules, none, false);
        const QList<QWidget*> expected = {
            dialog.txtHostName,      dialog.txtIPAdress,       dialog.chkDynIP,     dialog.TxtSubnetMask,
            dialog.txtSubnetAddress, dialog.cmdCalcSubnetAddr, dialog.txtMacAdress, dialog.txtComment,
            dialog.txtGroups,        dialog.cboConnection};
        QWidget* widget = expected.first();
        for (qsizetype i = 1; i < expected.size(); ++i) {
            widget = widget->nextInFocusChain();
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
        dialog.txtMacAdress->setText(QStringLiteral("001122334455"));
        QTest::keyClick(dialog.txtMacAdress, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_test.prompts.messages.size(), 1);
        QCOMPARE(m_inventory.HostTable.at(0).MACAddress, QStringLiteral("00:11:22:33:44:51"));
        QVERIFY(m_saved.isEmpty());
    }

    void escapeWritesNothing()
    {
        IconFolderPictures none{QString()};
        HostPropertiesDialog dialog(m_test.services, m_rules, none, false);
        dialog.prepareHost(0, QStringLiteral("pc1"));
        dialog.show();
        dialog.txtHostName->setText(QStringLiteral("renamed"));
        QTest::keyClick(dialog.txtHostName, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.iCurrentHost(), -1);
        QCOMPARE(m_inventory.HostTable.at(0).HostName, QStringLiteral("pc1"));
        QVERIFY(m_saved.isEmpty());
    }

    void germanCaptionsAndFailSafe()
    {
        m_test.lang.LoadLanguageFile(languageFile("German.lng"));
        QVERIFY(!m_test.lang.LanguageLoadFailed());
        IconFolderPictures none{QString()};
        {
            HostPropertiesDialog dialog(m_test.services, m_rules, none, false);
            dialog.prepareNewHost();
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Neuer Host"));
            QCOMPARE(dialog.headingLabel()->text(), QStringLiteral("Quorvel - Host-Eigenschaften"));
            QCOMPARE(dialog.cboConnection->itemText(5), QStringLiteral("Andere"));
            QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Abbrechen"));
        }
        {
            HostPropertiesDialog dialog(m_test.services, m_rules, none, true);
            QCOMPARE(dialog.headingLabel()->text(), QStringLiteral("Quorvel - Host properties"));
            QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
            QCOMPARE(dialog.cboConnection->count(), 6);
        }
    }
};

QTEST_MAIN(TestHostPropertiesDialog)
#include "tst_hostpropertiesdialog.moc"

#include "core/grouplisteditor.h"
#include "core/hostfinder.h"
#include "core/hostinventory.h"
#include "support/testservices.h"
#include "ui/dialogfixture.h"
#include "ui/dialogs/about/aboutdialog.h"
#include "ui/dialogs/find/finddialog.h"
#include "ui/dialogs/groups/groupsdialog.h"
#include "ui/dialogs/waketimer/waketimerdialog.h"
#include "wake/waketimereditor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

using namespace dialogtest;

namespace {
class ListRecorder : public HostListTarget
{
public:
    QList<HostListItem> items;
    QList<qint32> selected;
    QList<HostListItem> itemsInDisplayOrder() const override { return items; }
    void clearHostSelection() override { selected.clear(); }
    void selectHostItem(qint32 hostIndex) override { selected.append(hostIndex); }
};

void fill(HostInventory& inventory)
{
    inventory.HostTable.resize(2);
    inventory.HostTable[0] = host(QStringLiteral("pc1"), QStringLiteral("192.168.1.17"));
    inventory.HostTable[1] = host(QStringLiteral("pc2"), QStringLiteral("192.168.1.18"));
    inventory.HostCount = 2;
    GroupRecord office;
    office.GroupName = QStringLiteral("office");
    office.WakeOnAlarm = true;
    office.Timer[5] = WakeDay{18, 0, 5, true};
    GroupRecord lab;
    lab.GroupName = QStringLiteral("lab");
    inventory.GroupTable = {office, lab, GroupRecord{}};
}
} // namespace

// The timer, groups, find and about dialogs on real widgets.
class TestSmallDialogs : public QObject
{
    Q_OBJECT

private slots:
    void timerDialogAppliesWithEnterAndPresets()
    {
        TestServices test;
        HostInventory inventory;
        fill(inventory);
        WakeTimerEditor editor(test.services, inventory);
        QVERIFY(editor.GetCurrentSettingsForHosts({0, 1}, 0));
        WakeTimerDialog dialog(test.services, editor, false);
        dialog.showLoadedSettings();
        dialog.show();
        QCOMPARE(
            dialog.lblConclusion->text(),
            QStringLiteral(
                "The timer is not activated.\nThe timer is switched off at the moment; OK switches it on."));
        dialog.dayMenu->actions().at(0)->trigger(); // Workdays
        QCOMPARE(dialog.lstDay->item(4)->checkState(), Qt::Checked);
        QCOMPARE(dialog.lstDay->item(5)->checkState(), Qt::Unchecked);
        dialog.lstDay->item(4)->setCheckState(Qt::Unchecked); // the user's own mark counts too
        dialog.chkEnabled->setChecked(true);
        dialog.cboHour2->setCurrentIndex(7);
        dialog.cboMinute2->setCurrentIndex(30);
        QTest::keyClick(dialog.cboMinute2, Qt::Key_Return); // applies, does not close
        QVERIFY(dialog.isVisible());
        QCOMPARE(editor.day(0), (WakeDay{7, 30, 0, true}));
        QCOMPARE(editor.day(4), WakeDay{});
        QVERIFY(dialog.lblConclusion->text().startsWith(
            QStringLiteral("The Host pc1 is started on Monday at 07:30:00, on Tuesday")));
        // Clicking a day shows its values.
        dialog.lstDay->setCurrentRow(6);
        QVERIFY(!dialog.chkEnabled->isChecked());
        QCOMPARE(dialog.cboHour2->currentIndex(), 0);

        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(inventory.HostTable.at(1).Timer[4], (WakeDay{7, 30, 0, true}));
        QVERIFY(inventory.HostTable.at(1).WakeOnAlarm);
    }

    void timerDialogInGermanAndEscape()
    {
        TestServices test;
        test.lang.LoadLanguageFile(languageFile("German.lng"));
        HostInventory inventory;
        fill(inventory);
        WakeTimerEditor editor(test.services, inventory);
        QVERIFY(editor.GetCurrentSettingsForGroups({QStringLiteral("office")}));
        WakeTimerDialog dialog(test.services, editor, false);
        dialog.showLoadedSettings();
        QCOMPARE(dialog.lstDay->item(2)->text(), QStringLiteral("Mittwoch"));
        QCOMPARE(dialog.lblConclusion->text(),
                 QStringLiteral("Die Gruppe office wird am Freitag um 18:00:05 gestartet."));
        dialog.show();
        dialog.dayMenu->actions().at(2)->trigger(); // All
        dialog.chkEnabled->setChecked(false);
        QTest::mouseClick(dialog.cmdActivate, Qt::LeftButton);
        QCOMPARE(dialog.lblConclusion->text(), QStringLiteral("Der Timer ist nicht aktiviert."));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(inventory.GroupTable.at(0).Timer[5], (WakeDay{18, 0, 5, true}));
    }

    void groupsDialogRenamesByDoubleClick()
    {
        TestServices test;
        HostInventory inventory;
        fill(inventory);
        GroupListEditor editor(test.services, inventory);
        GroupsDialog dialog(test.services, editor);
        QCOMPARE(dialog.lstGroups->count(), 2);
        test.prompts.inputs = {QStringLiteral("headquarters"), QStringLiteral("Untitled")};
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect row = dialog.lstGroups->visualItemRect(dialog.lstGroups->item(0));
        // A real double click: a first click, then the second one that the system reports as double.
        QTest::mouseClick(dialog.lstGroups->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mousePress(dialog.lstGroups->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(dialog.lstGroups->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(dialog.lstGroups->item(1)->text(), QStringLiteral("headquarters"));
        QTest::mouseClick(dialog.cmdAdd, Qt::LeftButton);
        QCOMPARE(dialog.lstGroups->count(), 3);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(inventory.GroupTable.size(), 4);
        QCOMPARE(inventory.GroupTable.at(1).GroupName, QStringLiteral("headquarters"));
        QVERIFY(inventory.GroupTable.at(1).WakeOnAlarm); // the office's timer went along
        QCOMPARE(inventory.GroupTable.at(2).GroupName, QStringLiteral("Untitled"));
    }

    void findDialogStaysOpen()
    {
        TestServices test;
        HostInventory inventory;
        fill(inventory);
        ListRecorder list;
        list.items = {{0, QStringLiteral("pc1")}, {1, QStringLiteral("pc2")}};
        FindDialog dialog(test.services, inventory, list, false);
        dialog.show();
        QVERIFY(dialog.txtHostName->isEnabled());
        QVERIFY(!dialog.txtIPAdress->isEnabled());
        QTest::keyClicks(dialog.txtHostName, QStringLiteral("PC"));
        QTest::keyClick(dialog.txtHostName, Qt::Key_Return);
        QCOMPARE(list.selected, QList<qint32>{0});
        QVERIFY(dialog.isVisible());
        dialog.Option2->setChecked(true);
        QVERIFY(dialog.txtIPAdress->isEnabled());
        QVERIFY(!dialog.txtHostName->isEnabled());
        QTest::keyClicks(dialog.txtIPAdress, QStringLiteral("10.9.9.9"));
        QTest::keyClick(dialog.txtIPAdress, Qt::Key_Return);
        QVERIFY(list.selected.isEmpty());
        QCOMPARE(test.prompts.messages.size(), 1);
        QCOMPARE(test.prompts.messages.at(0).text, QStringLiteral("Not found"));
        QVERIFY(dialog.isVisible());
    }

    void aboutShowsVersionTranslatorAndPlugins()
    {
        TestServices test;
        test.lang.LoadLanguageFile(languageFile("German.lng"));
        {
            AboutDialog dialog(test.services, std::nullopt, false);
            dialog.show();
            QVERIFY(QRegularExpression(
                        QStringLiteral(
                            "^Version: \\d+\\.\\d+\\.\\d+ \\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\)$"))
                        .match(dialog.lblVersion->text())
                        .hasMatch());
            QCOMPARE(dialog.lblTransInfo->text(), QStringLiteral("Übersetzung von: Quorvel-Team"));
            QVERIFY(dialog.lstPlugins->isHidden());
            QVERIFY(dialog.lblLoadedPlugins->isHidden());
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Über Quorvel"));
        }
        {
            AboutDialog dialog(test.services,
                               QStringList{QStringLiteral("Framework 1.0"), QStringLiteral("Resolver")},
                               false);
            QVERIFY(!dialog.lstPlugins->isHidden());
            QCOMPARE(dialog.lstPlugins->count(), 2);
            QCOMPARE(dialog.lblLoadedPlugins->text(), QStringLiteral("Geladene Plug-ins:"));
        }
        test.lang.LoadLanguageFile(QStringLiteral("/nonexistent/None.lng"));
        AboutDialog dialog(test.services, std::nullopt, false);
        QCOMPARE(dialog.lblTransInfo->text(), QStringLiteral("(No language file installed)"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Quorvel"));
    }
};

QTEST_MAIN(TestSmallDialogs)
#include "tst_smalldialogs.moc"

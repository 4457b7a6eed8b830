#include "core/grouplisteditor.h"
#include "core/hostfinder.h"
#include "core/hostinventory.h"
#include "lang/language.h"
#include "support/testservices.h"
#include "ui/dialogfixture.h"
#include "ui/dialogs/about/aboutdialog.h"
#include "ui/dialogs/find/finddialog.h"
#include "ui/dialogs/groups/groupsdialog.h"
#include "ui/dialogs/waketimer/waketimerdialog.h"
#include "ui/qttranslations.h"
#include "wake/waketimereditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace DialogTest;

namespace {
// Takes the place of the host list that FindDialog searches and marks. Since clearing really
// empties "selected", the list holds just what is marked at the moment, not a history of all
// calls.
class ListRecorder : public HostListTarget
{
public:
    QList<HostListItem> items;
    QList<qint32> selected;
    QList<HostListItem> itemsInDisplayOrder() const override { return items; }
    void clearHostSelection() override { selected.clear(); }
    void selectHostItem(qint32 hostIndex) override { selected.append(hostIndex); }
};

// Two hosts without timers and two groups, of which only "office" has one. The checks for "not
// activated" and for a timer that moves along with a rename rest on this.
void fill(HostInventory& inventory)
{
    inventory.hostTable.resize(2);
    inventory.hostTable[0] = host(QStringLiteral("pc1"), QStringLiteral("192.168.1.17"));
    inventory.hostTable[1] = host(QStringLiteral("pc2"), QStringLiteral("192.168.1.18"));
    // Kept equal to the size of the host table resized above.
    inventory.hostCount = 2;
    GroupRecord office;
    office.groupName = QStringLiteral("office");
    office.wakeOnAlarm = true;
    // Hour, minute, second and the on flag. The stored week starts with Sunday at 0, so index 5 is
    // Friday, while the dialog's list starts with Monday at row 0.
    office.timer[5] = WakeDay{18, 0, 5, true};
    GroupRecord lab;
    lab.groupName = QStringLiteral("lab");
    // The table ends with a blank record that isn't shown as a group: three records here, but two
    // rows in the groups dialog.
    inventory.groupTable = {office, lab, GroupRecord{}};
}
} // namespace

// The timer, groups, find and about dialogs on real widgets.
using namespace Qt::StringLiterals;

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
        // Both hosts are loaded together, so what is applied in the dialog reaches pc2 as well,
        // which is checked at the end.
        QVERIFY(editor.loadCurrentSettingsForHosts({0, 1}, 0));
        WakeTimerDialog dialog(test.services, editor, false);
        dialog.showLoadedSettings();
        dialog.show();
        QCOMPARE(
            dialog.conclusionLabel->text(),
            QStringLiteral(
                "The timer is not activated.\nThe timer is switched off at the moment; OK switches it on."));
        // Ticks rows 0 to 4, Monday to Friday, and leaves Saturday at row 5 unticked.
        dialog.dayMenu->actions().at(0)->trigger(); // Workdays
        QCOMPARE(dialog.dayList->item(4)->checkState(), Qt::Checked);
        QCOMPARE(dialog.dayList->item(5)->checkState(), Qt::Unchecked);
        // Takes Friday out again, so the time below goes to Monday through Thursday only.
        dialog.dayList->item(4)->setCheckState(Qt::Unchecked); // the user's own mark counts too
        dialog.enabledCheckBox->setChecked(true);
        // Index and value agree in these boxes: 7 is seven o'clock, 30 is minute thirty.
        dialog.hour2Combo->setCurrentIndex(7);
        dialog.minute2Combo->setCurrentIndex(30);
        QTest::keyClick(dialog.minute2Combo, Qt::Key_Return); // applies, does not close
        QVERIFY(dialog.isVisible());
        // Return has passed the values to the editor for the ticked days; Friday, row 4, keeps its
        // empty default.
        QCOMPARE(editor.day(0), (WakeDay{7, 30, 0, true}));
        QCOMPARE(editor.day(4), WakeDay{});
        // Only the start is compared, because the sentence goes on with the remaining days.
        QVERIFY(dialog.conclusionLabel->text().startsWith(
            QStringLiteral("The Host pc1 is started on Monday at 07:30:00, on Tuesday")));
        // Clicking a day shows its values.
        dialog.dayList->setCurrentRow(6);
        // Row 6, Sunday, wasn't ticked when the time was applied, so the fields fall back from
        // 7:30 to an empty day.
        QVERIFY(!dialog.enabledCheckBox->isChecked());
        QCOMPARE(dialog.hour2Combo->currentIndex(), 0);

        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Stored index 4 is Thursday, row 3 in the dialog. This doesn't contradict the empty
        // editor.day(4), which is Friday.
        QCOMPARE(inventory.hostTable.at(1).timer[4], (WakeDay{7, 30, 0, true}));
        // fill() leaves the host's timer switched off; OK turns it on, as the label announced.
        QVERIFY(inventory.hostTable.at(1).wakeOnAlarm);
    }

    void timerDialogInGermanAndEscape()
    {
        TestServices test;
        test.lang.loadLanguageFile(languageFile("German.lng"));
        HostInventory inventory;
        fill(inventory);
        WakeTimerEditor editor(test.services, inventory);
        QVERIFY(editor.loadCurrentSettingsForGroups({QStringLiteral("office")}));
        WakeTimerDialog dialog(test.services, editor, false);
        dialog.showLoadedSettings();
        QCOMPARE(dialog.dayList->item(2)->text(), QStringLiteral("Mittwoch"));
        // Stored index 5 is read as Friday, and the seconds are part of the text: 18:00:05.
        QCOMPARE(dialog.conclusionLabel->text(),
                 QStringLiteral("Die Gruppe office wird am Freitag um 18:00:05 gestartet."));
        dialog.show();
        dialog.dayMenu->actions().at(2)->trigger(); // All
        dialog.enabledCheckBox->setChecked(false);
        // Applies "off" to all seven days, but only in the editor: the label changes at once,
        // while the inventory keeps its Friday timer after Escape.
        QTest::mouseClick(dialog.activateButton, Qt::LeftButton);
        QCOMPARE(dialog.conclusionLabel->text(), QStringLiteral("Der Timer ist nicht aktiviert."));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(inventory.groupTable.at(0).timer[5], (WakeDay{18, 0, 5, true}));
    }

    void groupsDialogRenamesByDoubleClick()
    {
        TestServices test;
        HostInventory inventory;
        fill(inventory);
        GroupListEditor editor(test.services, inventory);
        GroupsDialog dialog(test.services, editor);
        QCOMPARE(dialog.groupList->count(), 2);
        // Answers in the order they are asked for: the new name for the double-clicked group, then
        // the name of the added one.
        test.prompts.inputs = {QStringLiteral("headquarters"), QStringLiteral("Untitled")};
        dialog.show();
        // The rows need their final layout before the position of row 0 is taken.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The rectangle is in viewport coordinates, so the clicks below go to the viewport and not
        // to the list itself.
        const QRect row = dialog.groupList->visualItemRect(dialog.groupList->item(0));
        // A real double click: a first click, then the second one that the system reports as double.
        QTest::mouseClick(dialog.groupList->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mousePress(dialog.groupList->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(dialog.groupList->viewport(), Qt::LeftButton, {}, row.center());
        // A renamed group moves to the end: "office, lab" becomes "lab, headquarters", so the new
        // name is at row 1 although row 0 was clicked.
        QCOMPARE(dialog.groupList->item(1)->text(), QStringLiteral("headquarters"));
        QTest::mouseClick(dialog.addButton, Qt::LeftButton);
        QCOMPARE(dialog.groupList->count(), 3);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        // Three named groups, lab, headquarters and Untitled, plus one further record, just as
        // fill() had two groups in three records.
        QCOMPARE(inventory.groupTable.size(), 4);
        QCOMPARE(inventory.groupTable.at(1).groupName, QStringLiteral("headquarters"));
        QVERIFY(inventory.groupTable.at(1).wakeOnAlarm); // the office's timer went along
        QCOMPARE(inventory.groupTable.at(2).groupName, QStringLiteral("Untitled"));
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
        // Only the field of the chosen search kind can be edited; switching the option below swaps
        // the two.
        QVERIFY(dialog.hostNameEdit->isEnabled());
        QVERIFY(!dialog.ipAddressEdit->isEnabled());
        QTest::keyClicks(dialog.hostNameEdit, QStringLiteral("PC"));
        QTest::keyClick(dialog.hostNameEdit, Qt::Key_Return);
        // "PC" matches pc1 and pc2 regardless of case, but only the first hit is selected.
        QCOMPARE(list.selected, QList<qint32>{0});
        QVERIFY(dialog.isVisible());
        dialog.byAddressOption->setChecked(true);
        QVERIFY(dialog.ipAddressEdit->isEnabled());
        QVERIFY(!dialog.hostNameEdit->isEnabled());
        QTest::keyClicks(dialog.ipAddressEdit, QStringLiteral("10.9.9.9"));
        QTest::keyClick(dialog.ipAddressEdit, Qt::Key_Return);
        // A search without a hit also removes the earlier mark on pc1.
        QVERIFY(list.selected.isEmpty());
        // One message in total, so the successful search before it reported nothing.
        QCOMPARE(test.prompts.messages.size(), 1);
        QCOMPARE(test.prompts.messages.at(0).text, QStringLiteral("Not found"));
        QVERIFY(dialog.isVisible());
    }

    // The find dialog opens with the focus in the text box of its option, ready for typing, each time.
    void findDialogOpensOnItsTextBox()
    {
        TestServices test;
        HostInventory inventory;
        fill(inventory);
        ListRecorder list;
        FindDialog dialog(test.services, inventory, list, false);
        for (const bool byName : {true, false, true}) {
            (byName ? dialog.byNameOption : dialog.byAddressOption)->setChecked(true);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            QLineEdit* expected = byName ? dialog.hostNameEdit : dialog.ipAddressEdit;
            QCOMPARE(dialog.focusWidget(), expected);
            dialog.hide();
        }
    }

    void qtsOwnTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<bool>("installed");
        QTest::newRow("German") << u"German.lng"_s << u"Abbrechen"_s << true;
        QTest::newRow("English") << u"English.lng"_s << u"Cancel"_s << false;
        QTest::newRow("a code that is a path") << u"path"_s << u"Cancel"_s << false;
    }

    // Qt's own buttons (message boxes, file choosers) speak the language file's language: German gives
    // Qt's German, English and a code that is no language tag give none.
    void qtsOwnTextsFollowTheLanguage()
    {
        QFETCH(QString, file);
        QFETCH(QString, cancel);
        QFETCH(bool, installed);
        QTemporaryDir dir;
        QString path = QStringLiteral(ZUVO_SOURCE_DIR "/data/lang/") + file;
        if (file == u"path"_s) {
            path = dir.filePath(u"x.lng"_s);
            QFile own(path);
            QVERIFY(own.open(QIODevice::WriteOnly));
            own.write("2472=../../de\r\n");
        }
        Language lang;
        lang.loadLanguageFile(path);
        QtTranslations qtTexts;
        QCOMPARE(qtTexts.apply(lang), installed);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
    }

    void aboutShowsVersionTranslatorAndPlugins()
    {
        TestServices test;
        test.lang.loadLanguageFile(languageFile("German.lng"));
        {
            // No plug-in list at all, as opposed to the list given further down: the list and its
            // label are then hidden.
            AboutDialog dialog(test.services, std::nullopt, false);
            dialog.show();
            // A pattern, because version and build time change; the anchors make sure nothing else
            // is in the label.
            QVERIFY(QRegularExpression(
                        QStringLiteral(
                            "^Version: \\d+\\.\\d+\\.\\d+ \\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\)$"))
                        .match(dialog.versionLabel->text())
                        .hasMatch());
            QCOMPARE(dialog.translatorLabel->text(), QStringLiteral("Übersetzung von: Quorvel-Team"));
            QVERIFY(dialog.pluginList->isHidden());
            QVERIFY(dialog.loadedPluginsLabel->isHidden());
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Über Quorvel"));
        }
        {
            AboutDialog dialog(test.services,
                               QStringList{QStringLiteral("Framework 1.0"), QStringLiteral("Resolver")},
                               false);
            // isHidden() looks at the widget's own state and not at its parents, so this dialog
            // needn't be shown.
            QVERIFY(!dialog.pluginList->isHidden());
            QCOMPARE(dialog.pluginList->count(), 2);
            QCOMPARE(dialog.loadedPluginsLabel->text(), QStringLiteral("Geladene Plug-ins:"));
        }
        // Loading a missing file must also drop the German texts loaded before: the label reports
        // that no language file is installed, and the title falls back to the bare name.
        test.lang.loadLanguageFile(QStringLiteral("/nonexistent/None.lng"));
        AboutDialog dialog(test.services, std::nullopt, false);
        QCOMPARE(dialog.translatorLabel->text(), QStringLiteral("(No language file installed)"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Quorvel"));
    }
};

QTEST_MAIN(TestSmallDialogs)
#include "tst_smalldialogs.moc"

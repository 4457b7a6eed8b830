/*
 * Tests ScannerWindow on a real AppContext: first the keyboard handling of the three address
 * boxes, then a full scan of a virtual LAN with one host. The scan must pause the application's
 * status timer and start it again at the end. Widgets are found by position or caption, since the
 * window is used only from outside.
 */
#include "lan/lantest.h"
#include "shell/appcontext.h"
#include "support/recordingprompts.h"
#include "ui/scanner/scannerwindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The scanner window on real widgets (offscreen), scanning the virtual LAN.
class TestScannerWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    // Runs once, before any AppContext exists, so that data paths taken from XDG_DATA_HOME lead to
    // the temporary directory and not to the user's own.
    void initTestCase() { qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit()); }
    void addressBoxesMoveOnAfterThreeDigits();
    void scanShowsLinesAndResumesStatusTimer();

private:
    // Relies on the order in which the window creates its edits. If there are fewer than three,
    // mid() returns a shorter list, so callers should check the size.
    static QList<QLineEdit*> boxesOf(ScannerWindow& window)
    {
        QList<QLineEdit*> edits = window.findChildren<QLineEdit*>();
        return edits.mid(0, 3); // the three address boxes come first, then the port
    }
    // Matches the caption exactly and returns null if no button has it, so look a button up while
    // its caption is known and keep the pointer.
    static QPushButton* button(ScannerWindow& window, const QString& text)
    {
        for (QPushButton* b : window.findChildren<QPushButton*>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
};

void TestScannerWindow::addressBoxesMoveOnAfterThreeDigits()
{
    // The factory supplies recording prompts in place of real message boxes, which would wait for
    // a user.
    AppContext app([](LogWriter&) { return std::make_unique<RecordingPrompts>(); });
    ScannerWindow window(app);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<QLineEdit*> boxes = boxesOf(window);
    QCOMPARE(boxes.size(), 3);
    boxes[0]->setFocus();
    // Selected text is replaced by typing; otherwise the digits would be added to a prefilled
    // value.
    boxes[0]->selectAll();
    QTest::keyClicks(boxes[0], QStringLiteral("192"));
    // The focus may move only once events are processed, so this polls instead of checking at
    // once.
    QTRY_VERIFY(boxes[1]->hasFocus());
    QTest::keyClicks(boxes[1], QStringLiteral("168"));
    QTRY_VERIFY(boxes[2]->hasFocus());
    // Either state lets the next digits start afresh; leftover text would use up some of the three
    // places.
    QTRY_VERIFY(boxes[2]->hasSelectedText() || boxes[2]->text().isEmpty());
    // The last box keeps three digits.
    QTest::keyClicks(boxes[2], QStringLiteral("1234"));
    QCOMPARE(boxes[2]->text(), QStringLiteral("123"));
    QCOMPARE(boxes[0]->text(), QStringLiteral("192"));
    QCOMPARE(boxes[1]->text(), QStringLiteral("168"));
}

void TestScannerWindow::scanShowsLinesAndResumesStatusTimer()
{
    ZUVO_REQUIRE_LAN();
    VirtualLan lan;
    LanHost* pc = lan.addHost(QStringLiteral("192.0.2.11"));
    QVERIFY2(pc, qPrintable(lan.error()));
    QVERIFY(LanSandbox::setHostsEntries({{QStringLiteral("pc1.lan"), pc->address}}));

    AppContext app([](LogWriter&) { return std::make_unique<RecordingPrompts>(); });
    // Started before the scan so that there is a running timer to pause and resume.
    app.status().startStatusTimer();
    ScannerWindow window(app);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The box already holds the third part of 192.0.2.x, so the scan can start without typing.
    QCOMPARE(boxesOf(window)[2]->text(), QStringLiteral("2"));
    QPushButton* start = button(window, QStringLiteral("Start Scan"));
    QPushButton* save = button(window, QStringLiteral("Save File"));
    QVERIFY(start && save);
    QVERIFY(!save->isEnabled());

    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(!start->isEnabled());
    QVERIFY(!app.status().statusTimerEnabled());
    // The start button coming back marks the end of the scan, for which up to ten seconds are
    // allowed.
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 10000);
    QCOMPARE(start->text(), QStringLiteral("Start Scan"));
    QVERIFY(save->isEnabled());
    QVERIFY(app.status().statusTimerEnabled());
    auto* list = window.findChild<QListWidget*>();
    QVERIFY(list);
    // The MAC address is listed in upper case. The line is searched for, not counted, since other
    // lines may be present.
    const QString line = QStringLiteral("Found: pc1.lan (%1 / 192.0.2.11)").arg(pc->macAddress.toUpper());
    QVERIFY(!list->findItems(line, Qt::MatchExactly).isEmpty());
}

ZUVO_LAN_TEST_MAIN_WITH(TestScannerWindow, QApplication)
#include "tst_scannerwindow.moc"

#include "fileformats/xmlhostsfile.h"
#include "settings/appsettings.h"
#include "support/testservices.h"
#include "ui/hostsfilewindow/hostsfilewindow.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The window over a hosts folder in a temporary XDG data home, on recording prompts.
struct HostsFileWindowFixture
{
    QTemporaryDir home;
    TestServices t;
    AppSettings settings;
    // Raised by the callback handed to the window, so a test can tell that a change was saved and
    // how often.
    int settingsSaves = 0;
    HostsFolder folder;

    HostsFileWindowFixture()
    {
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        folder = HostsFolder();
        folder.ensureExists();
    }

    // A failed QVERIFY leaves just this helper, not the calling test, which then goes on without
    // the file.
    void file(const QString& name)
    {
        QFile out(folder.filePath(name));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(XmlHostsFile::emptyDocument());
    }

    // The callback captures the fixture, so the fixture must outlive the window. Tests declare the
    // fixture first, and locals are destroyed in reverse order.
    std::unique_ptr<HostsFileWindow> window(const QString& current = {})
    {
        return std::make_unique<HostsFileWindow>(t.services, settings, folder, current,
                                                 [this] { ++settingsSaves; });
    }
};

// Gives null when no button has that name. The callers use the result unchecked, so a wrong name
// crashes the test instead of failing it.
QPushButton* button(QWidget* window, const char* name)
{
    return window->findChild<QPushButton*>(QLatin1String(name));
}

QStringList listed(const HostsFileWindow& window)
{
    QStringList names;
    for (int row = 0; row < window.fileList()->count(); ++row)
        names << window.fileList()->item(row)->text();
    return names;
}

// Runs `act` once the modal window is up; returns what choose() answered.
QString chooseWhile(HostsFileWindow& window, const std::function<void()>& act)
{
    // Must be queued before choose(): the timer fires once an event loop runs, and choose() does
    // not return until something closes the window. `act` therefore has to end by closing it, or
    // the test hangs.
    QTimer::singleShot(0, &window, act);
    return window.choose();
}

} // namespace

class TestHostsFileWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt builds the application data path from both names, so they are set before the first
        // fixture creates its folder.
        QCoreApplication::setOrganizationName(u"Tessvan"_s);
        QCoreApplication::setApplicationName(u"Quorvel"_s);
    }

    void listsTheDataFolderAndSelectsTheFileInUse()
    {
        HostsFileWindowFixture f;
        f.file(u"b.xml"_s);
        f.file(u"a.mp"_s);
        f.file(u"c.xml"_s);
        auto w = f.window(f.folder.filePath(u"c.xml"_s));
        QCOMPARE(listed(*w), (QStringList{u"a.mp"_s, u"b.xml"_s, u"c.xml"_s}));
        QCOMPARE(w->fileList()->currentItem()->text(), u"c.xml"_s);
        QCOMPARE(w->findChild<QLabel*>(u"lblStandart"_s)->text(), u"None"_s);
        QVERIFY(!button(w.get(), "Command5")->isEnabled()); // no scanner yet
    }

    void okAndDoubleClickChooseCancelAndEscapeDoNot()
    {
        HostsFileWindowFixture f;
        f.file(u"office.xml"_s);
        auto w = f.window();
        QCOMPARE(chooseWhile(*w, [&] { button(w.get(), "OKButton")->click(); }),
                 f.folder.filePath(u"office.xml"_s));
        w = f.window();
        QCOMPARE(chooseWhile(*w, [&] { emit w->fileList()->itemDoubleClicked(w->fileList()->item(0)); }),
                 f.folder.filePath(u"office.xml"_s));
        w = f.window();
        QCOMPARE(chooseWhile(*w, [&] { button(w.get(), "CancelButton")->click(); }), QString());
        w = f.window();
        QCOMPARE(chooseWhile(*w, [&] { QTest::keyClick(w.get(), Qt::Key_Escape); }), QString());
    }

    void noSelectionMeansOkDoesNothing()
    {
        HostsFileWindowFixture f;
        auto w = f.window();
        QCOMPARE(w->fileList()->count(), 0);
        QVERIFY(!button(w.get(), "OKButton")->isEnabled());
        QVERIFY(!button(w.get(), "Command3")->isEnabled());
        QVERIFY(!button(w.get(), "Command1")->isEnabled());
        bool stillOpen = false;
        QCOMPARE(chooseWhile(*w,
                             [&] {
                                 button(w.get(), "OKButton")->click();
                                 stillOpen = w->isVisible();
                                 button(w.get(), "CancelButton")->click();
                             }),
                 QString());
        QVERIFY(stillOpen);
    }

    void createListsAndSelectsTheNewFile()
    {
        HostsFileWindowFixture f;
        f.file(u"office.xml"_s);
        f.t.prompts.inputs = {u"NO_NAME"_s};
        auto w = f.window();
        button(w.get(), "Command2")->click();
        QCOMPARE(listed(*w), (QStringList{u"NO_NAME.xml"_s, u"office.xml"_s}));
        QCOMPARE(w->fileList()->currentItem()->text(), u"NO_NAME.xml"_s);
        f.t.prompts.inputs = {u"../outside"_s};
        button(w.get(), "Command2")->click();
        QCOMPARE(listed(*w).size(), 2);
        QVERIFY(f.t.prompts.messages.last().text.contains(u"must not contain"_s));
    }

    void deleteAsksThenRemovesFromList()
    {
        HostsFileWindowFixture f;
        f.file(u"old.xml"_s);
        auto w = f.window();
        f.t.prompts.yesNoAnswers = {false};
        button(w.get(), "Command3")->click();
        QCOMPARE(listed(*w), QStringList{u"old.xml"_s});
        f.t.prompts.yesNoAnswers = {true};
        button(w.get(), "Command3")->click();
        QCOMPARE(listed(*w), QStringList());
        QCOMPARE(f.t.prompts.questions.size(), 2);
    }

    void standardFileStaysOpenAndIsTheAnswerOnClose()
    {
        HostsFileWindowFixture f;
        f.file(u"office.xml"_s);
        auto w = f.window();
        bool stillOpen = false;
        QString label;
        const QString chosen = chooseWhile(*w, [&] {
            button(w.get(), "Command1")->click();
            stillOpen = w->isVisible();
            label = w->findChild<QLabel*>(u"lblStandart"_s)->text();
            w->close(); // the window's own close button: the file chosen so far is the answer
        });
        QVERIFY(stillOpen);
        QCOMPARE(label, u"office.xml"_s);
        QCOMPARE(chosen, f.folder.filePath(u"office.xml"_s));
        QCOMPARE(f.settings.standardHostsFile, f.folder.filePath(u"office.xml"_s));
        QCOMPARE(f.settingsSaves, 1);

        w = f.window();
        QCOMPARE(w->findChild<QLabel*>(u"lblStandart"_s)->text(), u"office.xml"_s);
        button(w.get(), "Command4")->click();
        QCOMPARE(f.settings.standardHostsFile, QString());
        QCOMPARE(w->findChild<QLabel*>(u"lblStandart"_s)->text(), u"None"_s);
        QCOMPARE(f.settingsSaves, 2);
    }

    void scanNetworkOnceWiredRefreshesTheList()
    {
        HostsFileWindowFixture f;
        auto w = f.window();
        QWidget* scannerParent = nullptr;
        w->setScanNetwork([&](QWidget* parent) {
            scannerParent = parent;
            f.file(u"scan_192.168.1.0.xml"_s);
        });
        QVERIFY(button(w.get(), "Command5")->isEnabled());
        button(w.get(), "Command5")->click();
        QCOMPARE(scannerParent, w.get());
        QCOMPARE(listed(*w), QStringList{u"scan_192.168.1.0.xml"_s});
    }
};

QTEST_MAIN(TestHostsFileWindow)
#include "tst_hostsfilewindow.moc"

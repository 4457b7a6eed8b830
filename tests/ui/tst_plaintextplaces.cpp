// Every window, dialog and message box shows names, files and texts from outside as they are: a
// host named "<script>alert(1)</script>", a file named "<i>ital<u>x.xml" and language texts with
// markup in them are never drawn as markup. What a label or tooltip shows is worked out the way Qt
// does it (Qt::mightBeRichText for automatic labels and tooltips), so a label left to guess fails.
#include "core/externaltools.h"
#include "core/grouplisteditor.h"
#include "core/hostfinder.h"
#include "core/hostinventory.h"
#include "core/hostproperties.h"
#include "core/logviewmodel.h"
#include "settings/appsettings.h"
#include "settings/programoptions.h"
#include "shell/appcontext.h"
#include "support/showntext.h"
#include "support/testservices.h"
#include "ui/dialogfixture.h"
#include "ui/dialogs/about/aboutdialog.h"
#include "ui/dialogs/common/iconfolderpictures.h"
#include "ui/dialogs/find/finddialog.h"
#include "ui/dialogs/groups/groupsdialog.h"
#include "ui/dialogs/hostproperties/hostpropertiesdialog.h"
#include "ui/dialogs/programoptions/programoptionsdialog.h"
#include "ui/dialogs/waketimer/waketimerdialog.h"
#include "ui/hostsfilewindow/hostsfilewindow.h"
#include "ui/scanner/scannerwindow.h"
#include "ui/widgetprompts.h"
#include "wake/waketimereditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
// The tags stay open because a closing tag holds a slash, which can't be part of a file name. The
// file system must allow angle brackets in names.
const QString FileName = u"<i>ital<u>x.xml"_s;
const QString HostName = u"<script>alert(1)</script>"_s;

// What one window shows: the texts of its labels and tooltips, and the labels that show
// something else than their text.
struct Shown
{
    // These are the texts as a user would see them, after Qt has decided between plain and rich
    // text.
    QStringList texts;
    // These are the raw texts of labels whose drawn form differs, kept for the failure message.
    QStringList misread;
    bool seen = false;

    void take(QWidget* window)
    {
        seen = true;
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                continue;
            texts.append(ShownText::ofLabel(*label));
            // A label that Qt reads as markup loses its tags when drawn, so the drawn text no
            // longer equals the raw one.
            if (texts.last() != label->text())
                misread.append(label->text());
        }
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        // findChildren leaves out the window itself, which may have a tooltip too.
        widgets.append(window);
        for (const QWidget* widget : std::as_const(widgets)) {
            // Tooltips are added to texts but not compared with their raw form, because a tooltip
            // may rightly hold escaped text.
            if (!widget->toolTip().isEmpty())
                texts.append(ShownText::ofToolTip(widget->toolTip()));
        }
    }
    bool contains(const QString& part) const
    {
        // A part is enough, so an expected name may stand inside a longer sentence.
        return std::any_of(texts.cbegin(), texts.cend(),
                           [&part](const QString& t) { return t.contains(part); });
    }
};

// Looks at the modal window the code that follows opens, then closes it with its Escape answer.
void takeModal(Shown& shown)
{
    // The timer fires in the event loop of the modal window, so this must be called before the
    // code that opens it. The result object has to live until then.
    QTimer::singleShot(0, [&shown] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        shown.take(modal);
        // The window must be closed here, or the call that opened it would not return. A message
        // box without an escape button is rejected like any other dialog.
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->escapeButton())
            box->escapeButton()->click();
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
}

// Gives the find dialog a host list without entries, in which selecting and clearing do nothing.
struct NoList : HostListTarget
{
    QList<HostListItem> itemsInDisplayOrder() const override { return {}; }
    void clearHostSelection() override {}
    void selectHostItem(qint32) override {}
};

// Each value names one case of the switch in showsTextAsItIs, and the data rows choose among them.
enum class Place
{
    HostsFileWindow,
    DeleteQuestion,
    Message,
    Question,
    InputBox,
    HostProperties,
    NewHost,
    Timer,
    About,
    Groups,
    Find,
    Options,
    Scanner,
};
} // namespace
// The declaration lets the enum be used as a test data column. It has to stand at global scope, so
// it follows the end of the unnamed namespace.
Q_DECLARE_METATYPE(Place)

class TestPlainTextPlaces : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_language;
    QString m_icons;

private slots:
    void initTestCase()
    {
        // Qt builds the data path from these two names, and the expected folder in the test data
        // ends in them.
        QCoreApplication::setOrganizationName(u"Tessvan"_s);
        QCoreApplication::setApplicationName(u"Quorvel"_s);
        // A language file whose every text is markup, and whose translator is a tag.
        m_language = m_dir.filePath(u"Markup.lng"_s);
        QFile language(m_language);
        QVERIFY(language.open(QIODevice::WriteOnly));
        language.write("[Translation By: <i>ital<u>x]\r\n");
        // Each text carries its own number, so id 21 reads "<b>t21</b>" and an expected text tells
        // which entry it came from. The range has to cover the highest id expected below, 286.
        for (int id = 0; id <= 300; ++id)
            language.write(QByteArray::number(id) + "=<b>t" + QByteArray::number(id) + "</b>\r\n");
        // Closing writes out what is still buffered, so the file is complete when it is loaded.
        language.close();
        // An icon folder with an icon named like markup.
        m_icons = m_dir.filePath(u"icons"_s);
        QVERIFY(QDir().mkpath(m_icons));
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::green);
        // The format is named outright, and saving fails where Qt has no ICO image plug-in.
        QVERIFY(image.save(m_icons + u"/<i>ital<u>x.ico"_s, "ICO"));
        // The hosts folder lies in a data folder named like markup.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(u"<b>data"_s)));
    }

    void showsTextAsItIs_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QStringList>("expected");
        // This is the folder set as data home, followed by the organisation and application names
        // from initTestCase.
        const QString folder = m_dir.filePath(u"<b>data/Tessvan/Quorvel"_s);
        QTest::newRow("hosts-file window: standard file and folder")
            << Place::HostsFileWindow << QStringList{FileName, folder, folder + u'/' + FileName};
        QTest::newRow("hosts-file window: delete question") << Place::DeleteQuestion << QStringList{FileName};
        QTest::newRow("message box") << Place::Message << QStringList{HostName};
        QTest::newRow("question") << Place::Question << QStringList{HostName};
        QTest::newRow("input box") << Place::InputBox << QStringList{HostName};
        QTest::newRow("host properties: status line and icon")
            << Place::HostProperties << QStringList{HostName + u" is online."_s, u"<i>ital<u>x.ico"_s};
        QTest::newRow("new host") << Place::NewHost << QStringList{u"<b>t21</b>"_s};
        QTest::newRow("timer conclusion") << Place::Timer << QStringList{u"<b>t160</b> "_s + HostName};
        QTest::newRow("about: translator") << Place::About << QStringList{u"<i>ital<u>x"_s};
        QTest::newRow("groups") << Place::Groups << QStringList{u"<b>t209</b>"_s};
        // No text is expected here, so this row checks only that the window was seen and no label
        // was misread.
        QTest::newRow("find") << Place::Find << QStringList{};
        QTest::newRow("options") << Place::Options << QStringList{u"<b>t68</b>"_s, u"<b>t286</b>"_s};
        QTest::newRow("network scanner") << Place::Scanner << QStringList{u"<b>t81</b>"_s};
    }

    void showsTextAsItIs()
    {
        QFETCH(Place, place);
        QFETCH(QStringList, expected);
        TestServices test;
        test.lang.loadLanguageFile(m_language);
        // Without this check, a language file that failed to load would leave texts without markup
        // and prove nothing about them.
        QVERIFY(!test.lang.languageLoadFailed());
        WidgetPrompts prompts;
        Services services{test.log, test.lang, prompts};
        HostInventory inventory;
        // Exactly one host is set up, and hostCount is set by hand because resizing the table does
        // not change it.
        inventory.hostTable.resize(1);
        inventory.hostTable[0] = DialogTest::host(HostName, u"192.168.1.17"_s);
        inventory.hostTable[0].statusText = HostName + u" is online."_s;
        inventory.hostTable[0].state = StateOnline;
        inventory.hostTable[0].iconFile = u"<i>ital<u>x.ico"_s;
        inventory.hostTable[0].timer[1] = WakeDay{7, 0, 0, true};
        inventory.hostTable[0].wakeOnAlarm = true;
        inventory.hostCount = 1;
        Shown shown;

        // The dialog is shown without a modal loop, so its texts can be read directly. They are
        // copied, so the window may go out of scope afterwards.
        const auto inWindow = [&shown](QDialog& window) {
            window.show();
            shown.take(&window);
        };
        switch (place) {
        case Place::HostsFileWindow:
        case Place::DeleteQuestion: {
            HostsFolder folder;
            QVERIFY(folder.ensureExists());
            QFile file(folder.filePath(FileName));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            AppSettings settings;
            // The file that was just created becomes the standard file, so its name and folder
            // appear in the window.
            settings.standardHostsFile = folder.filePath(FileName);
            HostsFileWindow window(services, settings, folder, {}, [] {});
            if (place == Place::HostsFileWindow) {
                inWindow(window);
                break;
            }
            window.show();
            takeModal(shown);
            // The click returns once the question has been answered with Escape, which must count
            // as no: the file is still there.
            window.findChild<QPushButton*>(u"Command3"_s)->click();
            QVERIFY(QFile::exists(folder.filePath(FileName)));
            break;
        }
        case Place::Message:
            takeModal(shown);
            prompts.showMessage(UserPrompts::Icon::Warning, u"Quorvel"_s, HostName);
            break;
        case Place::Question:
            takeModal(shown);
            // Escape has to come back as a refusal, not as a yes.
            QVERIFY(!prompts.askYesNo(u"Quorvel"_s, HostName, false));
            break;
        case Place::InputBox:
            takeModal(shown);
            // Escape must give no text, although the box was filled with one. The markup name
            // serves both as the question and as the preset.
            QVERIFY(!prompts.askText(u"Quorvel"_s, HostName, HostName));
            break;
        case Place::HostProperties:
        case Place::NewHost: {
            HostProperties rules(services, inventory);
            IconFolderPictures pictures(m_icons);
            HostPropertiesDialog dialog(services, rules, pictures, false);
            // The new-host case uses the same dialog without a host, so its own texts from the
            // language file are on show instead of the status line.
            if (place == Place::NewHost)
                dialog.prepareNewHost();
            else
                dialog.prepareHost(0, HostName);
            inWindow(dialog);
            break;
        }
        case Place::Timer: {
            WakeTimerEditor editor(services, inventory);
            // The editor has to hold the settings of host 0 before the dialog can show them.
            QVERIFY(editor.loadCurrentSettingsForHosts({0}, 0));
            WakeTimerDialog dialog(services, editor, false);
            dialog.showLoadedSettings();
            inWindow(dialog);
            break;
        }
        case Place::About: {
            // The plug-in name is markup too. It is not among the expected texts, but a label that
            // misread it would be reported.
            AboutDialog dialog(services, QStringList{u"<b>plug-in</b>"_s}, false);
            inWindow(dialog);
            break;
        }
        case Place::Groups: {
            GroupListEditor editor(services, inventory);
            GroupsDialog dialog(services, editor);
            inWindow(dialog);
            break;
        }
        case Place::Find: {
            NoList list;
            FindDialog dialog(services, inventory, list, false);
            inWindow(dialog);
            break;
        }
        case Place::Options: {
            AppSettings settings = AppSettings::defaults();
            ExternalToolTable tools;
            ProgramOptions rules(services, settings, tools);
            ProgramOptionsDialog dialog(services, rules, {});
            inWindow(dialog);
            break;
        }
        case Place::Scanner: {
            AppContext app([](LogWriter&) { return std::make_unique<RecordingPrompts>(); });
            // The scanner works on a context of its own with its own language object, so the
            // markup file is loaded into that one as well.
            app.language.loadLanguageFile(m_language);
            ScannerWindow window(app);
            inWindow(window);
            break;
        }
        }

        // This comes first because a window that was not seen has no misread labels, and would
        // pass the next check for want of anything to look at.
        QVERIFY2(shown.seen, "the window was not shown");
        QVERIFY2(shown.misread.isEmpty(), qPrintable(u"read as markup: "_s + shown.misread.join(u" | "_s)));
        for (const QString& text : std::as_const(expected))
            QVERIFY2(shown.contains(text),
                     qPrintable(text + u" not shown in: "_s + shown.texts.join(u" | "_s)));
    }

    // The log list's tooltip shows a logged line as it is.
    void logLineTooltipShowsTheLine()
    {
        LogViewModel log;
        const QString line = u"[12:00:00] Deleted the hosts file "_s + FileName + u" & <b>more</b>"_s;
        log.appendLine(line);
        // The model may hand out escaped text; what counts is that the drawn tooltip equals the
        // logged line, with its tags and its ampersand.
        QCOMPARE(ShownText::ofToolTip(log.data(log.index(0), Qt::ToolTipRole).toString()), line);
    }
};

// The dialogs and message boxes are widgets, so the test needs the QApplication that QTEST_MAIN
// creates.
QTEST_MAIN(TestPlainTextPlaces)
#include "tst_plaintextplaces.moc"

#include "pellnor/wsmanserver.h"
#include "pluginhost/pluginsfixture.h"
#include "support/showntext.h"
#include "support/testcertificate.h"
#include "wmishutdown/credentialsdialog.h"
#include "wmishutdown/currentuser.h"
#include "wmishutdown/optionsdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {
// Put into the secret store before okAndTheStoredPassword() opens the window. It differs from all
// the texts typed there, so a kept password cannot be mistaken for a new one.
const QString Stored = QStringLiteral("old pw");

// Keeps the order of the list, so comparing the result checks the order of the buttons as well as
// their texts.
QStringList texts(const QList<QRadioButton*>& buttons)
{
    QStringList list;
    for (const QAbstractButton* b : buttons)
        list << b->text();
    return list;
}

// Runs `edit` on the window titled `title` once it is shown, then presses `button` in it.
void whenShown(const QString& title, const std::function<void(QWidget*)>& edit,
               QDialogButtonBox::StandardButton button)
{
    // The window does not exist yet when this is called, and the test has no pointer to it later,
    // so a timer looks for it among the top-level windows. The timer has no parent and deletes
    // itself once the window is found.
    auto* poll = new QTimer;
    // Captures by value, because the lambda runs after whenShown() has returned; this copies
    // `edit`, `title` and `button` although two of them came in as references.
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowTitle() == title) {
                // deleteLater() takes effect only when control is back in an event loop, so the
                // timer is also stopped at once. Otherwise a tick in a nested loop started by the
                // edit or the click could press the button a second time.
                poll->deleteLater();
                poll->stop();
                edit(window);
                // click() does nothing on a disabled button, so the edit has to leave the window
                // in a state where this button is enabled.
                window->findChild<QDialogButtonBox*>()->button(button)->click();
                return;
            }
        }
    });
    // Returns at once; the caller then makes the blocking call that opens the window.
    poll->start(10);
}
} // namespace

// The plug-in's windows with real widgets on the offscreen platform: the options (what OK stores and
// what it keeps, Cancel), the credentials window, and the plug-in asking for credentials at a shutdown.
class TestWmiShutdownWindows : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

    // Where QSettings keeps the settings of organisation Tessvan and application Quorvel on Unix
    // when XDG_CONFIG_HOME is the temporary directory, as init() sets it.
    QString settingsFile() const { return m_config.filePath(QStringLiteral("Tessvan/Quorvel.conf")); }
    QString setting(const QString& key) const
    {
        // A missing key gives an empty string. Numbers are compared as text too, for example
        // "5990" for the port.
        return QSettings(settingsFile(), QSettings::IniFormat)
            .value(QStringLiteral("WMIShutdownSettings/") + key)
            .toString();
    }
    void setSettings(const QList<std::pair<QString, QString>>& values)
    {
        // The destructor writes the values to the file, so they are there for a window or plug-in
        // created after this method returns.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        for (const auto& [key, value] : values)
            settings.setValue(QStringLiteral("WMIShutdownSettings/") + key, value);
    }
    // Finds the group by its visible title and returns its buttons in the order they were created,
    // or an empty list when no group has that title. Callers use the index: in Security 0 is no
    // credentials, 1 ask each time, 2 stored ones; in Action 0 is shutdown, 1 reboot, 2 logoff.
    static QList<QRadioButton*> radios(QWidget& dialog, const QString& group)
    {
        for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
            if (box->title() == group)
                return box->findChildren<QRadioButton*>();
        }
        return {};
    }
    // Opens the options with `secrets`, edits them, closes them with `button`; true when accepted.
    static bool runOptions(SecretStore& secrets, const std::function<void(WmiOptionsDialog&)>& edit,
                           QDialogButtonBox::StandardButton button)
    {
        WmiOptionsDialog dialog(secrets);
        // The zero timer cannot fire before run() starts its event loop, so the edits meet an open
        // window. Capturing by reference works because run() does not return until the window is
        // closed.
        QTimer::singleShot(0, &dialog, [&] {
            edit(dialog);
            // Normally ends run(). When OK is refused the window stays open, and `edit` must have
            // queued something that closes it, as warningShowsTheFileAsItIs() does.
            dialog.findChild<QDialogButtonBox*>()->button(button)->click();
        });
        return dialog.run();
    }

private slots:
    void init()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        // init() runs before each test and also before each data row. With a file left over,
        // optionsTexts() would not see the defaults, and the tests that expect no file after a
        // cancelled or refused window would fail.
        QFile::remove(settingsFile());
    }

    void optionsTexts()
    {
        MemorySecretStore secrets;
        // Only constructed, never run: texts and initial values are already in place after the
        // constructor.
        WmiOptionsDialog dialog(secrets);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ZUVO WMI Shutdown Plugin Configuration"));
        auto* tabs = dialog.findChild<QTabWidget*>();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Settings"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("About"));
        // The order matters beyond the looks, since the index of the chosen button is what ends up
        // in the settings, as okStoresEverySetting() shows. The comparison is exact, including the
        // space at the end of the second text.
        QCOMPARE(texts(radios(dialog, QStringLiteral("Security"))),
                 (QStringList{QStringLiteral("Do not use username and password"),
                              QStringLiteral("Ask for username and password everytime "),
                              QStringLiteral("Use the following username and password")}));
        QCOMPARE(
            texts(radios(dialog, QStringLiteral("Action"))),
            (QStringList{QStringLiteral("Shutdown"), QStringLiteral("Reboot"), QStringLiteral("Logoff")}));
        QCOMPARE(dialog.findChild<QCheckBox*>()->text(), QStringLiteral("Force the selected action"));
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("password"))->echoMode(), QLineEdit::Password);
        // The About text says what is really used.
        const QString about = dialog.findChild<QLabel*>(QStringLiteral("whatIsWmi"))->text();
        QVERIFY(
            about.startsWith(QStringLiteral("What is WMI?\nWindows Management Instrumentation (WMI) is")));
        // Each part is checked by itself so that a failure names the one that is absent.
        for (const char* part : {"WS-Management (WinRM) over HTTPS", "TCP port 5986",
                                 "System requirements: \n"
                                 "Local PC: ",
                                 "\nRemote PC: "})
            QVERIFY2(about.contains(QLatin1String(part)), part);
        QVERIFY(!about.contains(QStringLiteral("DCOM")));
        // Defaults: no credentials, forced shutdown, the standard port.
        QVERIFY(radios(dialog, QStringLiteral("Security")).at(0)->isChecked());
        QVERIFY(radios(dialog, QStringLiteral("Action")).at(0)->isChecked());
        QVERIFY(dialog.findChild<QCheckBox*>()->isChecked());
        QCOMPARE(dialog.findChild<QSpinBox*>(QStringLiteral("port"))->value(), 5986);
    }

    // A file name reaches the warning as it is, never read as markup.
    void warningShowsTheFileAsItIs()
    {
        MemorySecretStore secrets;
        // This file is never created, so OK has to refuse it. Its name holds tags that would
        // vanish from the displayed text if the warning were rendered as rich text.
        const QString file = m_config.filePath(QStringLiteral("<i>ital<u>x.pem"));
        QString warning;
        const bool accepted = runOptions(
            secrets,
            [&](WmiOptionsDialog& dialog) {
                dialog.findChild<QLineEdit*>(QStringLiteral("caFile"))->setText(file);
                // Queued before runOptions() clicks OK, because that click does not return while
                // the warning is open; the timer then fires in the warning's event loop.
                QTimer::singleShot(0, &dialog, [&] {
                    // Without a warning the active modal widget would be the options window
                    // itself, which must not be taken for the message. `warning` then stays empty
                    // and the comparison below fails.
                    if (QWidget* box = QApplication::activeModalWidget(); box && box != &dialog) {
                        warning = ShownText::ofMessageBox(*box);
                        box->close();
                    }
                    // Done whether or not a warning came up: a refused OK leaves the options open,
                    // and run() would otherwise not return.
                    dialog.reject();
                });
            },
            QDialogButtonBox::Ok);
        QVERIFY(!accepted);
        QCOMPARE(warning, QStringLiteral("The CA file %1 cannot be read.").arg(file));
    }

    void accountBoxesOnlyForStoredCredentials()
    {
        MemorySecretStore secrets;
        WmiOptionsDialog dialog(secrets);
        auto* user = dialog.findChild<QLineEdit*>(QStringLiteral("username"));
        auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("password"));
        const QList<QRadioButton*> security = radios(dialog, QStringLiteral("Security"));
        // Mode 2 comes before both 1 and 0, so each of these has to switch the boxes off again,
        // and the second 2 has to switch them back on.
        for (int mode : {2, 1, 2, 0}) {
            security.at(mode)->click();
            QCOMPARE(user->isEnabled(), mode == 2);
            QCOMPARE(password->isEnabled(), mode == 2);
        }
    }

    void okStoresEverySetting()
    {
        MemorySecretStore secrets;
        const QString caFile = m_config.filePath(QStringLiteral("ca.pem"));
        // An empty file is enough here: OK needs a CA file it can read, and the content plays no
        // part in this test.
        QFile ca(caFile);
        QVERIFY(ca.open(QIODevice::WriteOnly));
        ca.close();
        QVERIFY(runOptions(
            secrets,
            [&](WmiOptionsDialog& dialog) {
                radios(dialog, QStringLiteral("Security")).at(2)->click();
                radios(dialog, QStringLiteral("Action")).at(1)->click();
                dialog.findChild<QCheckBox*>()->click();
                // Key events go through the line edit as a user's typing does, while setText()
                // does not raise textEdited.
                QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("username")),
                                 QStringLiteral("admin"));
                QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("password")),
                                 QStringLiteral("pw 1"));
                dialog.findChild<QSpinBox*>(QStringLiteral("port"))->setValue(5990);
                dialog.findChild<QLineEdit*>(QStringLiteral("caFile"))->setText(caFile);
            },
            QDialogButtonBox::Ok));
        // Each value differs from the default: Security goes from button 0 to 2, Action from 0 to
        // 1, and the port from 5986 to 5990. The check box starts checked, so one click turns
        // ForceAction into "0".
        QCOMPARE(setting(QStringLiteral("SecurityMode")), QStringLiteral("2"));
        QCOMPARE(setting(QStringLiteral("ShutdownMode")), QStringLiteral("1"));
        QCOMPARE(setting(QStringLiteral("ForceAction")), QStringLiteral("0"));
        QCOMPARE(setting(QStringLiteral("Username")), QStringLiteral("admin"));
        QCOMPARE(setting(QStringLiteral("Port")), QStringLiteral("5990"));
        QCOMPARE(setting(QStringLiteral("CaFile")), caFile);
        // Compares the whole hash, so exactly one secret may exist. Its key is the settings group
        // followed by the user name, which keeps the passwords of different users apart.
        QCOMPARE(secrets.secrets, (QHash<QString, QString>{{QStringLiteral("WMIShutdownSettings/admin"),
                                                            QStringLiteral("pw 1")}}));
        // Reads the raw bytes instead of asking QSettings, so the password would be found under
        // whatever key it was written, and a key with "Password" in its name would be noticed even
        // with an empty value.
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QVERIFY(!stored.contains("pw 1"));
        QVERIFY(!stored.contains("Password"));
    }

    // The password box starts empty: only an edit changes the stored password.
    void okAndTheStoredPassword_data()
    {
        QTest::addColumn<QString>("newUser"); // empty: the user stays admin
        QTest::addColumn<QString>("typed");   // keys typed into the password box
        QTest::addColumn<bool>("clear");      // the box emptied again after typing
        QTest::addColumn<QString>("adminPassword");
        QTest::newRow("untouched box keeps it") << QString() << QString() << false << Stored;
        QTest::newRow("typed password replaces it")
            << QString() << QStringLiteral("new pw") << false << QStringLiteral("new pw");
        // One key and one Backspace leave the box as empty as in the first row, yet the expected
        // result is the opposite: here the stored password is removed, there it is kept. What
        // counts is that the box was edited, not what it holds.
        QTest::newRow("emptied box forgets it") << QString() << QStringLiteral("x") << true << QString();
        // Bob is entered without a password, so nothing is stored for him and the entry of admin
        // must not be moved or deleted.
        QTest::newRow("another user: admin keeps its own")
            << QStringLiteral("bob") << QString() << false << Stored;
    }
    void okAndTheStoredPassword()
    {
        QFETCH(QString, newUser);
        QFETCH(QString, typed);
        QFETCH(bool, clear);
        QFETCH(QString, adminPassword);
        // Must happen before the window is constructed, so that it opens with stored credentials
        // selected and admin as the user.
        setSettings({{QStringLiteral("SecurityMode"), QStringLiteral("2")},
                     {QStringLiteral("Username"), QStringLiteral("admin")}});
        MemorySecretStore secrets;
        secrets.secrets.insert(QStringLiteral("WMIShutdownSettings/admin"), Stored);
        QVERIFY(runOptions(
            secrets,
            [&](WmiOptionsDialog& dialog) {
                auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("password"));
                QVERIFY(password->text().isEmpty());
                // As the box is empty even with a password stored, this label is what tells the
                // user that there is one.
                QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("passwordState"))->text(),
                         QStringLiteral("The password is kept in the desktop's secret store."));
                // Changes one setting in every row. In the row that leaves user and password
                // alone, the "2" found afterwards is the proof that OK did store something.
                radios(dialog, QStringLiteral("Action")).at(2)->click();
                if (!newUser.isEmpty())
                    dialog.findChild<QLineEdit*>(QStringLiteral("username"))->setText(newUser);
                QTest::keyClicks(password, typed);
                // Backspace removes a single character, so a row that sets `clear` may type only
                // one.
                if (clear)
                    QTest::keyClick(password, Qt::Key_Backspace);
            },
            QDialogButtonBox::Ok));
        QCOMPARE(setting(QStringLiteral("ShutdownMode")), QStringLiteral("2"));
        QCOMPARE(setting(QStringLiteral("Username")), newUser.isEmpty() ? QStringLiteral("admin") : newUser);
        // value() gives an empty string for an absent key as well, so this line alone cannot tell
        // a removed password from a blank one; the size below does.
        QCOMPARE(secrets.secrets.value(QStringLiteral("WMIShutdownSettings/admin")), adminPassword);
        // With admin's password forgotten the store must be empty, not hold a blank entry.
        // Otherwise one entry is left, which also rules out a second one for bob.
        QCOMPARE(secrets.secrets.size(), adminPassword.isEmpty() ? 0 : 1);
    }

    void cancelStoresNothing()
    {
        MemorySecretStore secrets;
        QVERIFY(!runOptions(
            secrets,
            [&](WmiOptionsDialog& dialog) {
                // Fills in what OK would accept and store, so that only the choice of Cancel can
                // explain why nothing is found afterwards.
                radios(dialog, QStringLiteral("Security")).at(2)->click();
                QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("username")),
                                 QStringLiteral("admin"));
                QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("password")),
                                 QStringLiteral("pw"));
            },
            QDialogButtonBox::Cancel));
        // init() deleted the file, so its existence would mean that something was written,
        // whatever the content.
        QVERIFY(!QFile::exists(settingsFile()));
        QVERIFY(secrets.secrets.isEmpty());
    }

    // What cannot be kept leaves the options open with a message, and nothing stored.
    void unstorableOptionsKeepTheWindowOpen_data()
    {
        QTest::addColumn<bool>("storeAvailable");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("message");
        // User and password are valid here, and the refusal comes from the secret store itself;
        // its error text is appended to the message.
        QTest::newRow("no secret store")
            << false << QStringLiteral("admin") << QString()
            << QStringLiteral("The password could not be kept in the secret store: "
                              "no store");
        // The user name is part of the key of the secret, so a password without one could not be
        // stored.
        QTest::newRow("password without a user")
            << true << QString() << QString()
            << QStringLiteral("Enter the user name the password belongs to.");
        // The password could be kept in this row. That the store is empty at the end shows that a
        // bad CA file is refused without leaving the password behind.
        QTest::newRow("unreadable CA file")
            << true << QStringLiteral("admin") << QStringLiteral("/nonexistent/ca.pem")
            << QStringLiteral("The CA file /nonexistent/ca.pem cannot be read.");
    }
    void unstorableOptionsKeepTheWindowOpen()
    {
        QFETCH(bool, storeAvailable);
        QFETCH(QString, user);
        QFETCH(QString, caFile);
        QFETCH(QString, message);
        MemorySecretStore secrets;
        secrets.available = storeAvailable;
        WmiOptionsDialog dialog(secrets);
        QString shown;
        // Three timers, each queued by the one before. The first fills the window and clicks OK,
        // the second reads and closes the message, and the third checks that the options are still
        // open and then rejects them so that run() returns.
        QTimer::singleShot(0, &dialog, [&] {
            radios(dialog, QStringLiteral("Security")).at(2)->click();
            dialog.findChild<QLineEdit*>(QStringLiteral("username"))->setText(user);
            dialog.findChild<QLineEdit*>(QStringLiteral("caFile"))->setText(caFile);
            QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("password")), QStringLiteral("pw"));
            // Has to be queued before the click on OK further down, which blocks until the message
            // is closed.
            QTimer::singleShot(0, &dialog, [&] {
                QWidget* box = QApplication::activeModalWidget();
                QVERIFY(box && box != &dialog);
                // A message box can have several labels, such as one for its icon, so their texts
                // are joined and the test looks for the message inside the result.
                for (const QLabel* label : box->findChildren<QLabel*>())
                    shown += label->text();
                box->close();
                QTimer::singleShot(0, &dialog, [&] {
                    QVERIFY(dialog.isVisible());
                    dialog.reject();
                });
            });
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        QVERIFY(!dialog.run());
        QVERIFY2(shown.contains(message), qPrintable(shown));
        QVERIFY(!QFile::exists(settingsFile()));
        QVERIFY(secrets.secrets.isEmpty());
    }

    void credentialsWindow_data()
    {
        QTest::addColumn<QString>("givenUser");
        QTest::addColumn<QString>("shownUser");
        // Null and empty differ here: null leaves the shown user in place, as in the first and
        // last rows.
        QTest::addColumn<QString>("typedUser"); // replaces the shown one when not null
        QTest::addColumn<QDialogButtonBox::StandardButton>("button");
        QTest::addColumn<QStringList>("answer"); // {user, password}; empty: none
        const QString me = currentUserName();
        QTest::newRow("current user, OK") << QString() << me << QString() << QDialogButtonBox::Ok
                                          << QStringList{me, QStringLiteral("pw 1")};
        // The spaces around " carol " are expected to be trimmed from the answer.
        QTest::newRow("given user, typed over, OK")
            << QStringLiteral("bob") << QStringLiteral("bob") << QStringLiteral(" carol ")
            << QDialogButtonBox::Ok << QStringList{QStringLiteral("carol"), QStringLiteral("pw 1")};
        // The password is typed in this row too, but the answer must be empty: Cancel drops what
        // was entered.
        QTest::newRow("Cancel") << QStringLiteral("bob") << QStringLiteral("bob") << QString()
                                << QDialogButtonBox::Cancel << QStringList();
    }
    void credentialsWindow()
    {
        QFETCH(QString, givenUser);
        QFETCH(QString, shownUser);
        QFETCH(QString, typedUser);
        QFETCH(QDialogButtonBox::StandardButton, button);
        QFETCH(QStringList, answer);
        // The first row expects this name in the user box; with an empty name it would prove
        // nothing and OK would stay disabled.
        QVERIFY(!currentUserName().isEmpty());
        WmiCredentialsDialog dialog(QStringLiteral("PC7"), givenUser);
        QTimer::singleShot(0, &dialog, [&] {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Security"));
            auto* user = dialog.findChild<QLineEdit*>(QStringLiteral("user"));
            auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("password"));
            QCOMPARE(user->text(), shownUser);
            QVERIFY(password->text().isEmpty());
            QCOMPARE(password->echoMode(), QLineEdit::Password);
            QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            // OK needs a user name.
            user->clear();
            QVERIFY(!ok->isEnabled());
            // Also needed for the click below: after clear() the OK button is disabled and would
            // ignore it.
            user->setText(typedUser.isNull() ? shownUser : typedUser);
            QVERIFY(ok->isEnabled());
            QTest::keyClicks(password, QStringLiteral("pw 1"));
            dialog.findChild<QDialogButtonBox*>()->button(button)->click();
        });
        // Blocks until the timer above has pressed the button; an empty optional stands for
        // Cancel.
        const std::optional<WmiCredentials> given = dialog.ask();
        QCOMPARE(given.has_value(), !answer.isEmpty());
        // Only the user name is trimmed; the space inside "pw 1" must survive.
        if (given)
            QCOMPARE((QStringList{given->user, given->password}), answer);
    }

    // Security mode 1 through the loaded plug-in and the real pellnor: OK sends the typed account,
    // Cancel sends nothing at all.
    void pluginAsksAtEachShutdown_data()
    {
        QTest::addColumn<QDialogButtonBox::StandardButton>("button");
        QTest::newRow("OK") << QDialogButtonBox::Ok;
        QTest::newRow("Cancel") << QDialogButtonBox::Cancel;
    }
    void pluginAsksAtEachShutdown()
    {
        QFETCH(QDialogButtonBox::StandardButton, button);
        TestCertificate certificate;
        QString error;
        QVERIFY2(certificate.make(&error), qPrintable(error));
        WsmanServer server(certificate.certificate, certificate.key);
        QVERIFY(server.listen());
        server.requiredCredentials = "alice:pw 1";
        setSettings({{QStringLiteral("SecurityMode"), QStringLiteral("1")},
                     {QStringLiteral("Port"), QString::number(server.port())},
                     {QStringLiteral("CaFile"), certificate.certificatePath},
                     {QStringLiteral("Timeout"), QStringLiteral("10")}});
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_WMISHUTDOWN_PLUGIN)));
        QVERIFY(f.add(QStringLiteral(ZUVO_WMISHUTDOWN_DIALOGS)));
        QVERIFY(f.add(QStringLiteral(ZUVO_BIN_DIR "/pellnor")));
        QVERIFY(f.host.startPluginFramework());

        whenShown(
            QStringLiteral("Security"),
            [](QWidget* window) {
                window->findChild<QLineEdit*>(QStringLiteral("user"))->setText(QStringLiteral("alice"));
                QTest::keyClicks(window->findChild<QLineEdit*>(QStringLiteral("password")),
                                 QStringLiteral("pw 1"));
            },
            button);
        QVariant answer;
        f.host.executePluginCommand(QStringLiteral("DornquillWMIShutdown.Shutdown"),
                                    QStringLiteral("localhost"), answer);
        const bool ok = button == QDialogButtonBox::Ok;
        QCOMPARE(answer.toString(), ok ? QStringLiteral("ok") : QString());
        QCOMPARE(server.requests.size(), ok ? 1 : 0);
        if (ok)
            QCOMPARE(server.requests.first().headers.value("authorization"),
                     "Basic " + QByteArray("alice:pw 1").toBase64());
        else
            QVERIFY(f.loggedContaining(
                QStringLiteral("localhost is not shut down: the user name and password were "
                               "not given; nothing was sent")));
    }

    // The plug-in works without its dialogs part, as under zuvod or where only quorvel-headless is
    // installed: nothing is asked and the options stay as they are, each said in the log.
    void pluginWithoutItsDialogs()
    {
        setSettings({{QStringLiteral("SecurityMode"), QStringLiteral("1")},
                     {QStringLiteral("Port"), QStringLiteral("1")}});
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_WMISHUTDOWN_PLUGIN)));
        QVERIFY(f.add(QStringLiteral(ZUVO_BIN_DIR "/pellnor")));
        QVERIFY(f.host.startPluginFramework());
        QVERIFY(!f.host.configurePlugin(0));
        QVERIFY(f.loggedContaining(
            QStringLiteral("its options need its dialogs (zuvo_wmishutdown_dialogs), which "
                           "are not installed; they are left unchanged.")));
        QVariant answer;
        f.host.executePluginCommand(QStringLiteral("DornquillWMIShutdown.Shutdown"),
                                    QStringLiteral("localhost"), answer);
        QCOMPARE(answer.toString(), QString());
        QVERIFY(f.loggedContaining(QStringLiteral("localhost is not shut down: asking for the user name and "
                                                  "password needs a window (and the plug-in's dialogs)")));
        const auto windows = QApplication::topLevelWidgets();
        QVERIFY(
            std::none_of(windows.cbegin(), windows.cend(), [](const QWidget* w) { return w->isVisible(); }));
    }

    // With its dialogs part the plug-in's options open in its own dialog.
    void optionsThroughTheDialogsPart()
    {
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_WMISHUTDOWN_PLUGIN)));
        QVERIFY(f.add(QStringLiteral(ZUVO_WMISHUTDOWN_DIALOGS)));
        QVERIFY(f.host.startPluginFramework());
        bool shown = false;
        whenShown(
            QStringLiteral("ZUVO WMI Shutdown Plugin Configuration"), [&](QWidget*) { shown = true; },
            QDialogButtonBox::Cancel);
        f.host.configurePlugin(0);
        QVERIFY(shown);
    }
};

// Creates a QApplication, which widgets need.
QTEST_MAIN(TestWmiShutdownWindows)
#include "tst_wmishutdownwindows.moc"

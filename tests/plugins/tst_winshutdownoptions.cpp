/*
 * Drives a shutdown options dialog through its real widgets and checks what reaches the settings
 * file and the secret store. The tests queue their edits on a zero timer before calling run(), so
 * the edits happen inside the dialog's own event loop, and the checks on stored values follow once
 * run() has returned. Widgets are found by type and property, not by object name, so a change to
 * the dialog's fields or limits can break the lookups here. Before each test the settings file in
 * a temporary configuration folder is removed.
 */
#include "pluginhost/pluginsfixture.h"
#include "support/showntext.h"
#include "winshutdown/optionsdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

// The plug-in's options dialog with real widgets: what OK stores, what
// Cancel leaves alone, and the password going only to the secret store.
class TestWinShutdownOptions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

    QString settingsFile() const { return m_config.filePath(QStringLiteral("Tessvan/Quorvel.conf")); }
    QString stored(const QString& key) const
    {
        return QSettings(settingsFile(), QSettings::IniFormat)
            .value(QStringLiteral("WinShutdownSettings/") + key)
            .toString();
    }
    // Runs the dialog; `edit` changes it, then `button` closes it.
    static bool runDialog(OptionsDialog& dialog, const std::function<void()>& edit,
                          QDialogButtonBox::StandardButton button)
    {
        // The timer has to be queued before run(), which blocks until the dialog closes; it then
        // fires in the dialog's event loop. Capturing by reference works because this function's
        // arguments outlive that blocking call.
        QTimer::singleShot(0, &dialog, [&] {
            edit();
            dialog.findChild<QDialogButtonBox*>()->button(button)->click();
        });
        return dialog.run();
    }

private slots:
    void init()
    {
        // The variable must be set before a dialog is constructed, because the dialog takes its
        // starting values from the settings in that folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QFile::remove(settingsFile());
    }

    void okStoresEverySetting()
    {
        MemorySecretStore secrets;
        OptionsDialog dialog(secrets);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ZUVO Windows Shutdown Plugin Configuration"));
        auto* delay = dialog.findChild<QSpinBox*>();
        QCOMPARE(delay->value(), 60);
        QCOMPARE(delay->maximum(), 5600);
        QCOMPARE(delay->minimum(), 0);
        const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
        QLineEdit* comment = nullptr;
        QLineEdit* user = nullptr;
        QLineEdit* password = nullptr;
        // The line edits are told apart by their traits: the comment is the one limited to 127
        // characters, the password the one with hidden echo. findChildren also descends into the
        // spin box and returns its inner editor, which must be skipped or it could be taken for
        // the user name.
        for (QLineEdit* edit : edits) {
            if (edit->maxLength() == 127)
                comment = edit;
            else if (edit->echoMode() == QLineEdit::Password)
                password = edit;
            else if (!user && edit != delay->findChild<QLineEdit*>())
                user = edit;
        }
        QVERIFY(comment && user && password);

        const bool accepted = runDialog(
            dialog,
            [&] {
                dialog.findChildren<QRadioButton*>().at(1)->setChecked(true);
                dialog.findChild<QCheckBox*>()->setChecked(false);
                delay->setValue(0);
                // Typed beyond the range, the box keeps its maximum.
                QTest::keyClicks(delay, QStringLiteral("99999"));
                comment->setText(QStringLiteral("Backup \"now\""));
                user->setText(QStringLiteral("admin"));
                password->setText(QStringLiteral("pw 1"));
            },
            QDialogButtonBox::Ok);
        QVERIFY(accepted);
        QCOMPARE(stored(QStringLiteral("ShutdownMode")), QStringLiteral("1"));
        // The flag is stored as 0, not as the word false, and the text comparison would notice the
        // difference.
        QCOMPARE(stored(QStringLiteral("bForceAction")), QStringLiteral("0"));
        QVERIFY(stored(QStringLiteral("iShutdownDelay")).toInt() <= 5600);
        QCOMPARE(stored(QStringLiteral("sShutdownComment")), QStringLiteral("Backup \"now\""));
        QCOMPARE(stored(QStringLiteral("Username")), QStringLiteral("admin"));
        // The secret's key is the section plus the user name, so admin gives
        // WinShutdownSettings/admin.
        QCOMPARE(secrets.secrets.value(QStringLiteral("WinShutdownSettings/admin")), QStringLiteral("pw 1"));
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("pw 1"));
    }

    void cancelStoresNothing()
    {
        MemorySecretStore secrets;
        OptionsDialog dialog(secrets);
        const bool accepted = runDialog(
            dialog,
            [&] {
                dialog.findChild<QSpinBox*>()->setValue(5);
                dialog.findChildren<QRadioButton*>().at(2)->setChecked(true);
            },
            QDialogButtonBox::Cancel);
        QVERIFY(!accepted);
        // init() removed the file, so its absence shows that neither opening the dialog nor
        // cancelling it writes settings.
        QVERIFY(!QFile::exists(settingsFile()));
        QVERIFY(secrets.secrets.isEmpty());
    }

    void unstorablePasswordKeepsTheDialogOpen()
    {
        MemorySecretStore secrets;
        secrets.available = false;
        OptionsDialog dialog(secrets);
        // Three nested timers step through two event loops. The first fills the fields and clicks
        // OK, the second runs while the warning box is modal, and the third looks at the dialog
        // after the box was closed.
        QTimer::singleShot(0, &dialog, [&] {
            for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
                if (edit->echoMode() == QLineEdit::Password)
                    edit->setText(QStringLiteral("pw"));
                else if (edit->maxLength() != 127 && edit->placeholderText().isEmpty() &&
                         !edit->parent()->inherits("QSpinBox"))
                    edit->setText(QStringLiteral("admin"));
            }
            // The warning box comes up; close it, and the dialog must still be open.
            QTimer::singleShot(0, &dialog, [&] {
                // If no warning came up, the active modal widget is the dialog itself; the
                // comparison keeps it from being closed here by mistake.
                if (QWidget* box = QApplication::activeModalWidget(); box && box != &dialog)
                    box->close();
                QTimer::singleShot(0, &dialog, [&] {
                    QVERIFY(dialog.isVisible());
                    dialog.reject();
                });
            });
            // click() does not return while the warning box is open, so the second timer has to be
            // queued before it.
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        QVERIFY(!dialog.run());
        QVERIFY(!QFile::exists(settingsFile()));
    }

    // The store's own words reach the warning as they are, never read as markup; so do the labels.
    void warningShowsTheStoresAnswerAsItIs()
    {
        // Overrides only the write, with a message holding tags, one of them unclosed, so
        // rendering it as rich text would drop characters.
        struct LockedStore : MemorySecretStore
        {
            Result writeSecret(const QString&, const QString&) override
            {
                return {Status::Unavailable, {}, QStringLiteral("<b>locked</b> by <i>x")};
            }
        } secrets;
        OptionsDialog dialog(secrets);
        QString warning;
        QStringList misread;
        QTimer::singleShot(0, &dialog, [&] {
            // A label that read its text as markup would show something other than text().
            // Mismatches are collected here and judged after run(), since a failing check inside
            // the lambda would return before the dialog is closed.
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                if (ShownText::ofLabel(*label) != label->text())
                    misread.append(label->text());
            }
            for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
                if (edit->echoMode() == QLineEdit::Password)
                    edit->setText(QStringLiteral("pw"));
                else if (edit->maxLength() != 127 && edit->placeholderText().isEmpty() &&
                         !edit->parent()->inherits("QSpinBox"))
                    edit->setText(QStringLiteral("admin"));
            }
            QTimer::singleShot(0, &dialog, [&] {
                if (QWidget* box = QApplication::activeModalWidget(); box && box != &dialog) {
                    warning = ShownText::ofMessageBox(*box);
                    box->close();
                }
                QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
            });
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        QVERIFY(!dialog.run());
        QVERIFY2(warning.contains(QStringLiteral("secret store: <b>locked</b> by <i>x\n")),
                 qPrintable(warning));
        QVERIFY2(misread.isEmpty(), qPrintable(misread.join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestWinShutdownOptions)
#include "tst_winshutdownoptions.moc"

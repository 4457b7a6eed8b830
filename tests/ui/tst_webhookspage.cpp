/*
 * Checks that the webhooks page turns stored receivers into lines of text, and that OK turns them
 * back or leaves everything as it was. The dialog works on real settings and rules, while the
 * secret goes to a store in memory that can be told to refuse. init() puts the shared members back
 * to a known state, then a test builds Webhooks over them and a dialog over that. The ok() rows
 * cover both outcomes: settings and secret written together, or neither touched and one message
 * shown.
 */
#include "core/externaltools.h"
#include "notify/webhooks.h"
#include "pluginhost/api/secretstore.h"
#include "settings/appsettings.h"
#include "settings/programoptions.h"
#include "support/testservices.h"
#include "ui/dialogfixture.h"
#include "ui/dialogs/programoptions/programoptionsdialog.h"
#include "ui/dialogs/programoptions/webhookspage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace DialogTest;

namespace {
// Keeps secrets in a hash that the tests read and fill directly. While available is false, writing
// and deleting fail and leave the hash alone; reading still answers.
class MemorySecretStore : public SecretStore
{
public:
    QHash<QString, QString> secrets;
    bool available = true;

    Result readSecret(const QString& key) override
    {
        return secrets.contains(key) ? Result{Status::Ok, secrets.value(key), {}}
                                     : Result{Status::NotFound, {}, QStringLiteral("not found")};
    }
    Result writeSecret(const QString& key, const QString& secret) override
    {
        if (!available)
            return {Status::Unavailable, {}, QStringLiteral("no store runs")};
        secrets.insert(key, secret);
        return {Status::Ok, {}, {}};
    }
    Result deleteSecret(const QString& key) override
    {
        if (!available)
            return {Status::Unavailable, {}, QStringLiteral("no store runs")};
        // Deleting a key that is not there also gives Ok.
        secrets.remove(key);
        return {Status::Ok, {}, {}};
    }
};
} // namespace

// The Webhooks page of the program options on real widgets: OK writes the receivers and the
// secret only when every address is usable and the secret store took the secret.
class TestWebhooksPage : public QObject
{
    Q_OBJECT

    TestServices m_test;
    AppSettings m_settings;
    ExternalToolTable m_tools;
    MemorySecretStore m_secrets;
    // Holds on to the members above, so it is declared after them.
    ProgramOptions m_rules{m_test.services, m_settings, m_tools};

    // The dialog keeps a pointer to webhooks, which must therefore outlive it.
    std::unique_ptr<ProgramOptionsDialog> makeDialog(Webhooks& webhooks)
    {
        ProgramOptionsDialog::Environment env;
        env.languageFiles = {QStringLiteral("English.lng")};
        env.webhooks = &webhooks;
        return std::make_unique<ProgramOptionsDialog>(m_test.services, m_rules, env);
    }
    // Finds the page by its object name; null if the dialog has none, so the first test checks it.
    static WebhooksPage* pageOf(const ProgramOptionsDialog& dialog)
    {
        return dialog.findChild<WebhooksPage*>(QStringLiteral("webhooksPage"));
    }

private slots:
    void init()
    {
        // All rows share one test object. The members are assigned in place, because m_rules was
        // built on these very objects.
        m_settings = AppSettings::defaults();
        // The two blanks matter: a save joins the addresses with one, so even rewriting the same
        // list would show up as a change.
        m_settings.webhookUrls = QStringLiteral("https://a.example/one  https://b.example/two");
        m_secrets = MemorySecretStore{};
        m_test.prompts = RecordingPrompts{};
        m_test.lang.loadLanguageFile(languageFile("English.lng"));
    }

    void showsReceiversOneALine()
    {
        Webhooks webhooks(m_test.log, m_settings, m_secrets);
        const auto dialog = makeDialog(webhooks);
        WebhooksPage* page = pageOf(*dialog);
        QVERIFY(page);
        QCOMPARE(dialog->tabs->count(), 7);
        QCOMPARE(dialog->tabs->tabText(dialog->tabs->indexOf(page)), QStringLiteral("Webhooks"));
        QCOMPARE(page->receiversEdit->toPlainText(),
                 QStringLiteral("https://a.example/one\nhttps://b.example/two"));
        QVERIFY(page->secretEdit->text().isEmpty());
        QCOMPARE(page->secretEdit->echoMode(), QLineEdit::Password);
        // The introduction above the tabs has to follow the page in front.
        dialog->tabs->setCurrentWidget(page);
        QCOMPARE(dialog->introductionLabel()->text(), page->introduction());
    }

    void ok_data()
    {
        QTest::addColumn<QString>("receivers");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("storeAvailable");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("storedUrls");
        QTest::addColumn<QString>("storedSecret"); // null: none
        const QString before = QStringLiteral("https://a.example/one  https://b.example/two");
        // The empty line and the blanks at the end disappear, and the two addresses are joined by
        // one blank. Plain http is accepted here because the address is loopback.
        QTest::newRow("new receivers and secret")
            << QStringLiteral("https://c.example/x\n\nhttp://127.0.0.1:8080/y \n") << QStringLiteral("s3cret")
            << false << true << true << QStringLiteral("https://c.example/x http://127.0.0.1:8080/y")
            << QStringLiteral("s3cret");
        // Plain http to another machine is refused, and the good first line and the secret are
        // held back with it.
        QTest::newRow("an address refused: nothing written")
            << QStringLiteral("https://c.example/x\nhttp://192.0.2.1/y") << QStringLiteral("s3cret") << false
            << true << false << before << QString();
        QTest::newRow("secret removed") << QStringLiteral("https://c.example/x") << QString() << true << true
                                        << true << QStringLiteral("https://c.example/x") << QString();
        // The addresses are fine, but the secret cannot be stored, so the addresses must not be
        // saved either.
        QTest::newRow("no secret store: nothing written")
            << QStringLiteral("https://c.example/x") << QStringLiteral("s3cret") << false << false << false
            << before << QStringLiteral("old");
    }

    void ok()
    {
        QFETCH(QString, receivers);
        QFETCH(QString, secret);
        QFETCH(bool, remove);
        QFETCH(bool, storeAvailable);
        QFETCH(bool, accepted);
        QFETCH(QString, storedUrls);
        QFETCH(QString, storedSecret);
        // Only the row without a store starts with a secret. It is put straight into the hash,
        // since writeSecret() would refuse it.
        if (!remove && !storeAvailable)
            m_secrets.secrets.insert(Webhooks::SecretKey, QStringLiteral("old"));
        m_secrets.available = storeAvailable;
        Webhooks webhooks(m_test.log, m_settings, m_secrets);
        const auto dialog = makeDialog(webhooks);
        WebhooksPage* page = pageOf(*dialog);
        dialog->show();
        page->receiversEdit->setPlainText(receivers);
        page->secretEdit->setText(secret);
        page->removeSecretBox->setChecked(remove);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        QCOMPARE(dialog->result() == QDialog::Accepted, accepted);
        // A refusal shows exactly one message, a success none.
        QCOMPARE(m_test.prompts.messages.size(), accepted ? 0 : 1);
        if (!accepted && storeAvailable)
            QVERIFY2(m_test.prompts.messages.first().text.contains(QStringLiteral("http://192.0.2.1/y")),
                     qPrintable(m_test.prompts.messages.first().text));
        QCOMPARE(m_settings.webhookUrls, storedUrls);
        QCOMPARE(m_secrets.secrets.value(Webhooks::SecretKey), storedSecret);
        // A missing key reads as a null string, which compares equal to an empty one; contains()
        // tells no secret from an empty secret.
        QCOMPARE(m_secrets.secrets.contains(Webhooks::SecretKey), !storedSecret.isNull());
    }
};

// Widgets need the QApplication that this macro creates.
QTEST_MAIN(TestWebhooksPage)
#include "tst_webhookspage.moc"

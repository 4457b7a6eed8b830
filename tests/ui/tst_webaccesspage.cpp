#include "lan/lantest.h"
#include "serve/httpexchange.h"
#include "serve/program/webaccess.h"
#include "serve/tlssetup.h"
#include "serve/tokenstore.h"
#include "settings/settingsstore.h"
#include "settings/windowsettings.h"
#include "shell/appcontext.h"
#include "support/recordingprompts.h"
#include "ui/dialogfixture.h"
#include "ui/dialogs/programoptions/programoptionsdialog.h"
#include "ui/dialogs/programoptions/qrcode.h"
#include "ui/dialogs/programoptions/webaccesspage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QSslCertificate>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>

// Lets a whole Settings value travel through a QTest data column and come back with QFETCH.
Q_DECLARE_METATYPE(WebAccess::Settings)

namespace {
// A port nothing listens on right now.
quint16 freePort()
{
    // Port 0 makes the system pick an unused port. The probe closes when it goes out of scope,
    // which frees the number for the caller to listen on.
    QTcpServer probe;
    probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.serverPort();
}

// What zbarimg reads from the image, or why it could not.
QString decodeQr(const QImage& image, const QString& folder)
{
    const QString file = folder + QStringLiteral("/qr.png");
    // The .png suffix selects the image format.
    if (!image.save(file))
        return QStringLiteral("cannot write the image");
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    // Also false when zbarimg is not installed. The reason is returned as text, so the caller's
    // comparison fails with it in the message.
    if (!zbar.waitForFinished(30'000))
        return QStringLiteral("zbarimg did not run: ") + zbar.errorString();
    // zbarimg ends its output with a line break, which would spoil an exact comparison.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

QByteArray tokenOf(const QString& url)
{
    return url.section(QStringLiteral("#token="), 1).toLatin1();
}
} // namespace

// The Web access page of the options dialog over the program's real parts: a real settings file in a
// config home of its own, the server inside the window on loopback, tokens in the real token file.
class TestWebAccessPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    // One run of the program's parts. The hooks, the log sink and the dialog environment capture
    // this or point at members, so a Fixture must stay where it was built and outlive the dialogs
    // made from it.
    struct Fixture
    {
        // First, so that it outlives every part that logs while it goes (the server logs its stop).
        QStringList log;
        // prompts() casts to RecordingPrompts without a check, which holds only while this factory
        // makes that type.
        AppContext app{[](LogWriter&) {
            return std::make_unique<RecordingPrompts>();
        }};
        StoredWindowSettings window;
        SettingsStore store{app.services(), {app.settings, window, app.tools, app.inventory, app.language}};
        WebAccess access{app};
        ProgramOptions rules{app.services(), app.settings, app.tools};

        Fixture()
        {
            // Loads what an earlier Fixture saved in the same home. The log sink is added further
            // down, so lines logged while loading do not reach the log list.
            store.loadSettings();
            ProgramOptions::Hooks hooks;
            hooks.saveSettings = [this] {
                store.saveSettings();
            };
            rules.setHooks(hooks);
            app.log.addSink([this](const QString& text, qint16) { log.append(text); });
            // The one host of these tests: the API lists it as pc1, and the pairing test wakes it
            // by that name.
            HostRecord host = DialogTest::host(QStringLiteral("pc1"), QStringLiteral("127.0.0.1"));
            host.subnetAddress = QStringLiteral("127.0.0.1");
            app.registry().addHost(host, false);
        }

        // The dialog gets pointers to access and the settings, so OK acts on this very Fixture. In
        // the tests it is declared after the Fixture and therefore goes first.
        std::unique_ptr<ProgramOptionsDialog> dialog()
        {
            ProgramOptionsDialog::Environment environment;
            environment.webAccess = &access;
            environment.settings = &app.settings;
            environment.saveSettings = [this] {
                store.saveSettings();
            };
            return std::make_unique<ProgramOptionsDialog>(app.services(), rules, environment);
        }

        RecordingPrompts& prompts() { return static_cast<RecordingPrompts&>(app.prompts()); }
    };

    static void fill(WebAccessPage& page, const WebAccess::Settings& settings)
    {
        page.enabledBox->setChecked(settings.enabled);
        page.addressEdit->setEditText(settings.address);
        page.portBox->setValue(settings.port);
        page.certificateEdit->setText(settings.certificateFile);
        page.keyEdit->setText(settings.keyFile);
    }

    // Opens a new connection for the request, so it shows who listens on the port now, not who did
    // earlier. The result is 0 when nobody answers. The ca list is needed for the self-signed
    // certificate; plain HTTP goes without it.
    static int status(quint16 port, const QByteArray& method, const QByteArray& path, const QByteArray& token,
                      const QList<QSslCertificate>& ca = {})
    {
        HttpExchange http(port, ca);
        return http.exchange(HttpExchange::requestBytes(method, path, token)).status;
    }

private slots:
    // Must run before the first Fixture, since the settings, token and certificate files are
    // looked up below this directory.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit()); }

    void init()
    {
        // This deletes the directory itself too, hence the mkpath after it. Without the clean
        // start the second pairing row would find two tokens where it expects one.
        QDir(m_home.path()).removeRecursively();
        QDir().mkpath(m_home.path());
    }

    void defaultsAreOffOnLoopback()
    {
        Fixture f;
        const WebAccess::Settings stored = WebAccess::settingsOf(f.app.settings);
        // Compares the whole struct first; the literals below then pin the default values
        // themselves, which this line alone would let drift.
        QCOMPARE(stored, WebAccess::Settings{});
        QCOMPARE(stored.address, QStringLiteral("127.0.0.1"));
        QCOMPARE(stored.port, quint16(8787));
        QVERIFY(!stored.enabled);
        auto dialog = f.dialog();
        QCOMPARE(dialog->tabs->count(), 7);
        QCOMPARE(dialog->tabs->tabText(6), QStringLiteral("Web access"));
        QVERIFY(!dialog->webAccessPage->enabledBox->isChecked());
        QCOMPARE(dialog->webAccessPage->stateLabel->text(), QStringLiteral("Web access is off."));
    }

    void settingsRoundTrip_data()
    {
        QTest::addColumn<WebAccess::Settings>("settings");
        // Whether the server must be running after OK.
        QTest::addColumn<bool>("serving");
        // Other addresses than loopback are stored switched off: this test serves on loopback only.
        QTest::newRow("on, another port")
            << WebAccess::Settings{true, QStringLiteral("127.0.0.1"), 0, {}, {}} << true;
        QTest::newRow("every card, own files, off")
            << WebAccess::Settings{false, QStringLiteral("0.0.0.0"), 8443, QStringLiteral("/etc/q/cert.pem"),
                                   QStringLiteral("/etc/q/key.pem")}
            << false;
        QTest::newRow("IPv6, off") << WebAccess::Settings{false, QStringLiteral("fd00::5"), 9000, {}, {}}
                                   << false;
    }

    // OK writes the page to the settings file and starts the server; a new program reads it back.
    void settingsRoundTrip()
    {
        QFETCH(WebAccess::Settings, settings);
        QFETCH(bool, serving);
        // Port 0 in a row stands for a port picked when the row runs. It is replaced before the
        // page is filled, because the same settings value is compared with the stored one later.
        if (settings.port == 0)
            settings.port = freePort();
        {
            // The inner scope ends the first program, server included, before the file is read and
            // the second program starts.
            Fixture f;
            auto dialog = f.dialog();
            fill(*dialog->webAccessPage, settings);
            dialog->okButton()->click();
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            QCOMPARE(f.access.isRunning(), serving);
            if (serving)
                QCOMPARE(status(settings.port, "GET", "/api/v1/openapi.json", {}), 200);
        }
        // Reads the file by its literal keys, past SettingsStore. A renamed key would still
        // survive the round trip below but would lose the settings of existing users.
        QSettings raw(SettingsStore::openStore()->fileName(), QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("Settings/WebAccessAddress")).toString(), settings.address);
        QCOMPARE(raw.value(QStringLiteral("Settings/WebAccessPort")).toInt(), int(settings.port));
        // Built on the same home, so its settings can only come from the file.
        Fixture again;
        QCOMPARE(WebAccess::settingsOf(again.app.settings), settings);
        auto dialog = again.dialog();
        // form() reads the widgets back, which covers the way from the settings to the page as
        // well.
        QCOMPARE(dialog->webAccessPage->form(), settings);
    }

    void refusedFieldsChangeNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("key");
        // Each row spoils the fields in one way only. A certificate and its key are accepted
        // together or not at all, so both halves are tried alone.
        QTest::newRow("no address") << QString() << QString() << QString();
        QTest::newRow("a name, not an address") << QStringLiteral("myhost") << QString() << QString();
        QTest::newRow("certificate without key")
            << QStringLiteral("127.0.0.1") << QStringLiteral("/c.pem") << QString();
        QTest::newRow("key without certificate")
            << QStringLiteral("127.0.0.1") << QString() << QStringLiteral("/k.pem");
    }

    void refusedFieldsChangeNothing()
    {
        QFETCH(QString, address);
        QFETCH(QString, certificate);
        QFETCH(QString, key);
        Fixture f;
        auto dialog = f.dialog();
        // Shown first, so that isVisible() after the click tells a dialog kept open from one that
        // closed.
        dialog->show();
        // Switched on and with a free port, so the refusal can only come from the row's own
        // fields.
        fill(*dialog->webAccessPage, {true, address, freePort(), certificate, key});
        // A valid change on another page, away from the default of 100, to show that one refused
        // page holds back the whole dialog.
        dialog->pingTimeoutSlider->setValue(500);
        dialog->okButton()->click();
        QVERIFY(dialog->isVisible());
        // One message for the refusal, not one for each page or field.
        QCOMPARE(f.prompts().messages.size(), 1);
        QVERIFY(!f.app.settings.webAccess);
        QCOMPARE(f.app.settings.pingTimeout, 100); // the other pages too: nothing was taken
        QVERIFY(!f.access.isRunning());
    }

    // The window starts the server from its settings file; changed options restart or stop it.
    void serverFollowsTheWindowsSettings()
    {
        const quint16 first = freePort();
        {
            // Only writes the settings file. apply() is not called here, so nothing serves yet.
            Fixture f;
            f.app.settings.webAccess = true;
            f.app.settings.webAccessPort = first;
            f.store.saveSettings();
        }
        Fixture f;
        // The token goes in before the server is started, through the same file the program uses.
        TokenStore tokens(TokenStore::standardFileName());
        QVERIFY(tokens.load());
        const QByteArray token = tokens.add(QStringLiteral("laptop"), false).toLatin1();
        // As the program does after loading the hosts file.
        QVERIFY(f.access.apply(WebAccess::settingsOf(f.app.settings)));
        HttpExchange http(first);
        const HttpAnswer hosts = http.exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", token));
        QCOMPARE(hosts.status, 200);
        QCOMPARE(QJsonDocument::fromJson(hosts.body).array().at(0)[u"name"].toString(),
                 QStringLiteral("pc1"));
        // The fingerprint belongs to a TLS certificate, so it is empty while plain HTTP is served.
        QVERIFY(f.access.fingerprint().isEmpty()); // loopback: plain HTTP
        QCOMPARE(f.access.pageUrl(), QStringLiteral("http://127.0.0.1:%1/").arg(first));

        // Picked while the server still holds the first port, so the two numbers differ.
        const quint16 second = freePort();
        auto dialog = f.dialog();
        QCOMPARE(dialog->webAccessPage->stateLabel->text(),
                 QStringLiteral("Serving http://127.0.0.1:%1/").arg(first));
        // The other fields keep what the dialog loaded, so only the port changes and the server
        // has to move.
        dialog->webAccessPage->portBox->setValue(second);
        dialog->okButton()->click();
        QCOMPARE(status(second, "GET", "/api/v1/hosts", token), 200);
        QCOMPARE(status(first, "GET", "/api/v1/hosts", token), 0); // nobody listens there any more

        // A new dialog, so that the page starts from the settings just accepted.
        dialog = f.dialog();
        dialog->webAccessPage->enabledBox->setChecked(false);
        dialog->okButton()->click();
        QVERIFY(!f.access.isRunning());
        QCOMPARE(status(second, "GET", "/api/v1/hosts", token), 0);
    }

    void pairingQrCarriesAWorkingToken_data()
    {
        QTest::addColumn<bool>("readOnly");
        // The answer to a wake request: 202 when it is accepted, 403 when the token may only read.
        QTest::addColumn<int>("wakeStatus");
        QTest::newRow("full rights") << false << 202;
        QTest::newRow("read-only") << true << 403;
    }

    // "Pair a phone" takes the page at once, makes a token and shows the QR code of the page's address with
    // the token in the fragment; the code decodes to that address and its token works against the API.
    // Pairing needs an address a phone can reach: every card here, so the virtual LAN's.
    void pairingQrCarriesAWorkingToken()
    {
        QFETCH(bool, readOnly);
        QFETCH(int, wakeStatus);
        ZUVO_REQUIRE_LAN();
        VirtualLan lan;
        QVERIFY2(lan.isReady(), qPrintable(lan.error()));
        Fixture f;
        auto dialog = f.dialog();
        WebAccessPage& page = *dialog->webAccessPage;
        const quint16 port = freePort();
        fill(page, {false, QStringLiteral("0.0.0.0"), port, {}, {}});
        page.readOnlyBox->setChecked(readOnly);
        page.pairButton->click();

        QVERIFY2(f.access.isRunning(), qPrintable(f.access.error()));
        QVERIFY(f.app.settings.webAccess);
        const QString url = page.pairingUrlLabel->text();
        QVERIFY2(url.startsWith(
                     QStringLiteral("https://%1:%2/#token=zv_").arg(VirtualLan::BridgeAddress).arg(port)),
                 qPrintable(url));
        QVERIFY(!page.qrLabel->pixmap().isNull());
        QCOMPARE(decodeQr(page.qrLabel->pixmap().toImage(), m_home.path()), url);

        QFile certificateFile(TlsSetup::standardCertificateFile());
        QVERIFY(certificateFile.open(QIODevice::ReadOnly));
        const QList<QSslCertificate> ca{QSslCertificate(&certificateFile, QSsl::Pem)};
        const QByteArray token = tokenOf(url);
        QCOMPARE(status(port, "GET", "/api/v1/hosts", token, ca), 200);
        QCOMPARE(status(port, "POST", "/api/v1/hosts/pc1/wake", token, ca), wakeStatus);
        TokenStore stored(TokenStore::standardFileName());
        QVERIFY(stored.load());
        QCOMPARE(stored.entries().size(), 1);
        QVERIFY(stored.entries().first().name.startsWith(QStringLiteral("phone-")));
        QCOMPARE(stored.entries().first().readOnly, readOnly);
        QVERIFY(page.pairingLabel->text().contains(stored.entries().first().name));
        // Shown on the page only: neither the log nor the settings file has it.
        for (const QString& line : std::as_const(f.log))
            QVERIFY2(!line.contains(QString::fromLatin1(token)), qPrintable(line));
        QFile settingsFile(SettingsStore::openStore()->fileName());
        QVERIFY(settingsFile.open(QIODevice::ReadOnly));
        QVERIFY(!settingsFile.readAll().contains(token));
    }

    void pairingRefusesLoopback_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("default") << QStringLiteral("127.0.0.1");
        QTest::newRow("another of 127/8") << QStringLiteral("127.0.0.2");
        QTest::newRow("IPv6") << QStringLiteral("::1");
    }

    // No phone can open this computer's loopback address: the page says so and changes nothing (the
    // server stays off, no token); the server refuses such a pairing too.
    void pairingRefusesLoopback()
    {
        QFETCH(QString, address);
        Fixture f;
        auto dialog = f.dialog();
        WebAccessPage& page = *dialog->webAccessPage;
        const quint16 port = freePort();
        fill(page, {false, address, port, {}, {}});
        page.pairButton->click();

        QVERIFY(!f.access.isRunning());
        QVERIFY(!f.app.settings.webAccess);
        QVERIFY(!page.enabledBox->isChecked());
        QVERIFY(page.qrLabel->isHidden());
        QVERIFY2(page.pairingLabel->text().contains(address) &&
                     page.pairingLabel->text().contains(QStringLiteral("this computer alone")),
                 qPrintable(page.pairingLabel->text()));
        TokenStore stored(TokenStore::standardFileName());
        QVERIFY(stored.load());
        QCOMPARE(stored.entries().size(), 0);

        QVERIFY2(f.access.apply({true, address, port, {}, {}}), qPrintable(f.access.error()));
        QVERIFY(!f.access.pairPhone(false));
        QVERIFY2(f.access.error().contains(address), qPrintable(f.access.error()));
        QVERIFY(stored.refresh());
        QCOMPARE(stored.entries().size(), 0);
    }

    void cancelPutsTheSettingsBack_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Cancel") << false;
        QTest::newRow("OK") << true;
    }

    // The address box offers this machine's addresses; pairing takes the page at once, and Cancel of the
    // dialog puts the settings (file included) and the server back and ends the pairing's tokens. OK keeps
    // what pairing took.
    void cancelPutsTheSettingsBack()
    {
        QFETCH(bool, confirm);
        ZUVO_REQUIRE_LAN();
        VirtualLan lan;
        QVERIFY2(lan.isReady(), qPrintable(lan.error()));
        Fixture f;
        auto dialog = f.dialog();
        WebAccessPage& page = *dialog->webAccessPage;
        const int offered = page.addressEdit->findData(VirtualLan::BridgeAddress);
        QVERIFY(offered >= 0);
        QVERIFY(page.addressEdit->findData(QStringLiteral("127.0.0.1")) >= 0);
        QVERIFY(page.addressEdit->findData(QStringLiteral("0.0.0.0")) >= 0);
        page.addressEdit->setCurrentIndex(offered);
        emit page.addressEdit->activated(offered);
        QCOMPARE(page.addressEdit->currentText(), VirtualLan::BridgeAddress);

        page.portBox->setValue(freePort());
        page.pairButton->click();
        page.pairButton->click(); // twice: Cancel still goes back to before the first
        QVERIFY2(f.access.isRunning(), qPrintable(f.access.error()));
        QVERIFY(f.app.settings.webAccess);
        TokenStore stored(TokenStore::standardFileName());
        QVERIFY(stored.load());
        QCOMPARE(stored.entries().size(), 2);

        if (confirm)
            dialog->okButton()->click();
        else
            dialog->cancelButton()->click();
        QCOMPARE(f.access.isRunning(), confirm);
        QCOMPARE(f.app.settings.webAccess, confirm);
        QCOMPARE(f.app.settings.webAccessAddress,
                 confirm ? VirtualLan::BridgeAddress : QStringLiteral("127.0.0.1"));
        QFile settingsFile(SettingsStore::openStore()->fileName());
        QVERIFY(settingsFile.open(QIODevice::ReadOnly));
        QCOMPARE(settingsFile.readAll().contains(VirtualLan::BridgeAddress.toLatin1()), confirm);
        QVERIFY(stored.refresh());
        QCOMPARE(stored.entries().size(), confirm ? 2 : 0);
    }

    void pairingNamesAreUniquePerMinute()
    {
        ZUVO_REQUIRE_LAN();
        VirtualLan lan;
        QVERIFY2(lan.isReady(), qPrintable(lan.error()));
        Fixture f;
        QVERIFY2(f.access.apply({true, VirtualLan::BridgeAddress, freePort(), {}, {}}),
                 qPrintable(f.access.error()));
        const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 30));
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            const std::optional<WebAccess::Pairing> pairing = f.access.pairPhone(false, now);
            QVERIFY2(pairing, qPrintable(f.access.error()));
            names.append(pairing->tokenName);
        }
        QCOMPARE(names,
                 (QStringList{QStringLiteral("phone-20260304-0506"), QStringLiteral("phone-20260304-0506-2"),
                              QStringLiteral("phone-20260304-0506-3")}));
        QVERIFY(f.access.apply({}));
        QVERIFY(!f.access.pairPhone(false, now)); // nothing serves: no token is made
    }

    // Any address but loopback: TLS with the self-signed certificate made on first use, its fingerprint on
    // the page, and the pairing address that of the LAN card, not 0.0.0.0.
    void otherAddressesNeedTls()
    {
        ZUVO_REQUIRE_LAN();
        VirtualLan lan;
        QVERIFY2(lan.isReady(), qPrintable(lan.error()));
        Fixture f;
        auto dialog = f.dialog();
        WebAccessPage& page = *dialog->webAccessPage;
        const quint16 port = freePort();
        fill(page, {false, QStringLiteral("0.0.0.0"), port, {}, {}});
        page.pairButton->click();
        QVERIFY2(f.access.isRunning(), qPrintable(f.access.error()));

        QFile certificateFile(TlsSetup::standardCertificateFile());
        QVERIFY(certificateFile.open(QIODevice::ReadOnly));
        const QSslCertificate certificate(&certificateFile, QSsl::Pem);
        QVERIFY(!certificate.isNull());
        // The key must be closed to group and others. Mode 0600 leaves no bit after the mask; 0640
        // would leave ReadGroup and fail.
        QCOMPARE(QFileInfo(TlsSetup::standardKeyFile()).permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        // Computed here from the certificate on disk, so server and page are both measured against
        // the file.
        QCOMPARE(f.access.fingerprint(), TlsSetup::fingerprint(certificate));
        QVERIFY(page.fingerprintLabel->text().contains(TlsSetup::fingerprint(certificate)));

        const QString url = page.pairingUrlLabel->text();
        QVERIFY2(
            url.startsWith(QStringLiteral("https://%1:%2/#token=").arg(VirtualLan::BridgeAddress).arg(port)),
            qPrintable(url));
        QCOMPARE(decodeQr(page.qrLabel->pixmap().toImage(), m_home.path()), url);
        // A self-signed certificate is its own issuer, so the client has to be given it as the
        // authority.
        QCOMPARE(status(port, "GET", "/api/v1/hosts", tokenOf(url), {certificate}), 200);
        // The same port and a valid token, but without TLS: the request must not be served.
        HttpExchange plain(port);
        QVERIFY(plain.exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", tokenOf(url))).status !=
                200);
    }

    // The image alone, beside the page: long texts as a phone link carries them decode unchanged.
    void qrImagesDecode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << QStringLiteral("http://127.0.0.1:8787/");
        // 42 characters of address and prefix plus 43 of token make 85, with the brackets of an
        // IPv6 address and the longest port number.
        QTest::newRow("IPv6 with token")
            << QStringLiteral("https://[fd00::1234:5678]:65535/#token=zv_") + QString(43, QLatin1Char('A'));
    }

    void qrImagesDecode()
    {
        QFETCH(QString, text);
        QCOMPARE(decodeQr(qrCodeImage(text, 3), m_home.path()), text);
    }
};

// The tests build widgets, so a full QApplication is needed.
ZUVO_LAN_TEST_MAIN_WITH(TestWebAccessPage, QApplication)
#include "tst_webaccesspage.moc"

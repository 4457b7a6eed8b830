#include "core/hostinventory.h"
#include "pellnor/wsmanserver.h"
#include "pluginhost/pluginsfixture.h"
#include "pluginhost/shutdowndispatch.h"
#include "settings/appsettings.h"
#include "shell/zuvohome.h"
#include "support/testcertificate.h"
#include "wmishutdown/legacypassword.h"
#include "wmishutdown/shutdownplan.h"

#include <QRegularExpression>
#include <QSettings>

// Lets these types travel in a QVariant, which QTest's data columns and QFETCH rely on.
Q_DECLARE_METATYPE(WmiOptions)
Q_DECLARE_METATYPE(WsmanServer::Answer)

namespace {
// Holds a space, a semicolon, a dollar sign, quotes and something like an option, so a password
// that passed through a shell or was split into words would arrive changed.
const QString WmiPassword = QStringLiteral("Secret 1;$x \"-d\"");

// The modes are plain numbers, so rows can also pass values the plug-in does not know, such as 3.
WmiOptions options(qint32 security, qint32 mode, bool force, const QString& user = {},
                   int port = WmiOptions::DefaultPort)
{
    WmiOptions o;
    o.securityMode = security;
    o.mode = mode;
    o.force = force;
    o.username = user;
    o.port = port;
    return o;
}

// Gives an empty string when the body has no such element, so a comparison with a number then
// fails.
QString flagsIn(const QByteArray& body)
{
    static const QRegularExpression flags(QStringLiteral("<p:Flags>(-?\\d+)</p:Flags>"));
    return flags.match(QString::fromUtf8(body)).captured(1);
}

void writeSettings(const QString& file, const QString& section,
                   const QList<std::pair<QString, QString>>& values)
{
    // The local QSettings writes its changes out when it is destroyed, so the file is complete
    // once this function returns.
    QSettings settings(file, QSettings::IniFormat);
    for (const auto& [key, value] : values)
        settings.setValue(section + QLatin1Char('/') + key, value);
}
} // namespace

// The WMI shutdown plug-in: pellnor's arguments per mode, the old stored password, and real pellnor
// runs against a WS-Management server inside the test, through the plug-in and through the built zuvo.
class TestWmiShutdown : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    // Made once in initTestCase and shared by the servers; the tests that expect pellnor to reach
    // a server pass its path as CaFile.
    TestCertificate m_certificate;

    QString settingsFile() const { return m_config.filePath(QStringLiteral("Tessvan/Quorvel.conf")); }

    // A plug-in host whose PlugIns folder holds the plug-in (and pellnor, unless `withPellnor` is false).
    static bool loadPlugin(PluginsFixture& f, bool withPellnor = true)
    {
        // The && chain keeps the order: the files have to be in the folder before the framework
        // starts, and a failed add stops the rest.
        return f.add(QStringLiteral(ZUVO_WMISHUTDOWN_PLUGIN)) &&
               (!withPellnor || f.add(QStringLiteral(ZUVO_BIN_DIR "/pellnor"))) &&
               f.host.startPluginFramework();
    }

private slots:
    void initTestCase()
    {
        QString error;
        if (!m_certificate.make(&error))
            QFAIL(qPrintable(error));
    }

    void init()
    {
        // init() runs before each data row too, so no row sees the settings of the one before it.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QFile::remove(settingsFile());
    }

    void invocationPerMode_data()
    {
        QTest::addColumn<WmiOptions>("options");
        QTest::addColumn<QString>("stored");      // the password in the store; null: none
        QTest::addColumn<bool>("storeAvailable"); //
        QTest::addColumn<QVariant>("prompt");     // {user, password}: OK; "cancel"; invalid: no window
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("refusal");
        const QString pc = QStringLiteral("PC7");
        const QByteArray line = WmiPassword.toUtf8() + '\n';
        const QVariant noWindow;
        const QVariant cancel(QStringLiteral("cancel"));
        const QVariant alice(QStringList{QStringLiteral("alice"), WmiPassword});

        QTest::newRow("defaults: forced power off, no credentials")
            << WmiOptions() << QString() << true << noWindow << QStringList{QStringLiteral("-pf"), pc}
            << QByteArray() << QString();
        QTest::newRow("reboot without force")
            << options(0, 1, false) << QString() << true << noWindow << QStringList{QStringLiteral("-r"), pc}
            << QByteArray() << QString();
        QTest::newRow("forced logoff on another port")
            << options(0, 2, true, {}, 5990) << QString() << true << noWindow
            << QStringList{QStringLiteral("-lf"), QStringLiteral("PC7:5990")} << QByteArray() << QString();
        QTest::newRow("unknown shutdown mode answers empty")
            << options(0, 3, true) << QString() << true << noWindow << QStringList() << QByteArray()
            << QStringLiteral("the shutdown mode 3 is not known");
        QTest::newRow("unknown security mode answers empty")
            << options(3, 0, true, QStringLiteral("admin")) << WmiPassword << true << noWindow
            << QStringList() << QByteArray() << QStringLiteral("the security mode 3 is not known");
        QTest::newRow("asked: the typed account")
            << options(1, 0, false) << QString() << true << alice
            << QStringList{QStringLiteral("-p"), pc, QStringLiteral("alice")} << line << QString();
        QTest::newRow("asked: cancel sends nothing")
            << options(1, 0, true) << QString() << true << cancel << QStringList() << QByteArray()
            << QStringLiteral("the user name and password were not given; nothing was sent");
        QTest::newRow("asked without a window sends nothing")
            << options(1, 0, true) << QString() << true << noWindow << QStringList() << QByteArray()
            << QStringLiteral(
                   "asking for the user name and password needs a window (and the plug-in's dialogs), "
                   "and none can be shown; nothing was sent");
        QTest::newRow("stored account")
            << options(2, 1, true, QStringLiteral("admin")) << WmiPassword << true << noWindow
            << QStringList{QStringLiteral("-rf"), pc, QStringLiteral("admin")} << line << QString();
        QTest::newRow("stored user without a password sends an empty one")
            << options(2, 0, true, QStringLiteral("admin")) << QString() << true << noWindow
            << QStringList{QStringLiteral("-pf"), pc, QStringLiteral("admin")} << QByteArray("\n")
            << QString();
        QTest::newRow("stored mode without a user: no credentials")
            << options(2, 0, true) << WmiPassword << true << noWindow
            << QStringList{QStringLiteral("-pf"), pc} << QByteArray() << QString();
        QTest::newRow("unreachable store sends nothing")
            << options(2, 0, true, QStringLiteral("admin")) << WmiPassword << false << noWindow
            << QStringList() << QByteArray()
            << QStringLiteral(
                   "the password of admin cannot be read from the secret store (no store); nothing "
                   "was sent");
        QTest::newRow("a password with a line break cannot be handed over")
            << options(2, 0, true, QStringLiteral("admin")) << QStringLiteral("a\nb") << true << noWindow
            << QStringList() << QByteArray()
            << QStringLiteral(
                   "the password contains a line break, which pellnor cannot be given; nothing was "
                   "sent");
    }
    void invocationPerMode()
    {
        QFETCH(WmiOptions, options);
        QFETCH(QString, stored);
        QFETCH(bool, storeAvailable);
        QFETCH(QVariant, prompt);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QString, refusal);
        MemorySecretStore secrets;
        if (!stored.isNull())
            secrets.secrets.insert(QStringLiteral("WMIShutdownSettings/admin"), stored);
        secrets.available = storeAvailable;
        QStringList asked;
        CredentialsPrompt ask;
        if (prompt.isValid()) {
            ask = [&](const QString& host, const QString& user) -> std::optional<WmiCredentials> {
                asked << host << user;
                if (prompt.typeId() != QMetaType::QStringList)
                    return std::nullopt;
                return WmiCredentials{prompt.toStringList().at(0), prompt.toStringList().at(1)};
            };
        }

        const PellnorInvocation invocation = planShutdown(options, QStringLiteral("PC7"), secrets, ask);
        QCOMPARE(invocation.refusal, refusal);
        QCOMPARE(invocation.arguments, arguments);
        QCOMPARE(invocation.standardInput, input);
        QVERIFY(!invocation.arguments.join(QLatin1Char(' ')).contains(QStringLiteral("Secret")));
        // The window is asked with the host and an empty user (it fills in the current user).
        if (prompt.isValid())
            QCOMPARE(asked, (QStringList{QStringLiteral("PC7"), QString()}));
    }

    // Published RC4 test vectors and two checked with another implementation.
    void legacyCipher_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipherHex");
        QTest::newRow("Key") << QByteArray("Key") << QByteArray("Plaintext")
                             << QByteArray("bbf316e8d940af0ad3");
        QTest::newRow("Wiki") << QByteArray("Wiki") << QByteArray("pedia") << QByteArray("1021bf0420");
        QTest::newRow("Secret") << QByteArray("Secret") << QByteArray("Attack at dawn")
                                << QByteArray("45a01f645fc35b383552544b9bf5");
        QTest::newRow("admin") << QByteArray("admin") << QByteArray("Winter 2008")
                               << QByteArray("6e2f6e5f59c769d860210b");
        QTest::newRow("Verwalt, code page byte") << QByteArray("Verwalt") << QByteArray("Kennwort \xfc 1")
                                                 << QByteArray("ec21108f1bb284e9d5b418d1");
    }
    void legacyCipher()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipherHex);
        // RC4 combines the text with a key stream by exclusive or, so the same call with the same
        // key also decrypts.
        QCOMPARE(rc4(key, plain).toHex(), cipherHex);
        QCOMPARE(rc4(key, QByteArray::fromHex(cipherHex)), plain);
    }

    void legacyPasswordText()
    {
        // The stored text is the cipher's bytes read in code page 1252.
        const QString stored =
            cryptLegacyPassword(QStringLiteral("Kennwort \u00fc 1"), QStringLiteral("Verwalt"));
        QCOMPARE(toAnsi(stored).toHex(), QByteArray("ec21108f1bb284e9d5b418d1"));
        // Positions 3 and 6 correspond to the bytes 8f and 84 in the hex text above, since one
        // byte gives one character.
        QCOMPARE(stored.at(3), QChar(0x008F)); // undefined in the code page: kept as the control character
        QCOMPARE(stored.at(6), QChar(0x201E)); // 0x84, a low double quote
        QCOMPARE(cryptLegacyPassword(stored, QStringLiteral("Verwalt")), QStringLiteral("Kennwort \u00fc 1"));
        QVERIFY(cryptLegacyPassword(stored, QStringLiteral("Verwalter")) !=
                QStringLiteral("Kennwort \u00fc 1"));
        // Without a user name there is no key, and without a text there is nothing to decrypt;
        // both give an empty string.
        QCOMPARE(cryptLegacyPassword(QStringLiteral("pw"), QString()), QString());
        QCOMPARE(cryptLegacyPassword(QString(), QStringLiteral("admin")), QString());

        // Every byte survives the way through text; a character the code page lacks becomes '?'.
        QByteArray all;
        // The counter is an int because an unsigned char could never reach 256, and the loop would
        // not end.
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        QCOMPARE(toAnsi(fromAnsi(all)), all);
        // The euro sign, the angle quote and the y with diaeresis become 80, 9b and ff; the omega
        // is the one the code page lacks.
        QCOMPARE(toAnsi(QStringLiteral("\u20ac\u203a\u00ff\u03a9")), QByteArray("\x80\x9b\xff?"));
    }

    // An old settings file with the RC4 password: moved into the store once the store can take it.
    void oldPasswordMovesIntoTheStore()
    {
        // QFile::copy neither creates the folder nor overwrites a file, so the folder is made
        // first; init() has already removed an old file.
        QDir().mkpath(m_config.filePath(QStringLiteral("Tessvan")));
        QVERIFY(QFile::copy(QStringLiteral(ZUVO_TEST_DATA_DIR "/settings/wmishutdown-rc4-password.conf"),
                            settingsFile()));
        // The copy takes over the source's permissions, and a read-only source could keep the
        // plug-in from removing the password entry.
        QFile::setPermissions(settingsFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString key = QStringLiteral("WMIShutdownSettings/Password");
        {
            // The first load meets a store that is not available. The old entry must stay in the
            // settings then, since it is the only copy of the password.
            PluginsFixture f;
            f.secrets.available = false;
            QVERIFY(loadPlugin(f, false));
            QVERIFY(f.loggedContaining(QStringLiteral("cannot be moved into the secret store (no store)")));
            QVERIFY(QSettings(settingsFile(), QSettings::IniFormat).contains(key));
        }
        // A second fixture, with the store available, loads the plug-in afresh and so tries the
        // move again on the same file.
        PluginsFixture f;
        QVERIFY(loadPlugin(f, false));
        QCOMPARE(f.secrets.secrets.value(QStringLiteral("WMIShutdownSettings/service")),
                 QStringLiteral("Sommer1"));
        QVERIFY(f.loggedContaining(QStringLiteral("moved the password of service from the settings")));
        const QSettings settings(settingsFile(), QSettings::IniFormat);
        // Only the password entry goes; the user name must stay because it is part of the key in
        // the store.
        QVERIFY(!settings.contains(key));
        QCOMPARE(settings.value(QStringLiteral("WMIShutdownSettings/Username")).toString(),
                 QStringLiteral("service"));
        QCOMPARE(settings.value(QStringLiteral("WMIShutdownSettings/ShutdownMode")).toString(),
                 QStringLiteral("1"));
    }

    // The plug-in in this process starts the real pellnor, which asks the test's server; the password
    // goes from the store through pellnor's standard input into the request.
    void pellnorThroughThePlugin_data()
    {
        QTest::addColumn<WsmanServer::Answer>("answer");
        QTest::addColumn<quint32>("returnValue");
        QTest::addColumn<QString>("serverPassword");
        QTest::addColumn<QString>("logged"); // the reason in the log; empty when shut down
        QTest::newRow("accepted") << WsmanServer::Answer::ReturnValue << 0u << WmiPassword << QString();
        QTest::newRow("ReturnValue not 0") << WsmanServer::Answer::ReturnValue << 1191u << WmiPassword
                                           << QStringLiteral("pellnor ended with 255");
        QTest::newRow("wrong password") << WsmanServer::Answer::ReturnValue << 0u << QStringLiteral("other")
                                        << QStringLiteral("pellnor ended with 5: Access is denied.");
        QTest::newRow("SOAP fault") << WsmanServer::Answer::Fault << 0u << WmiPassword
                                    << QStringLiteral("pellnor ended with 255: The parameter is incorrect.");
        // A forced shutdown may close the connection before Windows answers: the request arrived.
        QTest::newRow("connection dropped: sent, no answer")
            << WsmanServer::Answer::Drop << 0u << WmiPassword << QString();
        QTest::newRow("silent host: pellnor's time-out from the settings")
            << WsmanServer::Answer::Silent << 0u << WmiPassword
            << QStringLiteral("pellnor ended with 255: This operation returned because the timeout period "
                              "expired.");
    }
    void pellnorThroughThePlugin()
    {
        QFETCH(WsmanServer::Answer, answer);
        QFETCH(quint32, returnValue);
        QFETCH(QString, serverPassword);
        QFETCH(QString, logged);
        WsmanServer server(m_certificate.certificate, m_certificate.key);
        // listen() comes before the settings are written, because they carry the port the server
        // listens on.
        QVERIFY(server.listen());
        server.answer = answer;
        server.returnValue = returnValue;
        // User and password are joined by a colon, the form in which HTTP Basic authentication
        // carries them.
        server.requiredCredentials = QStringLiteral("admin:%1").arg(serverPassword).toUtf8();
        writeSettings(settingsFile(), QStringLiteral("WMIShutdownSettings"),
                      {{QStringLiteral("SecurityMode"), QStringLiteral("2")},
                       {QStringLiteral("Username"), QStringLiteral("admin")},
                       {QStringLiteral("ShutdownMode"), QStringLiteral("1")},
                       {QStringLiteral("ForceAction"), QStringLiteral("0")},
                       {QStringLiteral("Port"), QString::number(server.port())},
                       {QStringLiteral("CaFile"), m_certificate.certificatePath},
                       {QStringLiteral("Timeout"), QStringLiteral("3")}});
        PluginsFixture f;
        f.secrets.secrets.insert(QStringLiteral("WMIShutdownSettings/admin"), WmiPassword);
        // An inherited variable must not stand in for the stored password.
        qputenv("PELLNOR_PASSWORD", "inherited");
        // A failing QVERIFY returns early, so the guard, not a line at the end, has to clear the
        // variable for later tests.
        const auto unset = qScopeGuard([] { qunsetenv("PELLNOR_PASSWORD"); });
        QVERIFY(loadPlugin(f));
        HostInventory inventory;
        HostRecord record;
        record.hostName = QStringLiteral("localhost");
        record.state = StateOnline;
        inventory.hostTable.store(0, record);
        inventory.hostCount = 1;
        AppSettings settings;
        settings.shutdownPlugin = QStringLiteral("DornquillWMIShutdown.cWmiShutdown");
        ShutdownDispatch dispatch(f.test.services, inventory, settings, f.host);

        const bool shutDown = dispatch.shutdownHost(0, true);
        const QString log = f.test.lines.join(QLatin1Char('\n'));
        QCOMPARE(shutDown, logged.isEmpty());
        // The host's state follows the result: it becomes StateShuttingDown only on success and
        // otherwise stays StateOnline.
        QCOMPARE(inventory.hostTable.at(0).state, shutDown ? StateShuttingDown : StateOnline);
        if (!shutDown)
            QVERIFY2(
                log.contains(QStringLiteral("WMI shutdown plug-in: localhost is not shut down: ") + logged),
                qPrintable(log));
        // One request is expected in every row, so a wrong password or a dropped connection must
        // lead to no second attempt.
        QCOMPARE(server.requests.size(), 1);
        const WsmanServer::Request& request = server.requests.first();
        // ShutdownMode 1 with ForceAction 0 is a reboot without force, which arrives as flags 2.
        QCOMPARE(flagsIn(request.body), QStringLiteral("2"));
        // Compares the full header, so the spaces and quotes in the password must have survived
        // the way through pellnor.
        QCOMPARE(request.headers.value("authorization"),
                 "Basic " + QByteArray("admin:" + WmiPassword.toUtf8()).toBase64());
        QVERIFY(!log.contains(WmiPassword));
    }

    void missingPellnorAnswersEmpty()
    {
        WsmanServer server(m_certificate.certificate, m_certificate.key);
        QVERIFY(server.listen());
        writeSettings(settingsFile(), QStringLiteral("WMIShutdownSettings"),
                      {{QStringLiteral("Port"), QString::number(server.port())}});
        PluginsFixture f;
        QVERIFY(loadPlugin(f, false));
        // Starts with a text of its own, so the empty answer checked below must have been set by
        // the call.
        QVariant answer = QStringLiteral("untouched");
        f.host.executePluginCommand(QStringLiteral("DornquillWMIShutdown.Shutdown"),
                                    QStringLiteral("localhost"), answer);
        QCOMPARE(answer.toString(), QString());
        QVERIFY(f.loggedContaining(QStringLiteral("localhost is not shut down: pellnor is not in ")));
        // The server listens all the same, so an empty request list shows that nothing was sent.
        QVERIFY(server.requests.isEmpty());
    }

    void versionTexts()
    {
        PluginsFixture f;
        QVERIFY(loadPlugin(f, false));
        const qint32 id = f.host.findPluginId(QStringLiteral("DornquillWMIShutdown.cWmiShutdown"));
        QVERIFY(id >= 0);
        QCOMPARE(f.host.pluginInformation(id, false), QStringLiteral("DornquillWMIShutdown.cWmiShutdown"));
        // The build date and time vary, so only the layout of their digits is matched; the dots
        // and brackets of the text are escaped to stand for themselves.
        static const QRegularExpression extended(
            QStringLiteral("Quorvel WMI Shutdown Plugin - ZUVO WMI Shutdown plugin v\\. 1\\.0\\.0 \\(Build: "
                           "\\d{4}-\\d\\d-\\d\\d - "
                           "\\d\\d:\\d\\d:\\d\\d\\)"));
        QVERIFY2(extended.match(f.host.pluginInformation(id, true)).hasMatch(),
                 qPrintable(f.host.pluginInformation(id, true)));
    }

    // The built program without a display: "/Shutdown localhost /Close" with the WMI plug-in chosen,
    // pellnor found beside the program.
    void headlessShutdown_data()
    {
        QTest::addColumn<quint32>("returnValue");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("accepted") << 0u << 0;
        QTest::newRow("refused by the host") << 1191u << 1;
    }
    void headlessShutdown()
    {
        QFETCH(quint32, returnValue);
        QFETCH(int, exitCode);
        WsmanServer server(m_certificate.certificate, m_certificate.key);
        QVERIFY(server.listen());
        server.returnValue = returnValue;
        ZuvoHome home;
        home.setSettings(
            {{QStringLiteral("ShutdownPln"), QStringLiteral("DornquillWMIShutdown.cWmiShutdown")}});
        // No user, mode or force is set, so the plug-in falls back to its defaults, a forced power
        // off without credentials.
        writeSettings(home.settingsFile(), QStringLiteral("WMIShutdownSettings"),
                      {{QStringLiteral("Port"), QString::number(server.port())},
                       {QStringLiteral("CaFile"), m_certificate.certificatePath},
                       {QStringLiteral("Timeout"), QStringLiteral("10")}});
        const QString hosts =
            home.writeHostsFile(QStringLiteral("hosts.xml"),
                                {{QStringLiteral("localhost"), QStringLiteral("00:11:22:33:44:55"), {}}});
        // The server lives in this process, so events have to be processed here while the program
        // runs; otherwise its request could wait unanswered.
        QCOMPARE(home.run({QStringLiteral("/LogFile"), home.logFile(), QStringLiteral("/LogLevel"),
                           QStringLiteral("-1"), QStringLiteral("/Shutdown"), QStringLiteral("localhost"),
                           QStringLiteral("/ShutdownFile"), hosts, QStringLiteral("/Close")},
                          [] { QCoreApplication::processEvents(); }),
                 exitCode);
        QCOMPARE(server.requests.size(), 1);
        // The forced power off arrives as flags 12 and appears as -pf in the logged command line.
        QCOMPARE(flagsIn(server.requests.first().body), QStringLiteral("12"));
        QVERIFY(home.logHas(QStringLiteral(ZUVO_BIN_DIR "/pellnor -pf localhost:%1").arg(server.port())));
        // Comparing both sides as booleans also checks that the message is absent on success.
        QCOMPARE(home.logHas(QStringLiteral("The host 'localhost' could not be shutdown.")), exitCode != 0);
    }
};

QTEST_GUILESS_MAIN(TestWmiShutdown)
#include "tst_wmishutdown.moc"

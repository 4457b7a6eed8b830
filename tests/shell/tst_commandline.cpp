#include "shell/commandline.h"

#include <QTest>

using Switch = CommandLine::Switch;

// Lets the enum travel in a QVariant, which the test table needs to hold a column of this type.
Q_DECLARE_METATYPE(Switch)

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void readsValues_data();
    void readsValues();
    void wrongCaseWakeIsNoSwitch();
    void flagsAndProgramOptions();
    void scanOptions_data();
    void scanOptions();
    void serveAndTokenOptions_data();
    void serveAndTokenOptions();
    void relayOptions_data();
    void relayOptions();
    void unknownGnuOptionIsAnError_data();
    void unknownGnuOptionIsAnError();
    void waitOptions_data();
    void waitOptions();
};

// Presence and value are separate columns because a switch can be present with an empty value.
// Rows here must all parse without an error.
void TestCommandLine::readsValues_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Switch>("which");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");
    // Shared by the three rows below. The path starts with a slash like a switch does, yet must be
    // taken as the value of /WakeFile with its case kept, while /WakeFile itself must end the
    // value of /Wake.
    const QStringList linuxLine{QStringLiteral("/Wake"), QStringLiteral("pc1;pc2"),
                                QStringLiteral("/WakeFile"), QStringLiteral("/home/me/Hosts.xml"),
                                QStringLiteral("/Close")};
    QTest::newRow("host list before a path")
        << linuxLine << Switch::Wake << true << QStringLiteral("pc1;pc2");
    QTest::newRow("path with slashes and case")
        << linuxLine << Switch::WakeFile << true << QStringLiteral("/home/me/Hosts.xml");
    QTest::newRow("absent switch") << linuxLine << Switch::WakeGroup << false << QString();
    // Upper case is accepted for this switch, but not for every one: see
    // wrongCaseWakeIsNoSwitch().
    QTest::newRow("switch word in any case")
        << QStringList{QStringLiteral("/WAKEGROUP"), QStringLiteral("Lab,Office")} << Switch::WakeGroup
        << true << QStringLiteral("Lab,Office");
    // The next word is itself a switch, so it is not swallowed as a host list: Wake is present,
    // its value empty.
    QTest::newRow("empty host list") << QStringList{QStringLiteral("/Wake"), QStringLiteral("/Close")}
                                     << Switch::Wake << true << QString();
    QTest::newRow("empty host list at the end")
        << QStringList{QStringLiteral("/Wake")} << Switch::Wake << true << QString();
    // Words up to the next switch are joined with one blank, so Lab and One become "Lab One".
    QTest::newRow("words of one value")
        << QStringList{QStringLiteral("/WakeGroup"), QStringLiteral("Lab"), QStringLiteral("One")}
        << Switch::WakeGroup << true << QStringLiteral("Lab One");
    // Here the blank is inside a single argument and has to survive as it is.
    QTest::newRow("value with a blank")
        << QStringList{QStringLiteral("/LogFile"), QStringLiteral("/tmp/my logs/z.log")} << Switch::LogFile
        << true << QStringLiteral("/tmp/my logs/z.log");
    // /Wake is the beginning of /WakeFile, so this fails if switches are matched by prefix instead
    // of by the whole word.
    QTest::newRow("wake file not taken for wake")
        << QStringList{QStringLiteral("/WakeFile"), QStringLiteral("/h.xml")} << Switch::Wake << false
        << QString();
    QTest::newRow("shutdown file not taken for shutdown")
        << QStringList{QStringLiteral("/ShutdownFile"), QStringLiteral("/h.xml")} << Switch::Shutdown << false
        << QString();
    QTest::newRow("gnu with separate value")
        << QStringList{QStringLiteral("--wake-file"), QStringLiteral("/x/H.xml")} << Switch::WakeFile << true
        << QStringLiteral("/x/H.xml");
    QTest::newRow("gnu with equals") << QStringList{QStringLiteral("--log-level=-1")} << Switch::LogLevel
                                     << true << QStringLiteral("-1");
    // The value begins with a dash but is still a value, not an option of its own.
    QTest::newRow("gnu negative number value")
        << QStringList{QStringLiteral("--log-level"), QStringLiteral("-1")} << Switch::LogLevel << true
        << QStringLiteral("-1");
    // The counterpart of "words of one value": a double-dash option stops after one word, so stray
    // is not added to lab, and it does not cause an error either.
    QTest::newRow("gnu takes one word")
        << QStringList{QStringLiteral("--wake-group"), QStringLiteral("lab"), QStringLiteral("stray")}
        << Switch::WakeGroup << true << QStringLiteral("lab");
    // --wake may stand without a list, and the option after it is not taken for one.
    QTest::newRow("gnu wake without list") << QStringList{QStringLiteral("--wake"), QStringLiteral("--close")}
                                           << Switch::Wake << true << QString();
    QTest::newRow("gnu shutdown group") << QStringList{QStringLiteral("--shutdown-group=Lab")}
                                        << Switch::ShutdownGroup << true << QStringLiteral("Lab");
    QTest::newRow("bind address") << QStringList{QStringLiteral("--bind-to"), QStringLiteral("127.0.0.1")}
                                  << Switch::BindTo << true << QStringLiteral("127.0.0.1");
}

void TestCommandLine::readsValues()
{
    QFETCH(QStringList, args);
    QFETCH(Switch, which);
    QFETCH(bool, present);
    QFETCH(QString, value);
    const CommandLine line = CommandLine::parse(args);
    // Checked first, so that a row the parser rejects is reported as such and not as a wrong
    // value.
    QVERIFY(line.error().isEmpty());
    QCOMPARE(line.has(which), present);
    // A null and an empty QString compare equal, so the QString() in the rows matches either.
    QCOMPARE(line.value(which), value);
}

// Case matters for some slash switches only: /wake and /SHUTDOWN are not recognised here, while
// /close is.
void TestCommandLine::wrongCaseWakeIsNoSwitch()
{
    const CommandLine line =
        CommandLine::parse({QStringLiteral("/LogFile"), QStringLiteral("/tmp/z.log"), QStringLiteral("/wake"),
                            QStringLiteral("pc1"), QStringLiteral("/SHUTDOWN"), QStringLiteral("/close")});
    QVERIFY(!line.has(Switch::Wake));
    QVERIFY(!line.has(Switch::Shutdown));
    QVERIFY(line.has(Switch::Close));
    // The wrong-case switch ends the value before it, and its words belong to nothing.
    QCOMPARE(line.value(Switch::LogFile), QStringLiteral("/tmp/z.log"));
    // The words keep their order, and /close is missing because it was understood. The extra
    // parentheses stop the macro from splitting the braced list at its commas.
    QCOMPARE(line.ignoredWords(),
             (QStringList{QStringLiteral("/wake"), QStringLiteral("pc1"), QStringLiteral("/SHUTDOWN")}));
}

// Options without a value can be combined freely, and -h works as the short form for help.
void TestCommandLine::flagsAndProgramOptions()
{
    const CommandLine line = CommandLine::parse({QStringLiteral("--status"), QStringLiteral("--fail-safe"),
                                                 QStringLiteral("--version"), QStringLiteral("-h")});
    QVERIFY(line.wantsStatus());
    QVERIFY(line.wantsVersion());
    QVERIFY(line.wantsHelp());
    QVERIFY(line.has(Switch::FailSafe));
    QVERIFY(!line.has(Switch::Close));
    QVERIFY(CommandLine::usage().contains(QStringLiteral("--wake-file")));
    // An empty command line is valid input: no switch is present and values are empty.
    const CommandLine empty = CommandLine::parse({});
    QVERIFY(!empty.has(Switch::Close));
    QVERIFY(empty.value(Switch::LogFile).isEmpty());
}

void TestCommandLine::scanOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("subnet");
    QTest::addColumn<QString>("saveFile");
    QTest::addColumn<bool>("error");
    QTest::newRow("scan alone") << QStringList{QStringLiteral("--scan")} << QString() << QString() << false;
    QTest::newRow("separate values") << QStringList{QStringLiteral("--scan"), QStringLiteral("--subnet"),
                                                    QStringLiteral("10.0.7"), QStringLiteral("--save"),
                                                    QStringLiteral("/tmp/My Hosts/lan.xml")}
                                     << QStringLiteral("10.0.7") << QStringLiteral("/tmp/My Hosts/lan.xml")
                                     << false;
    // Only the first equals sign separates the option from its value, so the file name keeps its
    // own: /tmp/a=b.xml. The row also puts --save ahead of --scan, so order does not matter.
    QTest::newRow("values after =") << QStringList{QStringLiteral("--save=/tmp/a=b.xml"),
                                                   QStringLiteral("--scan"),
                                                   QStringLiteral("--subnet=192.168.1")}
                                    << QStringLiteral("192.168.1") << QStringLiteral("/tmp/a=b.xml") << false;
    // Unlike --wake, --save cannot go without its value.
    QTest::newRow("value missing") << QStringList{QStringLiteral("--scan"), QStringLiteral("--save")}
                                   << QString() << QString() << true;
    // The file name is still read although the line is an error, because --save makes sense only
    // together with --scan.
    QTest::newRow("save without scan") << QStringList{QStringLiteral("--save"), QStringLiteral("f.xml")}
                                       << QString() << QStringLiteral("f.xml") << true;
}

// Compares the values on error rows too, so those rows must state what the getters return after a
// failed parse.
void TestCommandLine::scanOptions()
{
    QFETCH(QStringList, args);
    QFETCH(bool, error);
    const CommandLine line = CommandLine::parse(args);
    QCOMPARE(!line.error().isEmpty(), error);
    // The expected result is worked out from the words themselves, which saves a column.
    QCOMPARE(line.wantsScan(), args.contains(QStringLiteral("--scan")));
    // QTEST compares with the named column of the current row, so no QFETCH is needed for it.
    QTEST(line.scanSubnet(), "subnet");
    QTEST(line.scanSaveFile(), "saveFile");
    QVERIFY(line.ignoredWords().isEmpty());
}

void TestCommandLine::serveAndTokenOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("listen");
    QTest::addColumn<QString>("wakeFile");
    QTest::addColumn<QString>("addToken");
    QTest::addColumn<bool>("error");
    // Splits at every blank, so no single argument in these rows may contain one.
    const auto words = [](const char* text) {
        return QString::fromLatin1(text).split(QLatin1Char(' '));
    };
    QTest::newRow("serve with its options")
        << words("--serve --listen 0.0.0.0:8443 --wake-file /srv/Hosts.xml --tls-cert c.pem --tls-key k.pem")
        << QStringLiteral("0.0.0.0:8443") << QStringLiteral("/srv/Hosts.xml") << QString() << false;
    // The brackets keep the colons of the IPv6 address apart from the one before the port, and the
    // value is handed on unchanged.
    QTest::newRow("listen after =") << words("--serve --listen=[::1]:8787") << QStringLiteral("[::1]:8787")
                                    << QString() << QString() << false;
    // This and the next row hold options that belong to --serve and are refused without it.
    QTest::newRow("listen without serve")
        << words("--listen 127.0.0.1:1") << QString() << QString() << QString() << true;
    QTest::newRow("insecure without serve")
        << words("--insecure-http") << QString() << QString() << QString() << true;
    // Certificate and key are accepted as a pair, as in the first row; one alone is an error.
    QTest::newRow("certificate without key")
        << words("--serve --tls-cert c.pem") << QString() << QString() << QString() << true;
    QTest::newRow("listen without value")
        << words("--serve --listen") << QString() << QString() << QString() << true;
    // --read-only qualifies --add-token, and the row after this one shows that it means nothing
    // alone.
    QTest::newRow("read-only token") << words("--add-token phone --read-only") << QString() << QString()
                                     << QStringLiteral("phone") << false;
    QTest::newRow("read-only alone") << words("--read-only") << QString() << QString() << QString() << true;
    QTest::newRow("token name missing")
        << words("--add-token") << QString() << QString() << QString() << true;
}

void TestCommandLine::serveAndTokenOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, listen);
    QFETCH(QString, wakeFile);
    QFETCH(QString, addToken);
    QFETCH(bool, error);
    const CommandLine line = CommandLine::parse(arguments);
    QCOMPARE(!line.error().isEmpty(), error);
    // After an error the getters are not compared, so the empty columns in those rows are only
    // fillers.
    if (error)
        return;
    QCOMPARE(line.serveListen(), listen);
    QCOMPARE(line.value(CommandLine::Switch::WakeFile), wakeFile);
    QCOMPARE(line.addToken(), addToken);
    // Holds for these rows because --add-token is the only token command among them.
    QCOMPARE(line.wantsTokenCommand(), !addToken.isEmpty());
    QCOMPARE(line.tokenReadOnly(), arguments.contains(QStringLiteral("--read-only")));
    QCOMPARE(line.wantsServe(), arguments.contains(QStringLiteral("--serve")));
    QVERIFY(line.ignoredWords().isEmpty());
}

void TestCommandLine::relayOptions_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("broker");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QStringList>("subnets");
    QTest::addColumn<bool>("error");
    // A relay may be given several subnets, in either spelling, and they are collected in order.
    // The text is split at blanks later, so the pieces of the literal must end with one; without
    // it two words would run together.
    QTest::newRow("every option")
        << "--relay --broker mqtts://b.lan --site lab --subnet 10.2.0.0/24 "
           "--subnet=10.3.0.0/16 --wake-file /srv/h.xml --broker-password-file /etc/p "
           "--broker-ca /etc/ca.pem"
        << "mqtts://b.lan"
        << "lab" << QStringList{QStringLiteral("10.2.0.0/24"), QStringLiteral("10.3.0.0/16")} << false;
    // A broker alone is not enough: a relay needs its site as well.
    QTest::newRow("no site") << "--relay --broker mqtt://b"
                             << ""
                             << "" << QStringList{} << true;
    QTest::newRow("broker without relay") << "--broker mqtt://b --site x"
                                          << ""
                                          << "" << QStringList{} << true;
    // --subnet needs --scan or --relay to belong to.
    QTest::newRow("subnet alone") << "--subnet 10.2.0.0/24"
                                  << ""
                                  << "" << QStringList{} << true;
    // Repeating --subnet is fine for a relay, as in the first row, but a scan accepts one.
    QTest::newRow("scan takes one subnet") << "--scan --subnet 10.2.0 --subnet 10.3.0"
                                           << ""
                                           << "" << QStringList{} << true;
}

void TestCommandLine::relayOptions()
{
    QFETCH(QString, arguments);
    QFETCH(bool, error);
    const CommandLine line = CommandLine::parse(arguments.split(QLatin1Char(' ')));
    QCOMPARE(!line.error().isEmpty(), error);
    if (error)
        return;
    QVERIFY(line.wantsRelay());
    QTEST(line.relayBroker(), "broker");
    QTEST(line.relaySite(), "site");
    QTEST(line.relaySubnets(), "subnets");
    // These values are written out instead of coming from columns, because only the first row gets
    // past the return above. A further valid row would need the same files or new columns.
    QCOMPARE(line.value(CommandLine::Switch::WakeFile), QStringLiteral("/srv/h.xml"));
    QCOMPARE(line.brokerPasswordFile(), QStringLiteral("/etc/p"));
    QCOMPARE(line.brokerCaFile(), QStringLiteral("/etc/ca.pem"));
    QVERIFY(line.ignoredWords().isEmpty());
}

void TestCommandLine::unknownGnuOptionIsAnError_data()
{
    QTest::addColumn<QString>("arg");
    // Starts like --wake, which must not be enough for a match.
    QTest::newRow("unknown") << QStringLiteral("--wakeup");
    // --close is known but takes no value, so the text after the equals sign makes it an error.
    QTest::newRow("value for a flag") << QStringLiteral("--close=yes");
}

// Unknown slash words end up in ignoredWords(), whereas a wrong double-dash option has to give an
// error text.
void TestCommandLine::unknownGnuOptionIsAnError()
{
    QFETCH(QString, arg);
    QVERIFY(!CommandLine::parse({arg}).error().isEmpty());
}

void TestCommandLine::waitOptions_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("wait");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("error");
    QTest::newRow("wait alone") << "/Wake nas /Wait /Close"
                                << "" << 0 << "";
    QTest::newRow("wait for a port") << "/Wake nas /Wait 180 /WaitPort 22 /Close"
                                     << "180" << 22 << "";
    QTest::newRow("port first, gnu") << "--wake nas --wait-port=873 --wait 30 --close"
                                     << "30" << 873 << "";
    // Without /Close the window opened and nothing waited.
    QTest::newRow("wait without close") << "/Wake nas /Wait 60"
                                        << "" << 0 << "/Wait belongs to /Close";
    QTest::newRow("port without wait") << "/Wake nas /WaitPort 22 /Close"
                                       << "" << 0 << "/WaitPort belongs to /Wait";
    QTest::newRow("port out of range") << "/Wake nas /Wait /WaitPort 65536 /Close"
                                       << "" << 0 << "/WaitPort takes a TCP port number (1 to 65535)";
    QTest::newRow("port zero") << "/Wake nas /Wait /WaitPort 0 /Close"
                               << "" << 0 << "/WaitPort takes a TCP port number (1 to 65535)";
    QTest::newRow("port missing") << "/Wake nas /Wait 5 /WaitPort /Close"
                                  << "" << 0 << "/WaitPort takes a TCP port number (1 to 65535)";
}

void TestCommandLine::waitOptions()
{
    QFETCH(QString, arguments);
    QFETCH(QString, error);
    const CommandLine line = CommandLine::parse(arguments.split(QLatin1Char(' ')));
    QCOMPARE(line.error(), error);
    if (!error.isEmpty())
        return;
    QVERIFY(line.has(Switch::Wait));
    QTEST(line.value(Switch::Wait), "wait");
    QTEST(int(line.waitPort()), "port");
    QVERIFY(line.ignoredWords().isEmpty());
}

// Runs without an application object, so nothing these tests call may depend on one. That works
// because parse() gets its words as a parameter.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

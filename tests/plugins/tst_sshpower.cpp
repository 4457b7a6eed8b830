#include "core/hostinventory.h"
#include "lan/lantest.h"
#include "pluginhost/pluginsfixture.h"
#include "pluginhost/shutdowndispatch.h"
#include "serve/httpexchange.h"
#include "settings/appsettings.h"
#include "shell/zuvohome.h"
#include "sshpower/hostdialog.h"
#include "sshpower/hosttrust.h"
#include "sshpower/optionsdialog.h"
#include "sshpower/sshinvocation.h"
#include "sshpower/sshoutcome.h"
#include "sshserver.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

// Qt Test keeps its table values in QVariant, which needs both types declared before they can
// serve as columns.
Q_DECLARE_METATYPE(SshPowerOptions)
Q_DECLARE_METATYPE(PowerAction)

namespace {
// The LAN tests map this name to the server's address through the hosts entries, and ssh looks up
// the host key under the same name.
const QString HostName = QStringLiteral("linuxbox");

// Fills in options by hand, without reading any settings file. The fixed known-hosts path keeps
// the expected argument lists independent of the temporary folder; whatever is not set here keeps
// its default.
SshPowerOptions withUser(const QString& user, const QString& port = {}, const QString& keyFile = {})
{
    SshPowerOptions o;
    o.user = user;
    o.port = port;
    o.keyFile = keyFile;
    o.knownHostsFile = QStringLiteral("/k/known");
    return o;
}

QStringList commonOptions(int timeout, const QString& knownHosts, const QString& alias)
{
    return {QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
            QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=yes"),
            QStringLiteral("-o"), QStringLiteral("UpdateHostKeys=no"),
            QStringLiteral("-o"), QStringLiteral("HostKeyAlias=") + alias,
            QStringLiteral("-o"), QStringLiteral("CheckHostIP=no"),
            QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=\"%1\"").arg(knownHosts),
            QStringLiteral("-o"), QStringLiteral("ConnectTimeout=%1").arg(timeout),
            QStringLiteral("-o"), QStringLiteral("ServerAliveInterval=%1").arg(qMax(1, timeout / 3)),
            QStringLiteral("-o"), QStringLiteral("ServerAliveCountMax=3"),
            QStringLiteral("-o"), QStringLiteral("LogLevel=VERBOSE"),
            QStringLiteral("-T")};
}

// Adds to what the file already has: keys that are not named keep their values. The QSettings
// object writes to disk when it goes at the end of the function, so the file is complete for
// whoever reads it next.
void writeSshSettings(const QString& settingsFile, const QList<std::pair<QString, QString>>& values)
{
    QSettings settings(settingsFile, QSettings::IniFormat);
    for (const auto& [key, value] : values)
        settings.setValue(QStringLiteral("SshPowerSettings/") + key, value);
}

// What the record shell notes of a command sent to it.
QString sent(const QString& command)
{
    return QStringLiteral("[-c][") + remoteCommand(command) + QLatin1Char(']');
}

// Replaces the whole content. The folder must exist already, since opening a file does not create
// it.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A missing file reads as empty, just like an empty one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// The SSH power plug-in: its argument lists, and round trips to a real sshd
// in the virtual LAN through the plug-in, the shutdown dispatch, the options
// dialog and the built program.
class TestSshPower : public QObject
{
    Q_OBJECT

private slots:
    // Before any data function: the settings' folder is fixed at the first use.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path())); }

    // Runs before every row of a data table too, so each row starts with default settings and no
    // trusted host.
    void init()
    {
        QFile::remove(settingsFile());
        QFile::remove(knownHostsFile());
        // Only the keys a test names: never an agent of the machine running the tests.
        qunsetenv("SSH_AUTH_SOCK");
    }

    void argumentLists_data()
    {
        QTest::addColumn<SshPowerOptions>("options");
        QTest::addColumn<PowerAction>("action");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("refusal");
        SshPowerOptions defaults;
        QTest::newRow("defaults") << defaults << PowerAction::PowerOff << QStringLiteral("nas")
                                  << commonOptions(15, SshPowerOptions::defaultKnownHostsFile(),
                                                   QStringLiteral("nas")) +
                                         QStringList{
                                             QStringLiteral("--"), QStringLiteral("nas"),
                                             remoteCommand(QStringLiteral("sudo -n systemctl poweroff"))}
                                  << QString();
        SshPowerOptions all = withUser(QStringLiteral("admin"), QStringLiteral("2222"),
                                       QStringLiteral("/home/me/my keys/id_ed25519"));
        all.timeout = 4;
        all.knownHostsFile = QStringLiteral("/home/me/my files/known %h");
        QTest::newRow("user, port, key; paths with blanks, %")
            << all << PowerAction::Reboot << QStringLiteral("192.0.2.11")
            << commonOptions(4, QStringLiteral("/home/me/my files/known %%h"), QStringLiteral("192.0.2.11")) +
                   QStringList{QStringLiteral("-i"),
                               QStringLiteral("/home/me/my keys/id_ed25519"),
                               QStringLiteral("-o"),
                               QStringLiteral("IdentitiesOnly=yes"),
                               QStringLiteral("-p"),
                               QStringLiteral("2222"),
                               QStringLiteral("--"),
                               QStringLiteral("admin@192.0.2.11"),
                               remoteCommand(QStringLiteral("sudo -n systemctl reboot"))}
            << QString();
        SshPowerOptions shelly = withUser(QStringLiteral("me"));
        shelly.suspendCommand = QStringLiteral("echo \"$HOME\"; pmset sleepnow");
        QTest::newRow("the command stays one argument")
            << shelly << PowerAction::Suspend << QStringLiteral("fe80::1")
            << commonOptions(15, QStringLiteral("/k/known"), QStringLiteral("fe80::1")) +
                   QStringList{QStringLiteral("--"), QStringLiteral("me@fe80::1"),
                               remoteCommand(QStringLiteral("echo \"$HOME\"; pmset sleepnow"))}
            << QString();

        const QString notHost = QStringLiteral("the host name '%1' cannot be an SSH host name");
        for (const QString& host :
             {QStringLiteral("-oProxyCommand=touch /tmp/x"), QStringLiteral("pc;reboot"),
              QStringLiteral("$(touch /tmp/x)"), QStringLiteral("pc`id`"), QStringLiteral("pc name"),
              QStringLiteral("pc\nname"), QStringLiteral("root@pc"), QString()}) {
            QTest::newRow(qPrintable(QStringLiteral("host ") + host))
                << defaults << PowerAction::PowerOff << host << QStringList() << notHost.arg(host);
        }
        const QString notUser = QStringLiteral("the user name '%1' cannot be an SSH user name");
        for (const QString& user : {QStringLiteral("-oProxyCommand=x"), QStringLiteral("a@b"),
                                    QStringLiteral("me;id"), QStringLiteral("a b")}) {
            QTest::newRow(qPrintable(QStringLiteral("user ") + user))
                << withUser(user) << PowerAction::PowerOff << QStringLiteral("nas") << QStringList()
                << notUser.arg(user);
        }
        for (const QString& port :
             {QStringLiteral("0"), QStringLiteral("65536"), QStringLiteral("22 -v"), QStringLiteral("-1")}) {
            QTest::newRow(qPrintable(QStringLiteral("port ") + port))
                << withUser(QString(), port) << PowerAction::PowerOff << QStringLiteral("nas")
                << QStringList() << QStringLiteral("the port '%1' is not a number from 1 to 65535").arg(port);
        }
        QTest::newRow("key path ssh would expand")
            << withUser(QString(), QString(), QStringLiteral("${HOME}/.ssh/id")) << PowerAction::PowerOff
            << QStringLiteral("nas") << QStringList()
            << QStringLiteral("the key file '${HOME}/.ssh/id' contains \"${\", which ssh would replace");
        QTest::newRow("key path with %")
            << withUser(QString(), QString(), QStringLiteral("/k/100%/id")) << PowerAction::PowerOff
            << QStringLiteral("nas") << QStringList()
            << QStringLiteral("the key file '/k/100%/id' contains \"%\", which ssh would replace");
        SshPowerOptions quoted;
        quoted.knownHostsFile = QStringLiteral("/k/a\" b");
        QTest::newRow("known-hosts path with a quote")
            << quoted << PowerAction::PowerOff << QStringLiteral("nas") << QStringList()
            << QStringLiteral("the known-hosts file '/k/a\" b' contains a quote, a backslash or a control "
                              "character");
    }
    void argumentLists()
    {
        QFETCH(SshPowerOptions, options);
        QFETCH(PowerAction, action);
        QFETCH(QString, host);
        QFETCH(QStringList, arguments);
        QFETCH(QString, refusal);
        const SshInvocation invocation =
            buildSshInvocation(options, SshTarget::of(host, {}, options), action);
        QCOMPARE(invocation.refusal, refusal);
        if (refusal.isEmpty()) {
            QCOMPARE(invocation.program, QStringLiteral("ssh"));
            QCOMPARE(invocation.arguments, arguments);
            QCOMPARE(invocation.limitMs, (2 * options.timeout + 5) * 1000);
        }
    }

    // Missing, unreadable or emptied values fall back to working ones; a host's own values come first.
    void settingsFallBackToDefaults()
    {
        // One value of each kind: blanks around a name, a timeout that is no number, an emptied
        // command and a good command. The power-off command is left out altogether.
        writeSshSettings(settingsFile(),
                         {{QStringLiteral("User"), QStringLiteral(" admin ")},
                          {QStringLiteral("TimeOut"), QStringLiteral("soon")},
                          {QStringLiteral("RebootCommand"), QString()},
                          {QStringLiteral("SuspendCommand"), QStringLiteral("pmset sleepnow")}});
        const SshPowerOptions options = SshPowerOptions::load();
        QCOMPARE(options.user, QStringLiteral("admin"));
        QCOMPARE(options.timeout, SshPowerOptions::DefaultTimeout);
        QCOMPARE(options.powerOffCommand, QStringLiteral("sudo -n systemctl poweroff"));
        QCOMPARE(options.rebootCommand, QStringLiteral("sudo -n systemctl reboot"));
        QCOMPARE(options.suspendCommand, QStringLiteral("pmset sleepnow"));
        // A host's own values over them; an empty one keeps the section's.
        writeSshSettings(settingsFile(), {{QStringLiteral("Hosts/mac-mini/User"), QStringLiteral("me")},
                                          {QStringLiteral("Hosts/mac-mini/TimeOut"), QStringLiteral("4")},
                                          {QStringLiteral("Hosts/mac-mini/SuspendCommand"), QString()}});
        // The section is written as "mac-mini" and asked for as "Mac-Mini": the letter case of a
        // host name must not matter. The values stored by the first call are still in the file.
        const SshPowerOptions mac = SshPowerOptions::load(QStringLiteral("Mac-Mini"));
        QCOMPARE(mac.user, QStringLiteral("me"));
        QCOMPARE(mac.timeout, 4);
        // The host's own entry is empty, so the command of the general section applies.
        QCOMPARE(mac.suspendCommand, QStringLiteral("pmset sleepnow"));
        // A host without a subsection gets the general values, untouched by those of the other
        // host.
        QCOMPARE(SshPowerOptions::load(QStringLiteral("nas")).user, QStringLiteral("admin"));
        QCOMPARE(options.knownHostsFileOrDefault(),
                 m_config.filePath(QStringLiteral("Tessvan/Quorvel-ssh_known_hosts")));
    }

    // Each action's command arrives as the one argument of the remote shell's -c, and "ok" comes back;
    // a host that drops the connection after taking the command counts as done.
    void commandArrivesWithItsArguments_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("shut down, default")
            << QStringLiteral("DornquillSshPower.Shutdown") << QString() << QString()
            << sent(QStringLiteral("sudo -n systemctl poweroff")) << false;
        QTest::newRow("reboot, shell characters")
            << QStringLiteral("DornquillSshPower.Reboot") << QStringLiteral("RebootCommand")
            << QStringLiteral("echo \"$HOME\" 'a  b'; touch %1")
            << sent(QStringLiteral("echo \"$HOME\" 'a  b'; touch %1")) << false;
        // A host's own subsection comes before the section's values.
        QTest::newRow("shut down, the host's own command")
            << QStringLiteral("DornquillSshPower.Shutdown")
            << QStringLiteral("Hosts/linuxbox/PowerOffCommand") << QStringLiteral("sudo -n shutdown -h now")
            << sent(QStringLiteral("sudo -n shutdown -h now")) << false;
        QTest::newRow("suspend, host goes away")
            << QStringLiteral("DornquillSshPower.Suspend") << QStringLiteral("SuspendCommand")
            << QStringLiteral("drop") << sent(QStringLiteral("drop")) << true;
    }
    void commandArrivesWithItsArguments()
    {
        QFETCH(QString, command);
        QFETCH(QString, setting);
        QFETCH(QString, value);
        QFETCH(QString, recorded);
        QFETCH(bool, dropped);
        ZUVO_REQUIRE_LAN();
        Server s;
        QVERIFY2(s.start(), qPrintable(s.error));
        trustByHand(s);
        const QString marker = m_config.filePath(QStringLiteral("marker"));
        if (!setting.isEmpty())
            writeSshSettings(settingsFile(),
                             {{setting, QString(value).replace(QStringLiteral("%1"), marker)}});

        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_SSHPOWER_PLUGIN)));
        QVERIFY(f.host.startPluginFramework());
        QCOMPARE(f.host.runTextCommand(command, HostName), QStringLiteral("ok"));
        QCOMPARE(s.ssh.recorded(), QStringList{QString(recorded).replace(QStringLiteral("%1"), marker)});
        // The command went to the remote shell as text: nothing of it ran here.
        QVERIFY(!QFile::exists(marker));
        QCOMPARE(f.loggedContaining(QStringLiteral("took the command and closed the connection")), dropped);
        QVERIFY(f.loggedContaining(
            QStringLiteral("SSH power plug-in: linuxbox (linuxbox) took the command to ")));
        f.host.stopPluginFramework();
    }

    // Refused logins and failing commands: never "ok", always with ssh's own words, and nothing arrives.
    void failuresCarrySshsMessage_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("arrives");
        QTest::newRow("unknown host key")
            << QStringLiteral("unknown") << QStringLiteral("Host key verification failed.") << false;
        QTest::newRow("changed host key")
            << QStringLiteral("changed") << QStringLiteral("The host key has CHANGED since it was trusted")
            << false;
        QTest::newRow("wrong key") << QStringLiteral("wrong key")
                                   << QStringLiteral("Permission denied (publickey).") << false;
        // The host's words reach the log without their control characters.
        QTest::newRow("command fails")
            << QStringLiteral("refuse")
            << QStringLiteral("ssh failed (exit code 1): sudo: a password is required?[2J") << true;
        // Logged in, but the command never ends: the plug-in's own limit (twice 2 s plus 5 s).
        QTest::newRow("command hangs")
            << QStringLiteral("hang") << QStringLiteral("ssh did not finish within 9 seconds") << true;
    }
    void failuresCarrySshsMessage()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        QFETCH(bool, arrives);
        ZUVO_REQUIRE_LAN();
        Server s;
        QVERIFY2(s.start(), qPrintable(s.error));
        trustByHand(s);
        if (situation == QLatin1String("unknown"))
            QVERIFY(QFile::remove(knownHostsFile()));
        // Another key under this host's name.
        if (situation == QLatin1String("changed"))
            QVERIFY(writeFile(knownHostsFile(), (otherHostKeyLine(s) + QLatin1Char('\n')).toUtf8()));
        if (situation == QLatin1String("wrong key"))
            writeSshSettings(settingsFile(), {{QStringLiteral("KeyFile"), s.ssh.otherKey()}});
        if (situation == QLatin1String("refuse") || situation == QLatin1String("hang"))
            writeSshSettings(settingsFile(), {{QStringLiteral("PowerOffCommand"), situation},
                                              {QStringLiteral("TimeOut"), QStringLiteral("2")}});

        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_SSHPOWER_PLUGIN)));
        QVERIFY(f.host.startPluginFramework());
        // The answer is the reason, in ssh's words, for the window, the command line and the web API.
        const QString answer = f.host.runTextCommand(QStringLiteral("DornquillSshPower.Shutdown"), HostName);
        QVERIFY2(answer.contains(message), qPrintable(answer));
        const QString prefix = QStringLiteral("SSH power plug-in: linuxbox is not shut down: ");
        QVERIFY2(f.loggedContaining(prefix) && f.loggedContaining(message),
                 qPrintable(f.test.lines.join(QLatin1Char('\n'))));
        if (message.startsWith(QLatin1String("Host key")))
            QVERIFY(f.loggedContaining(QStringLiteral("trust it with \"Trust this host\"")));
        // A changed key names both: the one trusted before and the one the host offers now.
        if (situation == QLatin1String("changed")) {
            QVERIFY2(answer.contains(s.ssh.hostKeyFingerprint()), qPrintable(answer));
            QVERIFY2(answer.contains(knownHostsFingerprint(knownHostsFile(), 1)), qPrintable(answer));
            QVERIFY(!knownHostsFingerprint(knownHostsFile(), 1).isEmpty());
            QVERIFY(knownHostsFingerprint(knownHostsFile(), 1) != s.ssh.hostKeyFingerprint());
        }
        QCOMPARE(s.ssh.recorded().size(), arrives ? 1 : 0);
        f.host.stopPluginFramework();
    }

    // A host that takes the connection but never speaks SSH, or stops after its greeting: ssh's connect
    // limit ends the run with a failure, never a hang.
    void silentHostsTimeOut_data()
    {
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<QString>("message");
        QTest::newRow("no greeting") << QString() << QStringLiteral("timed out during banner exchange");
        QTest::newRow("greeting, then silence")
            << QStringLiteral("SSH-2.0-Silent")
            << QStringLiteral("Connection to 192.0.2.12 port 22 timed out");
    }
    void silentHostsTimeOut()
    {
        QFETCH(QString, greeting);
        QFETCH(QString, message);
        ZUVO_REQUIRE_LAN();
        VirtualLan lan;
        QVERIFY2(lan.isReady(), qPrintable(lan.error()));
        LanHost* host = lan.addHost(QStringLiteral("192.0.2.12"));
        QVERIFY2(host, qPrintable(lan.error()));
        QVERIFY(LanSandbox::setHostsEntries({{HostName, host->address}}));
        // Each connection gets a program that says at most the greeting and then holds the line for longer
        // than the limits.
        const QString talker = m_config.filePath(QStringLiteral("talker.sh"));
        QVERIFY(writeFile(
            talker, "#!/bin/sh\n" +
                        (greeting.isEmpty() ? QByteArray() : "printf '" + greeting.toLatin1() + "\\r\\n'\n") +
                        "exec sleep 20\n"));
        QVERIFY(QFile::setPermissions(talker, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QVERIFY(lan.startInHost(*host, QStringLiteral("socat"),
                                {QStringLiteral("TCP-LISTEN:22,bind=%1,reuseaddr,fork").arg(host->address),
                                 QStringLiteral("EXEC:") + talker}));
        QVERIFY(waitForPort(host->address));
        writeSshSettings(settingsFile(), {{QStringLiteral("TimeOut"), QStringLiteral("2")}});

        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_SSHPOWER_PLUGIN)));
        QVERIFY(f.host.startPluginFramework());
        QVERIFY(f.host.runTextCommand(QStringLiteral("DornquillSshPower.Shutdown"), HostName) != u"ok");
        QVERIFY2(f.loggedContaining(message), qPrintable(f.test.lines.join(QLatin1Char('\n'))));
        f.host.stopPluginFramework();
    }

    // Host names and comments from the hosts file never reach a shell here: names that are not host
    // names are refused before anything starts, and a comment is never part of the command.
    void shellCharactersNeverReachALocalShell()
    {
        ZUVO_REQUIRE_LAN();
        Server s;
        QVERIFY2(s.start(), qPrintable(s.error));
        trustByHand(s);
        const QString marker = m_config.filePath(QStringLiteral("marker"));
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_SSHPOWER_PLUGIN)));
        QVERIFY(f.host.startPluginFramework());
        const QStringList names{
            QStringLiteral("-oProxyCommand=touch ") + marker, QStringLiteral("linuxbox;touch ") + marker,
            QStringLiteral("$(touch %1)").arg(marker), QStringLiteral("`touch %1`").arg(marker), HostName};
        HostInventory inventory;
        inventory.hostTable.resize(names.size() + 1);
        for (int i = 0; i < names.size(); ++i) {
            HostRecord record;
            record.hostName = names.at(i);
            record.comment = QStringLiteral("$(touch %1); touch %1 `touch %1`").arg(marker);
            record.state = StateOnline;
            inventory.hostTable.store(i, record);
        }
        inventory.hostCount = qint32(names.size());
        AppSettings settings;
        settings.shutdownPlugin = QStringLiteral("DornquillSshPower.cSshPower");
        ShutdownDispatch dispatch(f.test.services, inventory, settings, f.host);
        for (int i = 0; i < names.size() - 1; ++i) {
            QVERIFY(!dispatch.shutdownHost(i, true));
            QCOMPARE(inventory.hostTable.at(i).state, StateOnline);
            QVERIFY(f.loggedContaining(
                QStringLiteral("the host name '%1' cannot be an SSH host name").arg(names.at(i))));
        }
        QVERIFY(dispatch.shutdownHost(qint32(names.size() - 1), true));
        QCOMPARE(inventory.hostTable.at(names.size() - 1).state, StateShuttingDown);
        QCOMPARE(s.ssh.recorded(), QStringList{sent(QStringLiteral("sudo -n systemctl poweroff"))});
        QVERIFY(!QFile::exists(marker));
        f.host.stopPluginFramework();
    }

    // The host menu's Reboot and Suspend go through the dispatch to the plug-in's own commands, and only
    // while the SSH plug-in is the chosen one.
    void rebootAndSuspendThroughTheDispatch()
    {
        ZUVO_REQUIRE_LAN();
        Server s;
        QVERIFY2(s.start(), qPrintable(s.error));
        trustByHand(s);
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_SSHPOWER_PLUGIN)));
        QVERIFY(f.host.startPluginFramework());
        HostInventory inventory;
        inventory.hostTable.resize(2);
        HostRecord record;
        record.hostName = HostName;
        record.state = StateOnline;
        inventory.hostTable.store(0, record);
        inventory.hostCount = 1;
        AppSettings settings;
        settings.shutdownPlugin = QStringLiteral("DornquillWinShutdown.cWinShutdown");
        ShutdownDispatch dispatch(f.test.services, inventory, settings, f.host);
        QVERIFY(!dispatch.offersRebootAndSuspend());
        QVERIFY(!dispatch.powerHost(0, ShutdownDispatch::PowerAction::Reboot, true));
        QVERIFY(s.ssh.recorded().isEmpty());

        settings.shutdownPlugin = QStringLiteral("DornquillSshPower.cSshPower");
        QVERIFY(dispatch.offersRebootAndSuspend());
        QVERIFY(dispatch.powerHost(0, ShutdownDispatch::PowerAction::Reboot, true));
        QCOMPARE(inventory.hostTable.at(0).state, StateShuttingDown);
        inventory.hostTable[0].state = StateOnline;
        // The window's way: started, answered later from the event loop.
        dispatch.powerSelectedHosts({0}, ShutdownDispatch::PowerAction::Suspend, false);
        QCOMPARE(inventory.hostTable.at(0).state, StateOnline);
        QTRY_COMPARE_WITH_TIMEOUT(inventory.hostTable.at(0).state, StateShuttingDown, 30000);
        QCOMPARE(s.ssh.recorded(), (QStringList{sent(QStringLiteral("sudo -n systemctl reboot")),
                                                sent(QStringLiteral("sudo -n systemctl suspend"))}));

        // A refused command keeps the host's state and says so in the window's words.
        writeSshSettings(settingsFile(), {{QStringLiteral("RebootCommand"), QStringLiteral("refuse")}});
        inventory.hostTable[0].state = StateOnline;
        QVERIFY(!dispatch.powerHost(0, ShutdownDispatch::PowerAction::Reboot, false));
        QCOMPARE(inventory.hostTable.at(0).state, StateOnline);
        QCOMPARE(f.test.prompts.messages.size(), 1);
        QCOMPARE(f.test.prompts.messages.at(0).text,
                 QStringLiteral("The host 'linuxbox' could not be rebooted.\n\nssh failed (exit code 1): "
                                "sudo: a password is required?[2J"));
        f.host.stopPluginFramework();
    }

    // The options dialog's trust step against the real server: the fingerprint is shown, nothing is
    // written until the user confirms, and afterwards the host takes commands.
    void trustThisHostInTheDialog()
    {
        ZUVO_REQUIRE_LAN();
        Server s;
        QVERIFY2(s.start(), qPrintable(s.error));
        writeSshSettings(settingsFile(), {{QStringLiteral("User"), SshServer::User},
                                          {QStringLiteral("KeyFile"), s.ssh.clientKey()}});
        // A stale key under the host's name, which trusting replaces.
        QVERIFY(writeFile(knownHostsFile(),
                          (otherHostKeyLine(s) + QStringLiteral("\nkeep ") +
                           s.ssh.knownHostsLine(QString()).section(QLatin1Char(' '), 1) + QLatin1Char('\n'))
                              .toUtf8()));
        const QByteArray before = readFile(knownHostsFile());

        SshPowerOptionsDialog dialog;
        QStringList questions;
        bool answer = false;
        dialog.setConfirmation([&](const QString& question, const std::function<void(bool)>& answerIt) {
            questions.append(question);
            answerIt(answer);
        });
        auto* host = dialog.findChild<QLineEdit*>(QStringLiteral("trustHost"));
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("trustButton"));
        auto* state = dialog.findChild<QLabel*>(QStringLiteral("trustState"));
        QVERIFY(host && button && state);

        host->setText(QStringLiteral("-oProxyCommand=x"));
        button->click();
        QVERIFY(questions.isEmpty());
        QCOMPARE(state->text(),
                 QStringLiteral("Nothing was trusted: the host name '-oProxyCommand=x' cannot be "
                                "an SSH host name"));

        // ssh-keyscan names the host in lower case; the keys are taken all the same.
        host->setText(QStringLiteral("LinuxBox"));
        button->click();
        // The keys are fetched while the window goes on.
        QVERIFY(!button->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 1, 30000);
        QVERIFY2(
            questions.at(0).contains(QStringLiteral("ED25519") + QChar(0x00A0) + s.ssh.hostKeyFingerprint()),
            qPrintable(questions.at(0)));
        QVERIFY(questions.at(0).contains(knownHostsFile()));
        QCOMPARE(readFile(knownHostsFile()), before);
        QVERIFY(state->text().contains(QStringLiteral("were not confirmed")));

        answer = true;
        button->click();
        QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 2, 30000);
        QVERIFY2(state->text().startsWith(QStringLiteral("linuxbox is trusted with these keys")),
                 qPrintable(state->text()));
        const QStringList lines =
            QString::fromUtf8(readFile(knownHostsFile())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!lines.contains(otherHostKeyLine(s)));
        QVERIFY(lines.contains(s.ssh.knownHostsLine(HostName)));
        QVERIFY(lines.first().startsWith(QStringLiteral("keep ")));
        QCOMPARE(QFile::permissions(knownHostsFile()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        QVERIFY(!QFile::exists(knownHostsFile() + QStringLiteral(".old")));

        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_SSHPOWER_PLUGIN)));
        QVERIFY(f.host.startPluginFramework());
        QCOMPARE(f.host.runTextCommand(QStringLiteral("DornquillSshPower.Shutdown"), HostName),
                 QStringLiteral("ok"));
        f.host.stopPluginFramework();
    }

    // OK stores what was typed; a user name that could be an option is refused and nothing is stored.
    void dialogStoresItsOptions()
    {
        SshPowerOptionsDialog dialog;
        dialog.findChild<QLineEdit*>(QStringLiteral("user"))->setText(QStringLiteral("-oProxyCommand=x"));
        dialog.findChild<QLineEdit*>(QStringLiteral("port"))->setText(QStringLiteral("2222"));
        dialog.findChild<QLineEdit*>(QStringLiteral("powerOffCommand"))
            ->setText(QStringLiteral("sudo -n shutdown -h now"));
        dialog.findChild<QLineEdit*>(QStringLiteral("rebootCommand"))->clear();
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            // The warning about the user name.
            QApplication::activeModalWidget()->close();
        });
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QVERIFY(!QFile::exists(settingsFile()));

        dialog.findChild<QLineEdit*>(QStringLiteral("user"))->setText(QStringLiteral("admin"));
        // The macOS preset fills the three commands; a command typed with a trailing blank stays so.
        auto* preset = dialog.findChild<QComboBox*>(QStringLiteral("preset"));
        QCOMPARE(preset->currentText(), QStringLiteral("Linux (systemd)"));
        preset->setCurrentIndex(1);
        emit preset->activated(1);
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("suspendCommand"))->text(),
                 QStringLiteral("pmset sleepnow"));
        dialog.findChild<QLineEdit*>(QStringLiteral("powerOffCommand"))
            ->setText(QStringLiteral("sudo -n shutdown -h now "));
        dialog.findChild<QLineEdit*>(QStringLiteral("rebootCommand"))->clear();
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const SshPowerOptions stored = SshPowerOptions::load();
        QCOMPARE(stored.user, QStringLiteral("admin"));
        QCOMPARE(stored.port, QStringLiteral("2222"));
        QCOMPARE(stored.powerOffCommand, QStringLiteral("sudo -n shutdown -h now "));
        QCOMPARE(stored.rebootCommand, QStringLiteral("sudo -n systemctl reboot"));
        QCOMPARE(stored.suspendCommand, QStringLiteral("pmset sleepnow"));
    }

    // The built program without a display, as from cron: exit code 0 only when the host took the command.
    void headlessShutdown_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("accepted") << QStringLiteral("sudo -n systemctl poweroff") << 0;
        QTest::newRow("refused by sudo") << QStringLiteral("refuse") << 1;
    }
    void headlessShutdown()
    {
        QFETCH(QString, command);
        QFETCH(int, exitCode);
        ZUVO_REQUIRE_LAN();
        Server s;
        QVERIFY2(s.start(), qPrintable(s.error));
        ZuvoHome home;
        home.setSettings({{QStringLiteral("ShutdownPln"), QStringLiteral("DornquillSshPower.cSshPower")}});
        const QString knownHosts = home.path(QStringLiteral("known_hosts"));
        QVERIFY(writeFile(knownHosts,
                          (s.ssh.knownHostsLine(hostKeyAlias(HostName, QStringLiteral("00:11:22:33:44:66"))) +
                           QLatin1Char('\n'))
                              .toUtf8()));
        writeSshSettings(home.settingsFile(), {{QStringLiteral("User"), SshServer::User},
                                               {QStringLiteral("KeyFile"), s.ssh.clientKey()},
                                               {QStringLiteral("KnownHostsFile"), knownHosts},
                                               {QStringLiteral("PowerOffCommand"), command}});
        const QString hosts =
            home.writeHostsFile(QStringLiteral("hosts.xml"),
                                {{HostName, QStringLiteral("00:11:22:33:44:66"), {}, s.host->address}});
        QString printed;
        QCOMPARE(home.run({QStringLiteral("/LogFile"), home.logFile(), QStringLiteral("/Shutdown"), HostName,
                           QStringLiteral("/ShutdownFile"), hosts, QStringLiteral("/Close")},
                          {}, &printed),
                 exitCode);
        // The reason reaches the terminal in ssh's (and sudo's) own words.
        QCOMPARE(printed.contains(QStringLiteral("sudo: a password is required")), exitCode != 0);
        QCOMPARE(s.ssh.recorded(), QStringList{sent(command)});
        QCOMPARE(home.logHas(QStringLiteral("The host 'linuxbox' could not be shutdown.")), exitCode != 0);
    }

    // `zuvo --serve`: the web API's reboot and suspend run the plug-in's own commands on the host.
    void webApiRebootAndSuspend()
    {
        ZUVO_REQUIRE_LAN();
        Server s;
        QVERIFY2(s.start(), qPrintable(s.error));
        ZuvoHome home;
        home.setSettings({{QStringLiteral("ShutdownPln"), QStringLiteral("DornquillSshPower.cSshPower")}});
        const QString knownHosts = home.path(QStringLiteral("known_hosts"));
        QVERIFY(writeFile(knownHosts,
                          (s.ssh.knownHostsLine(hostKeyAlias(HostName, QStringLiteral("00:11:22:33:44:66"))) +
                           QLatin1Char('\n'))
                              .toUtf8()));
        writeSshSettings(home.settingsFile(),
                         {{QStringLiteral("User"), SshServer::User},
                          {QStringLiteral("KeyFile"), s.ssh.clientKey()},
                          {QStringLiteral("KnownHostsFile"), knownHosts},
                          {QStringLiteral("RebootCommand"), QStringLiteral("reboot now")},
                          {QStringLiteral("SuspendCommand"), QStringLiteral("sleep now")}});
        const QString hosts =
            home.writeHostsFile(QStringLiteral("hosts.xml"),
                                {{HostName, QStringLiteral("00:11:22:33:44:66"), {}, s.host->address}});
        QString token;
        QCOMPARE(home.run({QStringLiteral("--add-token"), QStringLiteral("phone")}, {}, &token), 0);
        token = token.section(QLatin1Char('\n'), 0, 0).trimmed();

        QProcess serve;
        const quint16 port = startServe(home, hosts, serve);
        QVERIFY(port != 0);

        for (const QByteArray& action : {QByteArray("reboot"), QByteArray("suspend")}) {
            const HttpAnswer answer = HttpExchange(port).exchange(
                HttpExchange::requestBytes("POST", "/api/v1/hosts/LinuxBox/" + action, token.toLatin1()));
            QVERIFY2(answer.status == 202, answer.body.constData());
            QCOMPARE(
                QJsonDocument::fromJson(answer.body).object().value(QString::fromLatin1(action)).toArray(),
                QJsonArray{HostName});
        }
        QCOMPARE(s.ssh.recorded(),
                 (QStringList{sent(QStringLiteral("reboot now")), sent(QStringLiteral("sleep now"))}));
        // A refusal: 502 with the host's words in the JSON error.
        writeSshSettings(home.settingsFile(), {{QStringLiteral("SuspendCommand"), QStringLiteral("refuse")}});
        const HttpAnswer refused = HttpExchange(port).exchange(
            HttpExchange::requestBytes("POST", "/api/v1/hosts/linuxbox/suspend", token.toLatin1()));
        QCOMPARE(refused.status, 502);
        QCOMPARE(QJsonDocument::fromJson(refused.body).object().value(QStringLiteral("error")).toString(),
                 QStringLiteral("the suspend of linuxbox failed: ssh failed (exit code 1): sudo: a password "
                                "is required?[2J"));
        // The restart cycle: answered once the host took the shutdown, its first step in the log.
        const HttpAnswer restart = HttpExchange(port).exchange(
            HttpExchange::requestBytes("POST", "/api/v1/hosts/linuxbox/restart", token.toLatin1()));
        QVERIFY2(restart.status == 202, restart.body.constData());
        QCOMPARE(QJsonDocument::fromJson(restart.body).object().value(u"restart").toArray(),
                 QJsonArray{HostName});
        QCOMPARE(s.ssh.recorded().constLast(), sent(QStringLiteral("sudo -n systemctl poweroff")));
        QVERIFY(home.logHas(QStringLiteral("Restart of linuxbox: shutting down.")));
        ::kill(pid_t(serve.processId()), SIGTERM);
        QVERIFY(serve.waitForFinished(20000));
        QVERIFY(home.logHas(QStringLiteral("Web access: reboot linuxbox (token phone)")));
    }

    // Hosts go by their address and their keys by their record: a name that does not resolve (or holds
    // a blank) is shut down at its address, a host's own Address replaces it, and a key trusted for one
    // host's MAC address does not vouch for another machine that now has the address.
    void connectsToTheAddressTrustsTheRecord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ipAddress");
        QTest::addColumn<QString>("ownAddress");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<bool>("succeeds");
        const QString trustedMac = QStringLiteral("00:1A:2B:3C:4D:5E");
        QTest::newRow("label with a blank") << QStringLiteral("boss laptop") << QStringLiteral("192.0.2.11")
                                            << QString() << trustedMac << true;
        QTest::newRow("label that does not resolve")
            << QStringLiteral("srv") << QStringLiteral("192.0.2.11") << QString() << trustedMac << true;
        QTest::newRow("own address over the probed one, section in capitals")
            << QStringLiteral("Reception PC") << QStringLiteral("192.0.2.99") << QStringLiteral("192.0.2.11")
            << trustedMac << true;
        QTest::newRow("another machine at the address")
            << QStringLiteral("srv") << QStringLiteral("192.0.2.11") << QString()
            << QStringLiteral("00:1A:2B:3C:4D:5F") << false;
    }
    void connectsToTheAddressTrustsTheRecord()
    {
        QFETCH(QString, name);
        QFETCH(QString, ipAddress);
        QFETCH(QString, ownAddress);
        QFETCH(QString, mac);
        QFETCH(bool, succeeds);
        ZUVO_REQUIRE_LAN();
        Server s;
        QVERIFY2(s.start(), qPrintable(s.error));
        trustByHand(s);
        // Trusted for the record with this MAC address only, and never under a name or an address.
        QVERIFY(
            writeFile(knownHostsFile(),
                      (s.ssh.knownHostsLine(hostKeyAlias(QString(), QStringLiteral("00:1a:2b:3c:4d:5e"))) +
                       QLatin1Char('\n'))
                          .toUtf8()));
        if (!ownAddress.isEmpty())
            writeSshSettings(settingsFile(), {{QStringLiteral("Hosts/RECEPTION PC/Address"), ownAddress}});
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_SSHPOWER_PLUGIN)));
        QVERIFY(f.host.startPluginFramework());
        HostInventory inventory;
        inventory.hostTable.resize(2);
        HostRecord record;
        record.hostName = name;
        record.ipAddress = ipAddress;
        record.macAddress = mac;
        record.state = StateOnline;
        inventory.hostTable.store(0, record);
        inventory.hostCount = 1;
        AppSettings settings;
        settings.shutdownPlugin = QStringLiteral("DornquillSshPower.cSshPower");
        ShutdownDispatch dispatch(f.test.services, inventory, settings, f.host);
        std::optional<std::pair<bool, QString>> result;
        dispatch.startShutdown(0, true, [&result](bool ok, const QString& reason) { result = {ok, reason}; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
        QVERIFY2(result->first == succeeds, qPrintable(result->second));
        QCOMPARE(inventory.hostTable.at(0).state, succeeds ? StateShuttingDown : StateOnline);
        QCOMPARE(s.ssh.recorded(),
                 succeeds ? QStringList{sent(QStringLiteral("sudo -n systemctl poweroff"))} : QStringList());
        if (!succeeds)
            QVERIFY2(result->second.contains(QStringLiteral("Host key verification failed.")),
                     qPrintable(result->second));
        f.host.stopPluginFramework();
    }

    // What the dialog stores and what a user types into the file read back exactly, however the INI
    // syntax would read the characters.
    void valuesReadBackExactly_data()
    {
        QTest::addColumn<QString>("command");
        // As typed into the file: a backslash doubled, as the file writes it.
        QTest::addColumn<QByteArray>("typed");
        for (const QString& command :
             {QStringLiteral("sync; sudo -n systemctl poweroff"), QStringLiteral("echo a, b,c"),
              QStringLiteral("echo \"quoted\" 'single'"), QStringLiteral("poweroff # now"),
              QStringLiteral("x=1 y==2 poweroff"), QStringLiteral("echo Grüße ☃ >/dev/null; poweroff")})
            QTest::newRow(qPrintable(command)) << command << command.toUtf8();
        QTest::newRow("backslashes") << QStringLiteral("printf 'a\\tb\\\\n'")
                                     << QByteArray("printf 'a\\\\tb\\\\\\\\n'");
    }
    void valuesReadBackExactly()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, typed);
        SshPowerOptions stored;
        stored.powerOffCommand = command;
        stored.suspendCommand = command;
        stored.save();
        SshPowerOptions own = stored;
        own.rebootCommand = command;
        own.address = QStringLiteral("srv");
        own.saveForHost(QStringLiteral("Boss Laptop"), stored);
        const SshPowerOptions host = SshPowerOptions::load(QStringLiteral("boss laptop"));
        QCOMPARE(host.powerOffCommand, command);
        QCOMPARE(host.rebootCommand, command);
        QCOMPARE(host.address, QStringLiteral("srv"));
        QCOMPARE(SshPowerOptions::load().rebootCommand, SshPowerOptions().rebootCommand);
        QCOMPARE(SshPowerOptions::load().address, QString());

        // Typed by hand as the README shows, with a host's section in capitals.
        QVERIFY(writeFile(settingsFile(), "[SshPowerSettings]\nSuspendCommand=" + typed +
                                              "\nHosts\\Mac-Mini\\PowerOffCommand=" + typed + "\n"));
        QCOMPARE(SshPowerOptions::load().suspendCommand, command);
        QCOMPARE(SshPowerOptions::load(QStringLiteral("mac-mini")).powerOffCommand, command);
    }

    // A session the host ends before the command starts (a ForceCommand, a broken chroot) exits 0, and
    // is still no shutdown.
    void sessionEndedBeforeTheCommandFails()
    {
        ZUVO_REQUIRE_LAN();
        Server s;
        QVERIFY2(s.start(QStringLiteral("ForceCommand /bin/true")), qPrintable(s.error));
        trustByHand(s);
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_SSHPOWER_PLUGIN)));
        QVERIFY(f.host.startPluginFramework());
        const QString answer = f.host.runTextCommand(QStringLiteral("DornquillSshPower.Shutdown"), HostName);
        QCOMPARE(answer, QStringLiteral("the host ended the session before the command started"));
        // The host ran its own command, not the shutdown.
        QCOMPARE(s.ssh.recorded(), QStringList{QStringLiteral("[-c][/bin/true]")});
        f.host.stopPluginFramework();
    }

    // A started shutdown leaves the event loop running while ssh waits on a tarpit, says how far it
    // is, and answers from the event loop.
    void startedShutdownKeepsTheEventLoopRunning()
    {
        ZUVO_REQUIRE_LAN();
        VirtualLan lan;
        QVERIFY2(lan.isReady(), qPrintable(lan.error()));
        LanHost* host = lan.addHost(QStringLiteral("192.0.2.12"));
        QVERIFY2(host, qPrintable(lan.error()));
        QVERIFY(lan.startInHost(*host, QStringLiteral("socat"),
                                {QStringLiteral("TCP-LISTEN:22,bind=%1,reuseaddr,fork").arg(host->address),
                                 QStringLiteral("EXEC:sleep 20")}));
        QVERIFY(waitForPort(host->address));
        writeSshSettings(settingsFile(), {{QStringLiteral("TimeOut"), QStringLiteral("2")}});
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_SSHPOWER_PLUGIN)));
        QVERIFY(f.host.startPluginFramework());
        HostInventory inventory;
        inventory.hostTable.resize(2);
        HostRecord record;
        record.hostName = QStringLiteral("tarpit");
        record.ipAddress = host->address;
        record.macAddress = QStringLiteral("00:1A:2B:3C:4D:60");
        record.state = StateOnline;
        inventory.hostTable.store(0, record);
        inventory.hostCount = 1;
        AppSettings settings;
        settings.shutdownPlugin = QStringLiteral("DornquillSshPower.cSshPower");
        ShutdownDispatch dispatch(f.test.services, inventory, settings, f.host);
        QStringList progress;
        dispatch.setProgressHook([&progress](const QString& name, const QString& text, bool finished) {
            progress.append(name + QStringLiteral(": ") + text +
                            (finished ? QStringLiteral(" (end)") : QString()));
        });
        std::optional<QString> reason;
        dispatch.startShutdown(0, true, [&reason](bool, const QString& why) { reason = why; });
        QVERIFY(!reason);
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
        tick.start(100);
        QTRY_VERIFY_WITH_TIMEOUT(reason.has_value(), 30000);
        // ssh waited at least its two-second connect limit, and the loop ran all the while.
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        // ssh's two lines stay two sentences.
        QVERIFY2(
            reason->contains(QStringLiteral("timed out during banner exchange; Connection to 192.0.2.12 port "
                                            "22 timed out")),
            qPrintable(*reason));
        QCOMPARE(progress.value(0), QStringLiteral("tarpit: Shutting down…"));
        QCOMPARE(progress.value(1), QStringLiteral("tarpit: Shutting down: connecting to 192.0.2.12"));
        QVERIFY(progress.value(2).endsWith(QStringLiteral(" (end)")));
        f.host.stopPluginFramework();
    }

    // A "~/" path is one file for the plug-in and for ssh: trusted there, used from there.
    void homeRelativeKnownHostsFile()
    {
        ZUVO_REQUIRE_LAN();
        Server s;
        QVERIFY2(s.start(), qPrintable(s.error));
        trustByHand(s);
        QVERIFY(QFile::remove(knownHostsFile()));
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_config.path()));
        const auto restore = qScopeGuard([&home] { qputenv("HOME", home); });
        writeSshSettings(settingsFile(),
                         {{QStringLiteral("KnownHostsFile"), QStringLiteral("~/trusted hosts")}});
        SshPowerOptionsDialog dialog;
        dialog.setConfirmation([](const QString&, const std::function<void(bool)>& answer) { answer(true); });
        dialog.findChild<QLineEdit*>(QStringLiteral("trustHost"))->setText(HostName);
        dialog.findChild<QPushButton*>(QStringLiteral("trustButton"))->click();
        auto* state = dialog.findChild<QLabel*>(QStringLiteral("trustState"));
        QTRY_VERIFY_WITH_TIMEOUT(state->text().contains(QStringLiteral("is trusted")), 30000);
        QVERIFY(QFile::exists(m_config.filePath(QStringLiteral("trusted hosts"))));
        PluginsFixture f;
        QVERIFY(f.add(QStringLiteral(ZUVO_SSHPOWER_PLUGIN)));
        QVERIFY(f.host.startPluginFramework());
        QCOMPARE(f.host.runTextCommand(QStringLiteral("DornquillSshPower.Shutdown"), HostName),
                 QStringLiteral("ok"));
        f.host.stopPluginFramework();
    }

    // A host's own settings window: what is typed differs from the options is the host's own and reads
    // back exactly; a box left empty follows the options; the macOS preset fills the commands.
    void hostSettingsWindowStoresTheHostsOwn()
    {
        writeSshSettings(settingsFile(), {{QStringLiteral("User"), QStringLiteral("admin")}});
        const QVariantMap details{{QStringLiteral("address"), QStringLiteral("192.0.2.11")},
                                  {QStringLiteral("mac"), QStringLiteral("00:1A:2B:3C:4D:5E")}};
        {
            SshHostDialog dialog(QStringLiteral("Boss Laptop"), details);
            auto* user = dialog.findChild<QLineEdit*>(QStringLiteral("user"));
            QCOMPARE(user->text(), QString());
            QCOMPARE(user->placeholderText(), QStringLiteral("admin"));
            QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("address"))->placeholderText(),
                     QStringLiteral("192.0.2.11"));
            user->setText(QStringLiteral("boss"));
            dialog.findChild<QLineEdit*>(QStringLiteral("address"))->setText(QStringLiteral("srv.example"));
            auto* preset = dialog.findChild<QComboBox*>(QStringLiteral("preset"));
            preset->setCurrentIndex(1);
            emit preset->activated(1);
            dialog.findChild<QLineEdit*>(QStringLiteral("rebootCommand"))
                ->setText(QStringLiteral("sync; sudo -n shutdown -r now, \"now\""));
            QCOMPARE(dialog.target().address, QStringLiteral("srv.example"));
            QCOMPARE(dialog.target().keyAlias, QStringLiteral("quorvel-001a2b3c4d5e"));
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        const SshPowerOptions host = SshPowerOptions::load(QStringLiteral("boss laptop"));
        QCOMPARE(host.user, QStringLiteral("boss"));
        QCOMPARE(host.address, QStringLiteral("srv.example"));
        QCOMPARE(host.powerOffCommand, QStringLiteral("sudo -n shutdown -h now"));
        QCOMPARE(host.rebootCommand, QStringLiteral("sync; sudo -n shutdown -r now, \"now\""));
        QCOMPARE(host.suspendCommand, QStringLiteral("pmset sleepnow"));
        QCOMPARE(SshPowerOptions::load(QStringLiteral("nas")).user, QStringLiteral("admin"));
        QCOMPARE(SshPowerOptions::load(QStringLiteral("nas")).powerOffCommand,
                 SshPowerOptions().powerOffCommand);

        // Opened again: the host's own values in the boxes; emptied, the host follows the options.
        SshHostDialog again(QStringLiteral("BOSS LAPTOP"), details);
        auto* user = again.findChild<QLineEdit*>(QStringLiteral("user"));
        QCOMPARE(user->text(), QStringLiteral("boss"));
        QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("preset"))->currentText(),
                 QStringLiteral("Custom"));
        user->clear();
        again.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(SshPowerOptions::load(QStringLiteral("boss laptop")).user, QStringLiteral("admin"));
        QVERIFY(!readFile(settingsFile()).contains("boss\n"));
    }

    // The Test button against the real server: each step in words, up to the first that fails; sudo is
    // asked about the commands, nothing is shut down.
    void testButtonReportsEachStep_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("steps");
        const QString connected = QStringLiteral("✔ Connect to 192.0.2.11: an SSH server answers.");
        const QString trusted = QStringLiteral("✔ Host key (quorvel-001a2b3c4d5e): trusted.");
        const QString loggedIn = QStringLiteral("✔ Log in as quorveltest: done, with the key.");
        QTest::newRow("all set") << QStringLiteral("ok")
                                 << QStringList{
                                        connected,
                                        trusted,
                                        loggedIn,
                                        QStringLiteral("✔ Run a harmless command: done."),
                                        QStringLiteral("✔ To shut down (sudo -n systemctl poweroff): sudo "
                                                       "allows it without a password."),
                                        QStringLiteral("✔ To reboot (sudo -n systemctl reboot): sudo allows "
                                                       "it without a password."),
                                        QStringLiteral("✘ To suspend (sudo -n systemctl suspend): sudo does "
                                                       "not allow it without a password (see the sudoers "
                                                       "line in the options' About page).")};
        QTest::newRow("macOS suspend without sudo")
            << QStringLiteral("pmset")
            << QStringList{
                   connected,
                   trusted,
                   loggedIn,
                   QStringLiteral("✔ Run a harmless command: done."),
                   QStringLiteral("✔ To shut down (sudo -n systemctl poweroff): sudo allows it without a "
                                  "password."),
                   QStringLiteral("✔ To reboot (sudo -n systemctl reboot): sudo allows it without a "
                                  "password."),
                   QStringLiteral("– To suspend (pmset sleepnow): runs without sudo, not checked.")};
        QTest::newRow("key not trusted")
            << QStringLiteral("unknown")
            << QStringList{connected,
                           QStringLiteral("✘ Host key (quorvel-001a2b3c4d5e): No ED25519 host key is "
                                          "known for quorvel-001a2b3c4d5e and you have requested strict "
                                          "checking. Host key verification failed. The host key is not "
                                          "known: check it and trust it with \"Trust this host\" in the "
                                          "SSH power plug-in's options.")};
        QTest::newRow("login refused")
            << QStringLiteral("wrong key")
            << QStringList{connected, trusted,
                           QStringLiteral("✘ Log in as quorveltest: ssh failed (exit code 255): "
                                          "quorveltest@192.0.2.11: Permission denied (publickey).")};
        QTest::newRow("nobody listens")
            << QStringLiteral("wrong port")
            << QStringList{
                   QStringLiteral("✘ Connect to 192.0.2.11:2200: ssh failed (exit code 255): ssh: connect "
                                  "to host 192.0.2.11 port 2200: Connection refused")};
        QTest::newRow("session ended first")
            << QStringLiteral("force")
            << QStringList{
                   connected, trusted, loggedIn,
                   QStringLiteral("✘ Run a harmless command: the host ended the session before the command "
                                  "started")};
    }
    void testButtonReportsEachStep()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, steps);
        ZUVO_REQUIRE_LAN();
        Server s;
        QVERIFY2(s.start(situation == u"force" ? QStringLiteral("ForceCommand /bin/true") : QString()),
                 qPrintable(s.error));
        trustByHand(s);
        const QString alias = QStringLiteral("quorvel-001a2b3c4d5e");
        if (situation != u"unknown")
            QVERIFY(writeFile(knownHostsFile(), (s.ssh.knownHostsLine(alias) + QLatin1Char('\n')).toUtf8()));
        else
            QVERIFY(QFile::remove(knownHostsFile()));
        if (situation == u"wrong key")
            writeSshSettings(settingsFile(), {{QStringLiteral("KeyFile"), s.ssh.otherKey()}});
        if (situation == u"wrong port")
            writeSshSettings(settingsFile(), {{QStringLiteral("Port"), QStringLiteral("2200")}});
        if (situation == u"pmset")
            writeSshSettings(settingsFile(),
                             {{QStringLiteral("SuspendCommand"), QStringLiteral("pmset sleepnow")}});
        SshHostDialog dialog(QStringLiteral("srv"),
                             {{QStringLiteral("address"), s.host->address},
                              {QStringLiteral("mac"), QStringLiteral("00:1A:2B:3C:4D:5E")}});
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("testButton"));
        auto* shown = dialog.findChild<QListWidget*>(QStringLiteral("steps"));
        const auto lines = [shown] {
            QStringList texts;
            for (int row = 0; row < shown->count(); ++row)
                texts.append(shown->item(row)->text());
            return texts;
        };
        button->click();
        QVERIFY(!button->isEnabled());
        QCOMPARE(lines(), QStringList{QStringLiteral("Connecting to 192.0.2.11…")});
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 30000);
        QCOMPARE(lines(), steps);
        // A failed step stands out; the others do not.
        for (int row = 0; row < shown->count(); ++row)
            QCOMPARE(shown->item(row)->foreground().color() == QColor(0xb0, 0x00, 0x20),
                     steps.at(row).startsWith(u'✘'));
        // sudo was asked, nothing was run.
        QVERIFY(s.ssh.recorded().size() <= 1);
        for (const QString& line : s.ssh.recorded())
            QVERIFY2(line.contains(QStringLiteral("sudo -n -l")) || line == u"[-c][/bin/true]",
                     qPrintable(line));
    }

    // `zuvo --serve` goes on answering while ssh waits on a tarpit, and the shutdown's answer carries
    // ssh's words.
    void webApiAnswersWhileSshWaits()
    {
        ZUVO_REQUIRE_LAN();
        VirtualLan lan;
        QVERIFY2(lan.isReady(), qPrintable(lan.error()));
        LanHost* host = lan.addHost(QStringLiteral("192.0.2.12"));
        QVERIFY2(host, qPrintable(lan.error()));
        QVERIFY(lan.startInHost(*host, QStringLiteral("socat"),
                                {QStringLiteral("TCP-LISTEN:22,bind=%1,reuseaddr,fork").arg(host->address),
                                 QStringLiteral("EXEC:sleep 30")}));
        QVERIFY(waitForPort(host->address));
        ZuvoHome home;
        home.setSettings({{QStringLiteral("ShutdownPln"), QStringLiteral("DornquillSshPower.cSshPower")}});
        writeSshSettings(home.settingsFile(), {{QStringLiteral("TimeOut"), QStringLiteral("3")}});
        const QString hosts = home.writeHostsFile(
            QStringLiteral("hosts.xml"),
            {{QStringLiteral("tarpit"), QStringLiteral("00:11:22:33:44:67"), {}, host->address}});
        QString token;
        QCOMPARE(home.run({QStringLiteral("--add-token"), QStringLiteral("phone")}, {}, &token), 0);
        token = token.section(QLatin1Char('\n'), 0, 0).trimmed();
        QProcess serve;
        const quint16 port = startServe(home, hosts, serve);
        QVERIFY(port != 0);

        HttpExchange shutdown(port);
        shutdown.socket().write(
            HttpExchange::requestBytes("POST", "/api/v1/hosts/tarpit/shutdown", token.toLatin1()));
        // Once ssh has begun (the log says so), another client is answered while it waits.
        QTRY_VERIFY_WITH_TIMEOUT(home.logHas(QStringLiteral("Web access: shut down tarpit")), 10000);
        const HttpAnswer hostsAnswer =
            HttpExchange(port).exchange(HttpExchange::requestBytes("GET", "/api/v1/hosts", token.toLatin1()));
        QCOMPARE(hostsAnswer.status, 200);
        const HttpAnswer refused = shutdown.readAnswer();
        QCOMPARE(refused.status, 502);
        QVERIFY2(refused.body.contains(
                     "the shutdown of tarpit failed: ssh failed (exit code 255): Connection timed "
                     "out during banner exchange"),
                 refused.body.constData());
        ::kill(pid_t(serve.processId()), SIGTERM);
        QVERIFY(serve.waitForFinished(20000));
    }

    // /Reboot, /Suspend and /Restart of a /Close run: the exit code says whether every step worked,
    // standard error says why not; the restart's steps are logged in order.
    void commandLinePowerActions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("setting"); // "Key=value" in the plug-in's section
        QTest::addColumn<bool>("goesDown");   // the host's link goes down when the command arrives
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("recorded");
        QTest::addColumn<QString>("printed");
        QTest::newRow("reboot") << QStringList{QStringLiteral("/Reboot"), HostName} << QString() << false << 0
                                << QStringList{sent(QStringLiteral("sudo -n systemctl reboot"))} << QString();
        QTest::newRow("suspend refused")
            << QStringList{QStringLiteral("--suspend"), HostName} << QStringLiteral("SuspendCommand=refuse")
            << false << 1 << QStringList{sent(QStringLiteral("refuse"))}
            << QStringLiteral("sudo: a password is required");
        QTest::newRow("reboot without names") << QStringList{QStringLiteral("/Reboot")} << QString() << false
                                              << 1 << QStringList() << QString();
        QTest::newRow("restart") << QStringList{QStringLiteral("/Restart"), HostName, QStringLiteral("/Wait"),
                                                QStringLiteral("20")}
                                 << QString() << true << 0
                                 << QStringList{sent(QStringLiteral("sudo -n systemctl poweroff"))}
                                 << QString();
        QTest::newRow("restart, never offline")
            << QStringList{QStringLiteral("/Restart"), HostName, QStringLiteral("/Wait"), QStringLiteral("3")}
            << QString() << false << 1 << QStringList{sent(QStringLiteral("sudo -n systemctl poweroff"))}
            << QString();
    }
    void commandLinePowerActions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, setting);
        QFETCH(bool, goesDown);
        QFETCH(int, exitCode);
        QFETCH(QStringList, recorded);
        QFETCH(QString, printed);
        ZUVO_REQUIRE_LAN();
        Server s;
        QVERIFY2(s.start(), qPrintable(s.error));
        ZuvoHome home;
        home.setSettings({{QStringLiteral("ShutdownPln"), QStringLiteral("DornquillSshPower.cSshPower")}});
        // The host's own MAC address: the wait after the wake checks who answers.
        const QString mac = s.host->macAddress;
        const QString knownHosts = home.path(QStringLiteral("known_hosts"));
        QVERIFY(writeFile(knownHosts,
                          (s.ssh.knownHostsLine(hostKeyAlias(HostName, mac)) + QLatin1Char('\n')).toUtf8()));
        QList<std::pair<QString, QString>> values{{QStringLiteral("User"), SshServer::User},
                                                  {QStringLiteral("KeyFile"), s.ssh.clientKey()},
                                                  {QStringLiteral("KnownHostsFile"), knownHosts}};
        if (!setting.isEmpty())
            values.append({setting.section(u'=', 0, 0), setting.section(u'=', 1)});
        writeSshSettings(home.settingsFile(), values);
        const QString hosts =
            home.writeHostsFile(QStringLiteral("hosts.xml"), {{HostName, mac, {}, s.host->address}});
        bool down = false;
        QString output;
        const int code = home.run(
            QStringList{QStringLiteral("/LogFile"), home.logFile()} + arguments +
                QStringList{QStringLiteral("/ShutdownFile"), hosts, QStringLiteral("/Close")},
            [&] {
                // The host goes down once it has the command, and boots when woken.
                if (goesDown && !down && !s.ssh.recorded().isEmpty())
                    down = s.lan.setLinkUp(*s.host, false);
                if (down && home.logHas(QStringLiteral("waking it"))) {
                    s.lan.setLinkUp(*s.host, true);
                    down = false;
                }
            },
            &output);
        QVERIFY2(code == exitCode, qPrintable(output + QString::fromUtf8(readFile(home.logFile()))));
        QCOMPARE(s.ssh.recorded(), recorded);
        if (!printed.isEmpty())
            QVERIFY2(output.contains(printed), qPrintable(output));
        if (arguments.first() == u"/Restart") {
            const QStringList steps{QStringLiteral("Restart of linuxbox: shutting down."),
                                    QStringLiteral("Restart of linuxbox: the host is offline; waking it."),
                                    QStringLiteral("Restart of linuxbox: the host is online again.")};
            for (qsizetype step = 0; step < steps.size(); ++step)
                QCOMPARE(home.logHas(steps.at(step)), exitCode == 0 || step == 0);
            QCOMPARE(home.logHas(QStringLiteral(
                         "Restart of linuxbox failed: the host did not go offline within 3 s.")),
                     exitCode != 0);
        }
    }

private:
    // A LAN with one host, "linuxbox", running the server.
    struct Server
    {
        VirtualLan lan;
        LanHost* host = nullptr;
        SshServer ssh;
        QString error;
        bool start(const QString& extraConfig = {})
        {
            if (!lan.isReady()) {
                error = lan.error();
                return false;
            }
            host = lan.addHost(QStringLiteral("192.0.2.11"));
            if (!host) {
                error = lan.error();
                return false;
            }
            if (!LanSandbox::setHostsEntries({{HostName, host->address}})) {
                error = QStringLiteral("no hosts entries");
                return false;
            }
            if (!ssh.start(lan, *host, extraConfig)) {
                error = ssh.error();
                return false;
            }
            return true;
        }
    };

    QString settingsFile() const { return m_config.filePath(QStringLiteral("Tessvan/Quorvel.conf")); }

    // `zuvo --serve` on a free loopback port over `hosts`; its port, 0 when it did not start.
    static quint16 startServe(ZuvoHome& home, const QString& hosts, QProcess& serve)
    {
        home.prepare(serve);
        serve.setArguments({QStringLiteral("--serve"), QStringLiteral("--listen"),
                            QStringLiteral("127.0.0.1:0"), QStringLiteral("--wake-file"), hosts,
                            QStringLiteral("--log-file"), home.logFile()});
        serve.start();
        const QRegularExpression serving(QStringLiteral("serving http://127.0.0.1:(\\d+)/"));
        QString printed;
        QRegularExpressionMatch match;
        QElapsedTimer waited;
        waited.start();
        while (!match.hasMatch() && serve.state() != QProcess::NotRunning && waited.elapsed() < 20000) {
            serve.waitForReadyRead(50);
            printed += QString::fromLocal8Bit(serve.readAllStandardOutput() + serve.readAllStandardError());
            match = serving.match(printed);
        }
        if (!match.hasMatch())
            qWarning("%s", qPrintable(printed));
        return match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
    }
    QString knownHostsFile() const { return SshPowerOptions::defaultKnownHostsFile(); }

    // The server's key in the plug-in's own known-hosts file, and the account and key in its settings.
    void trustByHand(const Server& s)
    {
        // Comes first, because writeFile() does not create folders and init() removes only the
        // files.
        QDir().mkpath(m_config.filePath(QStringLiteral("Tessvan")));
        QVERIFY(writeFile(knownHostsFile(), (s.ssh.knownHostsLine(HostName) + QLatin1Char('\n')).toUtf8()));
        writeSshSettings(settingsFile(), {{QStringLiteral("User"), SshServer::User},
                                          {QStringLiteral("KeyFile"), s.ssh.clientKey()}});
    }

    // A known-hosts line that names the host with a key that is not its own (the client key's).
    static QString otherHostKeyLine(const Server& s)
    {
        // A real key of the right type, so ssh reads the line as valid and fails on the mismatch.
        // value() gives an empty text if a field is missing, where at() would stop the program.
        const QStringList fields = QString::fromLatin1(readFile(s.ssh.clientKey() + QStringLiteral(".pub")))
                                       .trimmed()
                                       .split(QLatin1Char(' '));
        return HostName + QLatin1Char(' ') + fields.value(0) + QLatin1Char(' ') + fields.value(1);
    }

    // Tries again for up to 20 seconds, since a program that was just started in the LAN host may
    // not be listening yet. Each try is a real connection, which the listener has to cope with.
    static bool waitForPort(const QString& address)
    {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            QTcpSocket socket;
            socket.connectToHost(address, 22);
            if (socket.waitForConnected(500))
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    // Lives as long as the test object, because the configuration path put into the environment at
    // the start points into it.
    QTemporaryDir m_config;
};

// The options dialog is made of widgets, which need a QApplication rather than a plain core
// application.
ZUVO_LAN_TEST_MAIN_WITH(TestSshPower, QApplication)
#include "tst_sshpower.moc"

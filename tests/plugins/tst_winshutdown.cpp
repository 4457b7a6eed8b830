/*
 * Tests the path from stored options and credentials to a Samba "net" call. The first tests call
 * buildShutdownInvocation() and findShutdownCredentials() directly, with no server involved. The
 * later ones start a SambaServer on a host of a virtual LAN and drive the plug-in twice, once
 * inside this process through ShutdownDispatch and once through the built program. Both compare
 * what the server recorded with the options written to the settings file beforehand. The tests
 * share one config directory, whose settings file init() removes before each of them.
 */
#include "core/hostinventory.h"
#include "lan/lantest.h"
#include "pluginhost/pluginsfixture.h"
#include "pluginhost/shutdowndispatch.h"
#include "sambaserver.h"
#include "settings/appsettings.h"
#include "shell/zuvohome.h"
#include "winshutdown/shutdowncredentials.h"
#include "winshutdown/shutdowninvocation.h"

#include <QSettings>

// Lets ShutdownOptions travel through the QVariant-based columns of QTest::addColumn and QFETCH.
// It has to stand outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(ShutdownOptions)

namespace {
// The space, semicolon and dollar sign would be changed or split by a shell, so the password
// arrives intact only if it is passed on literally.
const QString Password = QStringLiteral("Secret 1;$x");

// Leaves the user name and authentication file of the options at their defaults, since the
// argument tests pass their credentials separately.
ShutdownOptions options(qint32 mode, bool force, const QString& delay, const QString& comment)
{
    ShutdownOptions o;
    o.mode = mode;
    o.force = force;
    o.delay = delay;
    o.comment = comment;
    return o;
}

// Each key lands in the [WinShutdownSettings] group of the ini file. QSettings writes its changes
// out when it is destroyed, so the file is complete once this returns.
void writeWinShutdownSettings(const QString& settingsFile, const QList<std::pair<QString, QString>>& values)
{
    QSettings settings(settingsFile, QSettings::IniFormat);
    for (const auto& [key, value] : values)
        settings.setValue(QStringLiteral("WinShutdownSettings/") + key, value);
}

// Writes the three "key = value" lines of a Samba authentication file and narrows or widens its
// permissions afterwards. Returns the path for direct assignment, or an empty string if the file
// cannot be opened.
QString writeAuthFile(const QString& path, const QString& password, QFileDevice::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QString(QStringLiteral("username = root\npassword = ") + password +
                       QStringLiteral("\ndomain = TESTLAN\n"))
                   .toUtf8());
    file.close();
    file.setPermissions(permissions);
    return path;
}
} // namespace

// The Windows shutdown plug-in: its argument lists, where its credentials
// come from, and the round trip to a real Samba server in the virtual LAN.
class TestWinShutdown : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before every test function and every data row. Removing the settings file
    // matters because the directory outlives a single test, and options left by one would
    // otherwise reach the next.
    void init()
    {
        // Settings of the plug-in in a config home of the test's own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QFile::remove(m_config.filePath(QStringLiteral("Tessvan/Quorvel.conf")));
    }

    void argumentLists_data()
    {
        QTest::addColumn<ShutdownOptions>("options");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("refusal");
        const QStringList user{QStringLiteral("-U"), QStringLiteral("admin")};
        // Untouched options force the shutdown and wait 60 seconds. The "-U admin" at the end
        // comes from the credentials that argumentLists() passes, not from the options.
        QTest::newRow("defaults") << ShutdownOptions() << QStringLiteral("PC7")
                                  << QStringList{QStringLiteral("rpc"), QStringLiteral("shutdown"),
                                                 QStringLiteral("-S"),  QStringLiteral("PC7"),
                                                 QStringLiteral("-f"),  QStringLiteral("-t"),
                                                 QStringLiteral("60")} +
                                         user
                                  << QString();
        // Mode 1 adds -r, and a host given as an address is passed with -I instead of -S. A delay
        // of "0" is still sent as "-t 0"; only an empty delay drops the option, as the next row
        // shows.
        QTest::newRow("reboot, no force, delay 0, address")
            << options(1, false, QStringLiteral("0"), QString()) << QStringLiteral("10.0.0.7")
            << QStringList{QStringLiteral("rpc"),      QStringLiteral("shutdown"), QStringLiteral("-I"),
                           QStringLiteral("10.0.0.7"), QStringLiteral("-r"),       QStringLiteral("-t"),
                           QStringLiteral("0")} +
                   user
            << QString();
        // The quotes and the "-U x" inside the comment must stay within the single list element
        // after -C, or they could be taken for a second user option.
        QTest::newRow("comment stays one argument")
            << options(0, false, QString(), QStringLiteral("a \"b\"; -U x")) << QStringLiteral("PC7")
            << QStringList{QStringLiteral("rpc"), QStringLiteral("shutdown"),
                           QStringLiteral("-S"),  QStringLiteral("PC7"),
                           QStringLiteral("-C"),  QStringLiteral("a \"b\"; -U x")} +
                   user
            << QString();
        // Refused rows leave the argument list empty as a filler; argumentLists() compares it only
        // when no refusal is expected.
        QTest::newRow("log-off has no form")
            << options(2, true, QStringLiteral("60"), QString()) << QStringLiteral("PC7") << QStringList()
            << QStringLiteral("log-off has no form in Samba's net rpc; nothing was asked");
        QTest::newRow("unknown mode")
            << options(3, true, QStringLiteral("60"), QString()) << QStringLiteral("PC7") << QStringList()
            << QStringLiteral("the shutdown mode 3 is not known");
        // A name with a leading dash could be read as an option by a command line parser, so it is
        // refused before any arguments are built.
        QTest::newRow("name like an option")
            << ShutdownOptions() << QStringLiteral("-A/etc/shadow") << QStringList()
            << QStringLiteral("the host name '-A/etc/shadow' cannot be a computer name");
        QTest::newRow("empty name") << ShutdownOptions() << QString() << QStringList()
                                    << QStringLiteral("the host name '' cannot be a computer name");
        // One above the upper limit of 5600. The lower limit, 0, is accepted in the reboot row.
        QTest::newRow("delay out of range")
            << options(0, true, QStringLiteral("5601"), QString()) << QStringLiteral("PC7") << QStringList()
            << QStringLiteral("the delay '5601' is not a number of seconds from 0 to 5600");
    }
    void argumentLists()
    {
        QFETCH(ShutdownOptions, options);
        QFETCH(QString, host);
        QFETCH(QStringList, arguments);
        QFETCH(QString, refusal);
        const ShutdownInvocation invocation =
            buildShutdownInvocation(options, host, {QStringLiteral("admin"), Password, QString()});
        QCOMPARE(invocation.refusal, refusal);
        if (refusal.isEmpty()) {
            QCOMPARE(invocation.program, QStringLiteral("net"));
            QCOMPARE(invocation.arguments, arguments);
            // Other users of the machine can usually see a process's arguments in the process
            // list, so the password may appear only in the PASSWD environment variable.
            QVERIFY(!invocation.arguments.join(QLatin1Char(' ')).contains(Password));
            QCOMPARE(invocation.environment.value(QStringLiteral("PASSWD")), Password);
        }
    }

    void credentialsFromStoreElseOwnerOnlyFile()
    {
        MemorySecretStore store;
        ShutdownOptions o;
        o.username = QStringLiteral("admin");
        QStringList notes;
        // The key is asked for after the user name is set, because the name is part of it: the
        // round trip below stores the password for root under "WinShutdownSettings/root".
        store.secrets.insert(o.passwordKey(), Password);
        ShutdownCredentials found = findShutdownCredentials(o, store, notes);
        QCOMPARE(found.username, QStringLiteral("admin"));
        QCOMPARE(found.password, Password);

        // No store (a server without a desktop session): the authentication file, if only its owner can read
        // it.
        store.available = false;
        o.authFile = writeAuthFile(m_config.filePath(QStringLiteral("auth")), Password,
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        found = findShutdownCredentials(o, store, notes);
        QCOMPARE(found.authFile, o.authFile);
        // With a file, the result carries just its path; the password inside is not copied into
        // the credentials.
        QVERIFY(found.password.isEmpty());

        // The content stays the same and only group read access is added, so the rejection that
        // follows can come from nothing but the permissions.
        QFile::setPermissions(o.authFile,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        // Lookups receive the list by reference, so it is emptied to make sure the warning checked
        // below stems from this one.
        notes.clear();
        found = findShutdownCredentials(o, store, notes);
        QVERIFY(found.authFile.isEmpty());
        QVERIFY(notes.join(QLatin1Char(' ')).contains(QStringLiteral("may be read or changed by others")));
        // The options still name "admin", yet the refusal says no user name is set: the invocation
        // goes by the credentials found, not by the options.
        const ShutdownInvocation refused = buildShutdownInvocation(o, QStringLiteral("PC7"), found);
        QCOMPARE(refused.refusal, QStringLiteral("no user name and no authentication file are set"));
    }

    // The plug-in in this process, its password from the (fake) secret store and handed over in PASSWD.
    void sambaRoundTripWithPassword()
    {
        ZUVO_REQUIRE_LAN();
        VirtualLan lan;
        QVERIFY2(lan.isReady(), qPrintable(lan.error()));
        LanHost* winpc = lan.addHost(QStringLiteral("192.0.2.11"));
        QVERIFY2(winpc, qPrintable(lan.error()));
        // The inventory record below holds a name but no address, so "winpc" has to resolve
        // through the hosts entries.
        QVERIFY(LanSandbox::setHostsEntries({{QStringLiteral("winpc"), winpc->address}}));
        SambaServer samba;
        QVERIFY2(samba.start(lan, *winpc, Password), qPrintable(samba.error()));

        writeWinShutdownSettings(m_config.filePath(QStringLiteral("Tessvan/Quorvel.conf")),
                                 {{QStringLiteral("ShutdownMode"), QStringLiteral("1")},
                                  {QStringLiteral("bForceAction"), QStringLiteral("0")},
                                  {QStringLiteral("iShutdownDelay"), QStringLiteral("0")},
                                  {QStringLiteral("sShutdownComment"), QStringLiteral("Backup")},
                                  {QStringLiteral("Username"), QStringLiteral("root")}});
        PluginsFixture f;
        f.secrets.secrets.insert(QStringLiteral("WinShutdownSettings/root"), Password);
        QVERIFY(f.add(QStringLiteral(ZUVO_WINSHUTDOWN_PLUGIN)));
        QVERIFY(f.host.startPluginFramework());
        HostInventory inventory;
        HostRecord record;
        record.hostName = QStringLiteral("winpc");
        record.state = StateOnline;
        // The record is stored at index 0 and the count is set by hand to match; shutdownHost(0,
        // ...) below refers to that index.
        inventory.hostTable.store(0, record);
        inventory.hostCount = 1;
        AppSettings settings;
        settings.shutdownPlugin = QStringLiteral("DornquillWinShutdown.cWinShutdown");
        ShutdownDispatch dispatch(f.test.services, inventory, settings, f.host);

        QVERIFY2(dispatch.shutdownHost(0, true), qPrintable(f.test.lines.join(QLatin1Char('\n'))));
        QCOMPARE(inventory.hostTable.at(0).state, StateShuttingDown);
        // Mode 1 gives "-r", bForceAction 0 leaves out "-f", and the comment follows, hence "-r
        // Backup".
        QCOMPARE(samba.recorded(), QStringList{QStringLiteral("-r Backup")});

        // A wrong password fails, and the host keeps its state.
        f.secrets.secrets.insert(QStringLiteral("WinShutdownSettings/root"), QStringLiteral("wrong"));
        // The successful run left the host shutting down. Going back to online is what lets the
        // check below show that a failed attempt does not change the state.
        inventory.hostTable[0].state = StateOnline;
        QVERIFY(!dispatch.shutdownHost(0, true));
        QCOMPARE(inventory.hostTable.at(0).state, StateOnline);
        // Still the one entry from the first attempt, so the rejected logon triggered no shutdown
        // on the server.
        QCOMPARE(samba.recorded().size(), 1);
        QVERIFY(f.loggedContaining(
            QStringLiteral("Windows shutdown plug-in: winpc is not shut down: net failed")));
        // Covers the log lines of both attempts. A log message that merely contains the word
        // "wrong" would also fail here, so keep that in mind when rewording messages.
        for (const QString& line : std::as_const(f.test.lines))
            QVERIFY(!line.contains(Password) && !line.contains(QStringLiteral("wrong")));
    }

    // The built program without a display, as from cron: the authentication file stands in for the store.
    void headlessShutdownThroughAuthFile_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("shutDown");
        // A host that was not shut down ends the run with exit code 1.
        QTest::newRow("right password") << Password << true;
        // The file has the same owner-only permissions as in the other row, so it is accepted and
        // the failure comes from the logon to Samba.
        QTest::newRow("wrong password") << QStringLiteral("wrong") << false;
    }
    void headlessShutdownThroughAuthFile()
    {
        QFETCH(QString, password);
        QFETCH(bool, shutDown);
        ZUVO_REQUIRE_LAN();
        VirtualLan lan;
        QVERIFY2(lan.isReady(), qPrintable(lan.error()));
        LanHost* winpc = lan.addHost(QStringLiteral("192.0.2.11"));
        QVERIFY2(winpc, qPrintable(lan.error()));
        QVERIFY(LanSandbox::setHostsEntries({{QStringLiteral("winpc"), winpc->address}}));
        SambaServer samba;
        QVERIFY2(samba.start(lan, *winpc, Password), qPrintable(samba.error()));

        ZuvoHome home;
        home.setSettings(
            {{QStringLiteral("ShutdownPln"), QStringLiteral("DornquillWinShutdown.cWinShutdown")}});
        const QString authFile = writeAuthFile(home.path(QStringLiteral("auth")), password,
                                               QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // No Username is set here; the account comes from the "username = root" line of the
        // authentication file.
        writeWinShutdownSettings(home.settingsFile(),
                                 {{QStringLiteral("ShutdownMode"), QStringLiteral("0")},
                                  {QStringLiteral("bForceAction"), QStringLiteral("1")},
                                  {QStringLiteral("sShutdownComment"), QStringLiteral("Night")},
                                  {QStringLiteral("AuthFile"), authFile}});
        const QString hosts = home.writeHostsFile(
            QStringLiteral("hosts.xml"),
            {{QStringLiteral("winpc"), QStringLiteral("00:11:22:33:44:55"), {}, winpc->address}});
        QCOMPARE(home.run({QStringLiteral("/LogFile"), home.logFile(), QStringLiteral("/Shutdown"),
                           QStringLiteral("winpc"), QStringLiteral("/ShutdownFile"), hosts,
                           QStringLiteral("/Close")}),
                 shutDown ? 0 : 1);
        // Mode 0 adds no "-r" and bForceAction 1 adds "-f", giving "-f Night". After a failed
        // logon the server has recorded nothing.
        QCOMPARE(samba.recorded(), shutDown ? QStringList{QStringLiteral("-f Night")} : QStringList());
        QCOMPARE(home.logHas(QStringLiteral("The host 'winpc' could not be shutdown.")), !shutDown);
        QVERIFY(!home.logHas(password));
    }

private:
    // Lives as long as the test object and is deleted with it. Besides the settings file it holds
    // the "auth" file, which init() does not remove.
    QTemporaryDir m_config;
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file
// rather than in a header.
ZUVO_LAN_TEST_MAIN(TestWinShutdown)
#include "tst_winshutdown.moc"

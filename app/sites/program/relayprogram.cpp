#include "sites/program/relayprogram.h"

#include "core/dnslookup.h"
#include "core/printable.h"
#include "mqtt/mqttclient.h"
#include "shell/commandline.h"
#include "shell/consolerun.h"
#include "shell/neighbourmacs.h"
#include "shell/servicenotify.h"
#include "shell/terminationsignals.h"
#include "sites/passwordfile.h"
#include "sites/relaycheck.h"
#include "sites/relayservice.h"
#include "sites/relaysetup.h"

#include <QEventLoop>
#include <QNetworkInterface>
#include <QTimer>

#include <cstdio>

namespace {
void print(FILE* stream, const QString& line)
{
    // Flushed line by line, so that a service manager sees each message when it is written.
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// The IPv4 subnets of this machine's network cards that are up, loopback left out.
QList<Ipv4Subnet> ownSubnets()
{
    QList<Ipv4Subnet> subnets;
    for (const QNetworkInterface& card : QNetworkInterface::allInterfaces()) {
        if (!card.flags().testFlag(QNetworkInterface::IsUp) ||
            card.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : card.addressEntries()) {
            // Qt gives a negative prefix length when it does not know the netmask; such an entry
            // describes no subnet.
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.prefixLength() <= 0)
                continue;
            const std::optional<Ipv4Subnet> subnet = Ipv4Subnet::parse(
                entry.ip().toString() + QLatin1Char('/') + QString::number(entry.prefixLength()));
            // Two addresses with an equal subnet add it once.
            if (subnet && !subnets.contains(*subnet))
                subnets.append(*subnet);
        }
    }
    return subnets;
}
} // namespace

int RelayProgram::run(int& argc, char** argv)
{
    ConsoleRun console(argc, argv, m_commandLine);
    AppContext& app = console.app();
    // A relay runs under a service manager: what it does goes to standard error, errors already do.
    app.log.addSink([](const QString& text, qint16 level) {
        if (level >= LogWriter::Information && level < LogWriter::Error)
            print(stderr, text);
    });

    const QString site = m_commandLine.relaySite();
    if (!SiteMessages::isValidSiteName(site)) {
        print(stderr, QStringLiteral("zuvo: --site wants a name of letters, digits, \"-\", \"_\" and \".\""));
        return CannotRelay;
    }
    QList<Ipv4Subnet> subnets;
    for (const QString& text : m_commandLine.relaySubnets()) {
        const std::optional<Ipv4Subnet> subnet = Ipv4Subnet::parse(text);
        if (!subnet) {
            print(stderr, QStringLiteral("zuvo: --subnet wants A.B.C.D/N, not %1").arg(printableText(text)));
            return CannotRelay;
        }
        subnets.append(*subnet);
    }
    if (subnets.isEmpty())
        subnets = ownSubnets();
    if (subnets.isEmpty()) {
        print(stderr, QStringLiteral("zuvo: no network card with an IPv4 subnet; name one with --subnet"));
        return CannotRelay;
    }

    MqttClient::Options options;
    options.url = m_commandLine.relayBroker();
    options.clientId = QStringLiteral("quorvel-relay-") + site;
    options.sessionExpirySeconds = SessionExpirySeconds;
    options.caFile = m_commandLine.brokerCaFile();
    options.will = {SiteMessages::relayTopic(site), "offline", 1, true};
    if (!m_commandLine.brokerPasswordFile().isEmpty()) {
        QString error;
        const std::optional<QByteArray> password =
            readPasswordFile(m_commandLine.brokerPasswordFile(), &error);
        if (!password) {
            print(stderr, QStringLiteral("zuvo: ") + error);
            return CannotRelay;
        }
        options.password = *password;
    }
    QString error;
    if (!BrokerUrl::parse(options.url, &error)) {
        print(stderr, QStringLiteral("zuvo: ") + error);
        return CannotRelay;
    }

    if (m_commandLine.wantsRelayCheck()) {
        // Its own client: a check must not take over the session of a relay that runs.
        MqttClient::Options checkOptions = options;
        checkOptions.clientId.clear();
        checkOptions.sessionExpirySeconds = 0;
        checkOptions.will = {};
        RelayCheck check(checkOptions, site, subnets);
        QObject::connect(&check, &RelayCheck::lineReady, &check, [](bool ok, const QString& text) {
            print(stdout, (ok ? QStringLiteral("ok    ") : QStringLiteral("FAIL  ")) + text);
        });
        QObject::connect(&check, &RelayCheck::finished, &check,
                         [](bool allPassed) { QCoreApplication::exit(allPassed ? Ended : CheckFailed); });
        QTimer::singleShot(0, &check, &RelayCheck::start);
        return QCoreApplication::exec();
    }

    QString file = m_commandLine.value(CommandLine::Switch::WakeFile);
    if (file.isEmpty())
        file = app.settings.standardHostsFile;
    app.hostsFile().setHooks({});
    if (file.isEmpty()) {
        app.log.warning(
            QStringLiteral("Relay: no hosts file, so no states to publish; wake commands are carried "
                           "out (name one with --wake-file FILE)"));
    } else if (!app.hostsFile().loadFile(file, false)) {
        print(stderr, QStringLiteral("zuvo: the hosts file %1 cannot be read").arg(printableText(file)));
        return CannotRelay;
    }
    startDnsLookup(app.services());
    QString bindTo = m_commandLine.value(CommandLine::Switch::BindTo);
    if (bindTo.isEmpty())
        bindTo = app.settings.bindToAddress;
    if (!bindTo.isEmpty())
        app.packetSocket().bindTo(bindTo);

    MqttClient client;
    RelayService relay(client, app.inventory, app.log, site, subnets,
                       [&app](const SiteMessages::WakeCommand& command, const QString&, QString* failure) {
                           return app.wake().wakeOnLan(command.mac, command.mask, command.subnet, failure, {},
                                                       {}, command.port);
                       });
    bool warned = false;
    bool warnedRefused = false;
    QObject::connect(&client, &MqttClient::connectionLost, &client, [&](const QString& reason) {
        if (client.loginRefused()) {
            if (!std::exchange(warnedRefused, true))
                app.log.error(
                    QStringLiteral("Relay: not authorised: the broker %1 refused the login (%2); check the "
                                   "user in --broker, the --broker-password-file and the broker's "
                                   "password file; trying again every %3 s")
                        .arg(client.brokerText(), reason)
                        .arg(options.maxRetryDelayMs / 1000));
            return;
        }
        if (!warned)
            app.log.warning(QStringLiteral("Relay: the broker %1 cannot be reached (%2); trying again")
                                .arg(client.brokerText(), reason));
        warned = true;
    });
    // The broker has never seen this relay (no session kept for it), or refuses it: what it needs.
    bool hinted = false;
    const std::optional<BrokerUrl> broker = BrokerUrl::parse(options.url);
    const QString user = RelaySetup::userFor(broker ? broker->userName : QString(), site);
    const auto hint = [&] {
        if (!std::exchange(hinted, true))
            print(stderr, RelaySetup::hint(site, user));
    };
    QObject::connect(&client, &MqttClient::connectionLost, &client, [&] {
        if (client.loginRefused())
            hint();
    });
    QObject::connect(
        &client, &MqttClient::publishRefused, &client, [&](const QString& topic, const QString& reason) {
            app.log.warning(
                QStringLiteral("Relay: the broker refused a message on %1 (%2)").arg(topic, reason));
            hint();
        });
    QObject::connect(&client, &MqttClient::connected, &client, [&](bool sessionPresent) {
        if (!sessionPresent)
            hint();
        app.log.info(
            QStringLiteral("Relay: site %1 connected to the broker %2").arg(site, client.brokerText()));
        warned = false;
        warnedRefused = false;
    });
    app.status().setHooks({[&app] { return app.flags.exitRequested; },
                           {},
                           readNeighbourMacs,
                           {},
                           {},
                           [&relay](const HostRecord& host) {
                               return relay.isOwnHost(host);
                           }});
    QObject::connect(&app.status(), &StatusMonitor::probePassApplied, &relay, &RelayService::publishChanges);

    QStringList subnetTexts;
    for (const Ipv4Subnet& subnet : std::as_const(subnets))
        subnetTexts.append(subnet.text());
    relay.start();
    if (!client.start(options, &error)) {
        print(stderr, QStringLiteral("zuvo: ") + error);
        return CannotRelay;
    }
    app.log.info(QStringLiteral("Relay: site %1 on %2, broker %3")
                     .arg(site, subnetTexts.join(QStringLiteral(", ")), client.brokerText()));

    bool ending = false;
    watchTerminationSignals([&] {
        if (std::exchange(ending, true))
            return;
        notifyServiceManager("STOPPING=1");
        app.flags.exitRequested = true;
        app.status().stopStatusTimer();
        // Said in words for a clean end; the will covers the others.
        if (client.isConnected()) {
            relay.announceOffline();
            QEventLoop loop;
            QObject::connect(&client, &MqttClient::allPublished, &loop, &QEventLoop::quit);
            QTimer::singleShot(2000, &loop, &QEventLoop::quit);
            if (client.pendingPublishes() > 0)
                loop.exec();
        }
        client.stop();
        app.status().waitForPingThreadToFinish();
        app.wake().waitForPendingPackets();
        QCoreApplication::exit(Ended);
    });
    app.status().setStartupComplete(true);
    app.flags.startupComplete = true;
    QTimer::singleShot(0, &relay, [&app] {
        app.status().refreshStatusThread();
        app.status().startStatusTimer();
        app.startWakeOnDemand();
    });
    notifyServiceManager("READY=1");
    return QCoreApplication::exec();
}

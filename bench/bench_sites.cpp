// Sites through a real mosquitto on loopback, inside a network namespace of its own (root only).
//
// States: 100 relays (the relay code, one MQTT connection each) publish the retained states of
// 1,000 hosts each; then the central program's site link connects and applies all 100,000, and in
// the same run mosquitto_sub alone reads the same retained stream. Goal: the central program applies
// at least 20,000 state messages per second and at least half of mosquitto_sub's rate.
//
// Wake: a wake command from the central site link through the broker to a relay, which sends the
// magic packet; the time until the packet arrives at a socket of the namespace. Goal: p99 <= 20 ms.
#include "benchsandbox.h"
#include "core/consoleprompts.h"
#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/records.h"
#include "core/services.h"
#include "lang/language.h"
#include "mqtt/mqttclient.h"
#include "sites/relayservice.h"
#include "sites/sitelink.h"
#include "wake/packetsocket.h"
#include "wake/wakeengine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int Relays = 100;
constexpr int HostsPerRelay = 1000;
constexpr int Hosts = Relays * HostsPerRelay;
constexpr int Wakes = 200;
constexpr int LimitMs = 180000;

QString siteName(int relay)
{
    return QStringLiteral("site%1").arg(relay);
}

QString macOf(int relay, int host)
{
    return QStringLiteral("02:00:00:%1:%2:%3")
        .arg(relay, 2, 16, QLatin1Char('0'))
        .arg(host >> 8, 2, 16, QLatin1Char('0'))
        .arg(host & 0xFF, 2, 16, QLatin1Char('0'));
}

HostRecord hostOf(int relay, int host)
{
    HostRecord record;
    record.hostName = QStringLiteral("h%1-%2").arg(relay).arg(host);
    record.macAddress = macOf(relay, host);
    record.ipAddress = QStringLiteral("10.%1.%2.%3").arg(relay).arg(host / 250).arg(host % 250 + 1);
    record.subnetAddress = QStringLiteral("10.%1.255.255").arg(relay);
    record.subnetMask = QStringLiteral("255.255.0.0");
    return record;
}

void fill(HostInventory& inventory, const QList<HostRecord>& hosts)
{
    inventory.hostTable.resize(hosts.size());
    for (qsizetype i = 0; i < hosts.size(); ++i)
        inventory.hostTable.store(i, hosts.at(i));
    inventory.hostCount = qint32(hosts.size());
}

// Runs the event loop until `done` or `limitMs`; whether it is done. It sleeps until something
// happens: processEvents() with a time drops WaitForMoreEvents and spins, and a bench that burns a
// core while it waits takes it from the broker and the relay on a small machine.
template <typename Done> bool runUntil(Done done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick; // the loop wakes up at least this often to look at the clock
    tick.start(50);
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// mosquitto with a config of its own; `max_queued_messages 0` lets a new subscriber take every
// retained state at once (the default of 1,000 would drop the rest for a QoS 1 subscription).
class Broker
{
public:
    bool start()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        QFile config(m_dir.filePath(QStringLiteral("mosquitto.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write("user root\npersistence false\nallow_anonymous true\nmax_queued_messages 0\n"
                     "listener " +
                     QByteArray::number(m_port) + " 127.0.0.1\n");
        config.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), config.fileName()});
        if (!m_process.waitForStarted())
            return false;
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(100))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    ~Broker()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port); }
    quint16 port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

struct Relay
{
    HostInventory inventory;
    MqttClient client;
    std::unique_ptr<RelayService> service;
};

struct World
{
    Language lang;
    LogWriter log{lang};
    ConsolePrompts prompts{log};
    Services services{log, lang, prompts};
    Broker broker;
    std::vector<std::unique_ptr<Relay>> relays;
    HostInventory central;
    QList<HostRecord> centralHosts;
    QString sitesText;
    PacketSocket packetSocket;
    HostInventory relayWakeInventory;
    quint16 wakePort = 9;
    std::unique_ptr<WakeEngine> relayWake;
};
World* g_world = nullptr;

bool publishRelayStates(World& world)
{
    for (int r = 0; r < Relays; ++r) {
        auto relay = std::make_unique<Relay>();
        QList<HostRecord> hosts;
        for (int h = 0; h < HostsPerRelay; ++h) {
            HostRecord host = hostOf(r, h);
            host.state = StateOnline;
            hosts.append(host);
        }
        fill(relay->inventory, hosts);
        Ipv4Subnet subnet = *Ipv4Subnet::parse(QStringLiteral("10.%1.0.0/16").arg(r));
        relay->service = std::make_unique<RelayService>(
            relay->client, relay->inventory, world.log, siteName(r), QList<Ipv4Subnet>{subnet},
            [](const SiteMessages::WakeCommand&, const QString&, QString*) { return true; });
        relay->service->start();
        MqttClient::Options options;
        options.url = world.broker.url();
        if (!relay->client.start(options))
            return false;
        relay->service->publishChanges();
        world.relays.push_back(std::move(relay));
    }
    return runUntil(
        [&] {
            return std::all_of(world.relays.cbegin(), world.relays.cend(), [](const auto& relay) {
                return relay->client.isConnected() && relay->client.pendingPublishes() == 0;
            });
        },
        600000);
}

void BM_MosquittoSubReadsStates(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess sub;
        sub.start(QStringLiteral("mosquitto_sub"),
                  // QoS 0, as the central program subscribes to the states.
                  {QStringLiteral("-p"), QString::number(g_world->broker.port()), QStringLiteral("-q"),
                   QStringLiteral("0"), QStringLiteral("-t"), QStringLiteral("quorvel/+/state/+"),
                   QStringLiteral("-C"), QString::number(Hosts), QStringLiteral("-W"),
                   QString::number(LimitMs / 1000)});
        qint64 lines = 0;
        while (sub.state() != QProcess::NotRunning || sub.bytesAvailable() > 0) {
            sub.waitForReadyRead(100);
            lines += sub.readAllStandardOutput().count('\n');
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        state.counters["read"] = double(lines);
        state.counters["msgs_per_s"] = lines / seconds;
        std::printf("mosquitto_sub: %lld of %d states in %.1f s: %.0f messages/s\n", lines, Hosts, seconds,
                    lines / seconds);
        if (lines < Hosts)
            state.SkipWithError("mosquitto_sub did not read every state within the limit");
    }
}

void BM_CentralAppliesStates(benchmark::State& state)
{
    for (auto _ : state) {
        fill(g_world->central, g_world->centralHosts);
        SiteLink link(g_world->central, g_world->log);
        SiteLink::Config config;
        config.brokerUrl = g_world->broker.url();
        config.map = SiteMap::parse(g_world->sitesText);
        QElapsedTimer clock;
        clock.start();
        link.start(config);
        // Walks on from the first host not yet seen Online, so each host is looked at about once
        // however often this runs, not 100,000 reads per look.
        qint32 seenOnline = 0;
        const auto allOnline = [&] {
            while (seenOnline < g_world->central.hostCount &&
                   g_world->central.hostTable.at(seenOnline).state == StateOnline)
                ++seenOnline;
            return seenOnline == g_world->central.hostCount;
        };
        // Looked at every 20 ms rather than on every change, so that the look costs the link nothing.
        bool done = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &link, [&] { done = done || allOnline(); });
        look.start(20);
        runUntil([&] { return done; }, LimitMs);
        const double seconds = clock.nsecsElapsed() / 1e9;
        int applied = 0;
        for (qint32 i = 0; i < g_world->central.hostCount; ++i)
            applied += g_world->central.hostTable.at(i).state == StateOnline ? 1 : 0;
        state.SetIterationTime(seconds);
        state.counters["applied"] = applied;
        state.counters["msgs_per_s"] = applied / seconds;
        std::printf("central program: %d of %d states applied in %.1f s: %.0f messages/s\n", applied, Hosts,
                    seconds, applied / seconds);
        if (!done)
            state.SkipWithError("the central program did not apply every state within the limit");
        link.stop();
    }
}

void BM_WakeThroughBroker(benchmark::State& state)
{
    QUdpSocket receiver;
    receiver.bind(QHostAddress::LocalHost, 0);
    g_world->wakePort = receiver.localPort();
    // The relay of site "wake" sends to the loopback network, where the receiver listens.
    MqttClient relayClient;
    HostInventory relayHosts;
    RelayService relay(
        relayClient, relayHosts, g_world->log, QStringLiteral("wake"),
        {*Ipv4Subnet::parse(QStringLiteral("127.0.0.0/8"))},
        [&](const SiteMessages::WakeCommand& command, const QString& destination, QString* failure) {
            Q_UNUSED(destination);
            return g_world->relayWake->wakeOnLan(command.mac, command.mask, command.subnet, failure);
        });
    relay.start();
    MqttClient::Options options;
    options.url = g_world->broker.url();
    relayClient.start(options);

    HostInventory central;
    HostRecord host;
    host.hostName = QStringLiteral("target");
    host.macAddress = QStringLiteral("02:00:00:00:00:99");
    host.ipAddress = host.subnetAddress = QStringLiteral("127.0.0.1");
    host.subnetMask = QStringLiteral("255.255.255.255");
    fill(central, {host});
    SiteLink link(central, g_world->log);
    SiteLink::Config config;
    config.brokerUrl = g_world->broker.url();
    config.map = SiteMap::parse(QStringLiteral("127.0.0.0/8=wake"));
    link.start(config);
    if (!runUntil([&] { return relayClient.isConnected() && link.client().isConnected(); }, 30000) ||
        !link.waitForRetainedStates(30000)) {
        state.SkipWithError("no connection to the broker");
        return;
    }

    QList<double> latencies;
    for (auto _ : state) {
        for (int i = 0; i < Wakes; ++i) {
            while (receiver.hasPendingDatagrams())
                receiver.receiveDatagram();
            QElapsedTimer clock;
            clock.start();
            QString failure;
            link.sendWake(host, receiver.localPort(), &failure);
            if (!runUntil([&] { return receiver.hasPendingDatagrams(); }, 10000)) {
                state.SkipWithError("a wake never arrived");
                return;
            }
            latencies.append(clock.nsecsElapsed() / 1e6);
            // The second packet of the wake, 0.2 s later, is not part of the measure.
            g_world->relayWake->waitForPendingPackets();
        }
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("wake through the broker, %lld wakes: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                qint64(latencies.size()), latencies.at(latencies.size() / 2),
                latencies.at(latencies.size() * 99 / 100), latencies.last());
    state.counters["p50_ms"] = latencies.at(latencies.size() / 2);
    state.counters["p99_ms"] = latencies.at(latencies.size() * 99 / 100);
    state.counters["max_ms"] = latencies.last();
    relayClient.stop();
    link.stop();
}

BENCHMARK(BM_MosquittoSubReadsStates)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_CentralAppliesStates)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_WakeThroughBroker)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char* argv[])
{
    if (!enterBenchSandbox("bench_sites"))
        return RefusedExitCode;
    QCoreApplication app(argc, argv);
    World world;
    g_world = &world;
    if (!world.broker.start()) {
        std::fprintf(stderr, "bench_sites: mosquitto did not start\n");
        return 1;
    }
    QStringList sites;
    for (int r = 0; r < Relays; ++r) {
        sites.append(QStringLiteral("10.%1.0.0/16=%2").arg(r).arg(siteName(r)));
        for (int h = 0; h < HostsPerRelay; ++h)
            world.centralHosts.append(hostOf(r, h));
    }
    world.sitesText = sites.join(QStringLiteral("; "));
    world.relayWake =
        std::make_unique<WakeEngine>(world.services, world.relayWakeInventory, world.packetSocket, [&world] {
            WakeSettings settings;
            settings.destinationPort = world.wakePort;
            return settings;
        });
    QElapsedTimer setup;
    setup.start();
    if (!publishRelayStates(world)) {
        std::fprintf(stderr, "bench_sites: the relays did not publish their states\n");
        return 1;
    }
    std::printf("bench_sites: %d relays published %d retained states in %.1f s\n", Relays, Hosts,
                setup.nsecsElapsed() / 1e9);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world.relays.clear();
    return 0;
}

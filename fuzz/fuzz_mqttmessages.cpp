// The MQTT messages that reach the program from the broker, on any topic and payload, in this
// process: the relay's wake commands (RelayService), the relays' states and words at the central
// program (SiteLink), the Home Assistant button presses (HomeAssistantDiscovery), and the message
// parsers beneath them. The first byte chooses the receiver and whether the message is retained;
// the topic runs to the first newline, the payload is the rest. "@" at the start of the topic
// stands for the receiver's own prefix. No crash and no sanitizer report; a command reaches the
// wake only inside the relay's own subnet; a button wakes only a host of the table.
#include "core/hostinventory.h"
#include "homeassistant/homeassistantdiscovery.h"
#include "lan/lansandbox.h"
#include "mqtt/mqttclient.h"
#include "sites/relayservice.h"
#include "sites/sitelink.h"
#include "sites/sitemessages.h"
#include "support/testservices.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fuzzFailure(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

const QString Site = QStringLiteral("lab");
const Ipv4Subnet RelaySubnet = *Ipv4Subnet::parse(QStringLiteral("10.9.0.0/16"));

struct Receivers
{
    TestServices t;
    HostInventory inventory;
    MqttClient relayClient;
    RelayService relay{
        relayClient,
        inventory,
        t.log,
        Site,
        {RelaySubnet},
        [this](const SiteMessages::WakeCommand& command, const QString& destination, QString*) {
            if (!RelaySubnet.contains(*parseIpv4(destination)))
                fuzzFailure("a command woke outside the relay's subnet");
            ++relayWakes;
            Q_UNUSED(command);
            return true;
        }};
    SiteLink link{inventory, t.log};
    MqttClient haClient;
    HomeAssistantDiscovery homeAssistant{haClient, inventory, t.log};
    qint64 relayWakes = 0;
    qint64 buttonWakes = 0;

    Receivers()
    {
        const auto addHost = [this](const QString& name, const QString& mac, const QString& ip) {
            HostRecord host;
            host.hostName = name;
            host.macAddress = mac;
            host.ipAddress = ip;
            host.subnetAddress = QStringLiteral("10.9.255.255");
            host.subnetMask = QStringLiteral("255.255.0.0");
            const qint32 index = inventory.hostCount;
            if (index > 0)
                inventory.hostTable.resize(index + 1);
            inventory.hostTable.store(index, host);
            inventory.hostCount = index + 1;
        };
        addHost(QStringLiteral("pc1"), QStringLiteral("00:11:22:33:44:01"), QStringLiteral("10.9.0.5"));
        addHost(QStringLiteral("pc2"), QStringLiteral("00:11:22:33:44:02"), QStringLiteral("10.9.0.6"));
        addHost(QStringLiteral("here"), QStringLiteral("00:11:22:33:44:03"), QStringLiteral("127.0.0.1"));
        SiteLink::Config config;
        // Nothing listens there, inside the namespace: the link stays without a broker.
        config.brokerUrl = QStringLiteral("mqtt://127.0.0.1:1");
        config.map = SiteMap::parse(QStringLiteral("10.9.0.0/16=") + Site);
        link.start(config);
        homeAssistant.setWakeRequest([this](qint32 hostIndex) {
            if (hostIndex < 0 || hostIndex >= inventory.hostCount)
                fuzzFailure("a button woke a host that is not in the table");
            ++buttonWakes;
        });
        homeAssistant.setEnabled(true);
    }
};

Receivers* g_receivers = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Only loopback exists in the namespace: the clients' connection attempts stay here.
    if (!LanSandbox::enter()) {
        std::fprintf(stderr, "fuzz_mqttmessages needs a network namespace of its own (root): %s\n",
                     qPrintable(LanSandbox::reason()));
        std::exit(2);
    }
    new QCoreApplication(*argc, *argv);
    g_receivers = new Receivers;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Receivers& r = *g_receivers;
    r.t.lines.clear();
    const int receiver = data[0] % 3;
    const bool retained = (data[0] & 0x80) != 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype newline = rest.indexOf('\n');
    QString topic = QString::fromUtf8(newline < 0 ? rest : rest.left(newline));
    const QByteArray payload = newline < 0 ? QByteArray() : rest.mid(newline + 1);
    if (topic.startsWith(QLatin1Char('@')))
        topic.replace(0, 1,
                      receiver == 2 ? QStringLiteral("quorvel/central/ha/") : QStringLiteral("quorvel/lab/"));

    QString why;
    if (const auto command = SiteMessages::parseWakeCommand(payload, &why)) {
        if (SiteMessages::compactMac(command->mac) != command->mac || command->port == 0)
            fuzzFailure("a wake command that is no wake command");
    }
    SiteMessages::parseStateReport(payload, &why);
    SiteMessages::splitTopic(topic);

    MqttClient& client = receiver == 0 ? r.relayClient : receiver == 1 ? r.link.client() : r.haClient;
    emit client.messageReceived(topic, payload, retained);
    if (r.inventory.hostCount != 3)
        fuzzFailure("a message changed the number of hosts");
    // The timers of the link (state changes, wake time-outs) run between messages.
    QCoreApplication::processEvents();
    return 0;
}

// The web server's request handling on any bytes a client may send, in this process: the real
// WebServer (Qt's parser, the listener's limits, the routes, tokens, wakes with SecureOn passwords
// read late from the store) on a loopback port of a network namespace of its own. Each input is
// one connection that sends its bytes, reads the answers and goes. No crash and no sanitizer
// report; every answer begins with a status line; the server still answers afterwards.
//
// "@FULL@" and "@READ@" in an input stand for the full and the read-only token.
#include "lan/lansandbox.h"
#include "pluginhost/secureonpasswords.h"
#include "serve/statewatch.h"
#include "serve/tokenstore.h"
#include "serve/webserver.h"
#include "support/slowsecretstore.h"
#include "support/testservices.h"
#include "wake/packetsocket.h"
#include "wake/wakeengine.h"

#include "core/hostinventory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fuzzFailure(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

struct Server
{
    TestServices t;
    HostInventory inventory;
    PacketSocket socket;
    WakeEngine engine{t.services, inventory, socket, [] {
                          WakeSettings settings;
                          settings.destinationPort = 9;
                          return settings;
                      }};
    SlowSecretStore store{1};
    SecureOnPasswords passwords{store, t.log};
    QTemporaryDir dir;
    TokenStore tokens{dir.filePath(QStringLiteral("web-tokens"))};
    QByteArray fullToken;
    QByteArray readToken;
    StateWatch states{inventory};
    qint64 now = 0;
    WebServer server{WebServer::Parts{inventory, engine, tokens, states, t.log, [] { return true; },
                                      [](qint32) { return true; }, [] { return true; },
                                      [](qint32) { return false; }, [](qint32) { return true; },
                                      [] {
                                          return QStringLiteral("German.lng");
                                      }},
                     limits(), [this] {
                         return now;
                     }};

    static WebServer::Limits limits()
    {
        WebServer::Limits limits;
        limits.connections.requestLimit = 8 * 1024; // small, so that inputs reach it
        return limits;
    }

    Server()
    {
        const auto addHost = [this](const QString& name, const QString& mac, const QString& groups) {
            HostRecord host;
            host.hostName = name;
            host.macAddress = mac;
            host.ipAddress = host.subnetAddress = QStringLiteral("127.0.0.1");
            host.subnetMask = QStringLiteral("255.255.255.255");
            host.groups = groups;
            const qint32 index = inventory.hostCount;
            if (index > 0)
                inventory.hostTable.resize(index + 1);
            inventory.hostTable.store(index, host);
            inventory.hostCount = index + 1;
        };
        GroupRecord lab;
        lab.groupName = QStringLiteral("Lab");
        inventory.groupTable.insert(inventory.groupTable.size() - 1, lab);
        addHost(QStringLiteral("pc1"), QStringLiteral("00:11:22:33:44:01"), QStringLiteral("Lab"));
        addHost(QStringLiteral("pc1"), QStringLiteral("00:11:22:33:44:02"), {});
        addHost(QStringLiteral("my pc/ä"), QStringLiteral("00:11:22:33:44:03"), QStringLiteral("Lab"));
        store.secrets.insert(QStringLiteral("SecureOn/001122334401"), QStringLiteral("192.168.1.10"));
        engine.setSecureOnLookup([this](const QString& mac, std::function<void()> known) {
            return passwords.passwordFor(mac, std::move(known));
        });
        fullToken = tokens.add(QStringLiteral("full"), false).toLatin1();
        readToken = tokens.add(QStringLiteral("read"), true).toLatin1();
        if (!server.start(QHostAddress(QHostAddress::LocalHost), 0, std::nullopt))
            fuzzFailure("the server does not start");
    }
};

Server* g_server = nullptr;

// One connection: the bytes, then what the server answers until it closes or has nothing more to
// say (loopback delivers at once, so a few quiet passes of the event loop mean it is done); then
// the client goes. What came back.
QByteArray exchange(const QByteArray& bytes)
{
    QTcpSocket client;
    client.connectToHost(QHostAddress(QHostAddress::LocalHost), g_server->server.port());
    QElapsedTimer waited;
    waited.start();
    while (client.state() != QAbstractSocket::ConnectedState && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (client.state() != QAbstractSocket::ConnectedState)
        fuzzFailure("no connection");
    client.write(bytes);
    QByteArray answers;
    int quiet = 0;
    while (client.state() == QAbstractSocket::ConnectedState && quiet < 4 && waited.elapsed() < 4000) {
        client.flush();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const QByteArray more = client.readAll();
        quiet = more.isEmpty() && client.bytesToWrite() == 0 ? quiet + 1 : 0;
        answers += more;
    }
    answers += client.readAll();
    client.abort();
    return answers;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Only loopback exists in the namespace: nothing of a run can reach another machine.
    if (!LanSandbox::enter()) {
        std::fprintf(stderr, "fuzz_webrequest needs a network namespace of its own (root): %s\n",
                     qPrintable(LanSandbox::reason()));
        std::exit(2);
    }
    new QCoreApplication(*argc, *argv);
    g_server = new Server;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    bytes.replace("@FULL@", g_server->fullToken).replace("@READ@", g_server->readToken);
    // An hour between inputs: the failure limiter never shuts the inputs out.
    g_server->now += 3'600'000;
    g_server->t.lines.clear();

    const QByteArray answers = exchange(bytes);
    if (!answers.isEmpty() && !answers.startsWith("HTTP/1.1 "))
        fuzzFailure("an answer without a status line");
    // The packets that waited for their password go out; then the server still answers.
    QElapsedTimer waited;
    waited.start();
    while (g_server->engine.pendingPackets() > 0 && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (!exchange("GET /api/v1/openapi.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
             .startsWith("HTTP/1.1 200 "))
        fuzzFailure("the server no longer answers");
    return 0;
}

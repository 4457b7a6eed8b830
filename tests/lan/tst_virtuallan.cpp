/*
 * Checks the virtual LAN from the test process's own side: what it can reach, what names resolve
 * to, and what is left once a LAN is gone. Each test first asks for the sandbox and skips without
 * it, then builds a LAN of its own where it needs one. Outcomes are read as a socket's errno from
 * udpSendError(), as an address from resolve(), or from the output and exit code of the `ip`
 * command.
 */
#include "lan/lantest.h"

#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// errno of sending one UDP datagram to address:port from a connected socket
// and waiting a moment for the answer: 0 when it went out and nothing came back.
int udpSendError(const char* address, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &to.sin_addr);
    int error = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 || ::send(fd, "x", 1, 0) != 1) {
        error = errno;
    } else {
        // A port-unreachable answer turns into the socket's pending error.
        pollfd descriptor{fd, POLLIN, 0};
        char byte;
        // The error wakes poll() although only POLLIN is asked for, and recv() then fails with it.
        // A timeout or a real answer leaves 0.
        if (::poll(&descriptor, 1, 1000) > 0 && ::recv(fd, &byte, 1, 0) < 0)
            error = errno;
    }
    ::close(fd);
    return error;
}

// Gives the first IPv4 address the system resolver finds, or an empty string when the lookup
// fails.
QString resolve(const QString& name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (::getaddrinfo(name.toLatin1().constData(), nullptr, &hints, &result) != 0)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr, text, sizeof text);
    ::freeaddrinfo(result);
    return QString::fromLatin1(text);
}
} // namespace

class TestVirtualLan : public QObject
{
    Q_OBJECT

private slots:
    void nothingLeavesTheSandbox()
    {
        ZUVO_REQUIRE_LAN();
        VirtualLan lan;
        QVERIFY2(lan.isReady(), qPrintable(lan.error()));
        // No route but the LAN's: the machine's resolver cannot even be addressed.
        QCOMPARE(udpSendError("10.255.255.53", 53), ENETUNREACH);
        QCOMPARE(udpSendError("192.0.2.77", 9), 0);
        QVERIFY(resolve(QStringLiteral("quorvel.example.com")).isEmpty());
    }

    void hostsAnswerAndShowTheirMac()
    {
        ZUVO_REQUIRE_LAN();
        VirtualLan lan;
        LanHost* host = lan.addHost(QStringLiteral("192.0.2.11"));
        QVERIFY2(host, qPrintable(lan.error()));
        QVERIFY(QRegularExpression(QStringLiteral("^([0-9a-f]{2}:){5}[0-9a-f]{2}$"))
                    .match(host->macAddress)
                    .hasMatch());

        // A closed UDP port answers with port-unreachable, which a connected socket reports.
        QCOMPARE(udpSendError("192.0.2.11", 7), ECONNREFUSED);
        // The datagram above made the kernel ask for the host's MAC address, so the neighbour
        // table has an entry by now.
        QString neighbours;
        QVERIFY(VirtualLan::run(
            {QStringLiteral("ip"), QStringLiteral("neigh"), QStringLiteral("show"), host->address},
            &neighbours));
        QVERIFY2(neighbours.contains(host->macAddress), qPrintable(neighbours));

        QString listed;
        QVERIFY(lan.runInHost(*host, {QStringLiteral("ip"), QStringLiteral("-4"), QStringLiteral("addr")},
                              &listed));
        QVERIFY(listed.contains(QStringLiteral("192.0.2.11/24")));
    }

    void namesResolveFromThePrivateHostsFile()
    {
        ZUVO_REQUIRE_LAN();
        QVERIFY(LanSandbox::setHostsEntries({{QStringLiteral("pc1.lan"), QStringLiteral("192.0.2.11")}}));
        QCOMPARE(resolve(QStringLiteral("pc1.lan")), QStringLiteral("192.0.2.11"));
        // The second call replaces the first entry, and this running process must see the change
        // at its next lookup.
        QVERIFY(LanSandbox::setHostsEntries({{QStringLiteral("pc1.lan"), QStringLiteral("192.0.2.12")}}));
        QCOMPARE(resolve(QStringLiteral("pc1.lan")), QStringLiteral("192.0.2.12"));
        QCOMPARE(resolve(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    }

    void namespacesGoWithTheLan()
    {
        ZUVO_REQUIRE_LAN();
        {
            // The inner block ends the LAN's life before the checks below.
            VirtualLan lan;
            QVERIFY2(lan.addHost(QStringLiteral("192.0.2.11")), qPrintable(lan.error()));
            QVERIFY2(lan.addHost(QStringLiteral("192.0.2.12")), qPrintable(lan.error()));
        }
        QString names;
        QVERIFY(
            VirtualLan::run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("list")}, &names));
        QCOMPARE(names.trimmed(), QString());
        // `ip link show` fails for a device that does not exist, so failure is the wanted result.
        QVERIFY(!VirtualLan::run(
            {QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("show"), QStringLiteral("br0")}));
    }
};

ZUVO_LAN_TEST_MAIN(TestVirtualLan)
#include "tst_virtuallan.moc"

/*
 * Builds a LAN out of kernel parts by running the `ip` command: a bridge in the process's own
 * network namespace, and for each host a namespace joined to it by a veth pair. Commands that are
 * waited for go through run(); ip() and runInHost() have it put the error text into m_error, which
 * stays until a later failure overwrites it. Nothing is built unless the sandbox is active, and
 * addHost() refuses when the constructor did not finish. The object owns the hosts and the started
 * processes, and its destructor takes them down in an order that matters.
 */
#include "lan/virtuallan.h"

#include "lan/lansandbox.h"

#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace {
const QString Bridge = QStringLiteral("br0");
const QString Ip = QStringLiteral("ip");

QString hostAddressWithPrefix(const QString& address)
{
    return address + QLatin1Char('/') + QString::number(VirtualLan::PrefixLength);
}
} // namespace

// Takes the program from the first element, so `command` must not be empty, and allows it 30
// seconds. `output` is filled on failure too, while `error` is touched only then. When the program
// did not start or ran out of time, the message comes from QProcess, else from the program's
// standard error.
bool VirtualLan::run(const QStringList& command, QString* output, QString* error)
{
    QProcess process;
    process.start(command.first(), command.mid(1));
    const bool finished = process.waitForFinished(30000);
    const bool ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    if (!ok && error)
        *error = command.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                 (finished ? QString::fromLocal8Bit(process.readAllStandardError()).trimmed()
                           : process.errorString());
    return ok;
}

bool VirtualLan::ip(const QStringList& arguments)
{
    return run(QStringList{Ip} + arguments, nullptr, &m_error);
}

VirtualLan::VirtualLan()
{
    if (!LanSandbox::active()) {
        // Outside the sandbox the LAN would be built in the machine's own network.
        m_error = QStringLiteral("no LAN outside the sandbox: ") + LanSandbox::reason();
        return;
    }
    m_ready = ip({QStringLiteral("link"), QStringLiteral("add"), Bridge, QStringLiteral("type"),
                  QStringLiteral("bridge")}) &&
              ip({QStringLiteral("link"), QStringLiteral("set"), Bridge, QStringLiteral("up")}) &&
              ip({QStringLiteral("addr"), QStringLiteral("add"), hostAddressWithPrefix(BridgeAddress),
                  QStringLiteral("dev"), Bridge});
}

VirtualLan::~VirtualLan()
{
    // Programs go first, while the namespaces they run in are still in place.
    for (QProcess* process : std::as_const(m_processes)) {
        process->kill();
        process->waitForFinished(5000);
        delete process;
    }
    // The kernel tears a deleted namespace down later; removing the veth pairs
    // here first frees their names at once for the next LAN.
    for (const auto& host : std::as_const(m_hosts)) {
        // Deleting one end of a veth pair removes the other with it. Results are ignored, since a
        // host whose setup broke off may have no pair yet.
        run({Ip, QStringLiteral("link"), QStringLiteral("del"), host->bridgePort});
        // Named namespaces outlive their processes; they go explicitly.
        run({Ip, QStringLiteral("netns"), QStringLiteral("del"), host->netns});
    }
    if (m_ready)
        run({Ip, QStringLiteral("link"), QStringLiteral("del"), Bridge});
}

LanHost* VirtualLan::addHost(const QString& address)
{
    if (!m_ready)
        return nullptr;
    auto host = std::make_shared<LanHost>();
    // The first host gets h1 and vh1. One that fails after being appended still counts, so the
    // next gets h2 and does not clash with what is left of it.
    const QString number = QString::number(m_hosts.size() + 1);
    host->netns = QStringLiteral("h") + number;
    host->address = address;
    host->bridgePort = QStringLiteral("vh") + number;
    const QString& ns = host->netns;
    if (!ip({QStringLiteral("netns"), QStringLiteral("add"), ns}))
        return nullptr;
    m_hosts.append(host); // from here on the destructor deletes the namespace
    // The far end is created inside the namespace right away, so that every host can call its own
    // end eth0.
    const bool ok = ip({QStringLiteral("link"), QStringLiteral("add"), host->bridgePort,
                        QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
                        QStringLiteral("name"), QStringLiteral("eth0"), QStringLiteral("netns"), ns}) &&
                    ip({QStringLiteral("link"), QStringLiteral("set"), host->bridgePort,
                        QStringLiteral("master"), Bridge, QStringLiteral("up")}) &&
                    ip({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"),
                        QStringLiteral("lo"), QStringLiteral("up")}) &&
                    ip({QStringLiteral("-n"), ns, QStringLiteral("addr"), QStringLiteral("add"),
                        hostAddressWithPrefix(address), QStringLiteral("dev"), QStringLiteral("eth0")}) &&
                    ip({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"),
                        QStringLiteral("eth0"), QStringLiteral("up")});
    if (!ok)
        return nullptr;

    QString link;
    if (!run({Ip, QStringLiteral("-n"), ns, QStringLiteral("-o"), QStringLiteral("link"),
              QStringLiteral("show"), QStringLiteral("dev"), QStringLiteral("eth0")},
             &link, &m_error))
        return nullptr;
    // Six pairs of hex digits and five colons make 17 characters. Without a match the address
    // stays empty.
    static const QRegularExpression ether(QStringLiteral("link/ether ([0-9a-f:]{17})"));
    host->macAddress = ether.match(link).captured(1);
    return host.get();
}

bool VirtualLan::setLinkUp(const LanHost& host, bool up)
{
    if (!ip({QStringLiteral("-n"), host.netns, QStringLiteral("link"), QStringLiteral("set"),
             QStringLiteral("eth0"), up ? QStringLiteral("up") : QStringLiteral("down")}))
        return false;
    if (!up)
        return true;
    // The kernel turns a device on for traffic later (its link watch, up to a second): until then
    // it drops what it should send. Plugged in means the host's end, the bridge's end and the bridge
    // (off while it had no port) all carry packets again.
    const QList<QStringList> devices{
        {QStringLiteral("-n"), host.netns, QStringLiteral("-o"), QStringLiteral("link"),
         QStringLiteral("show"), QStringLiteral("eth0")},
        {QStringLiteral("-o"), QStringLiteral("link"), QStringLiteral("show"), host.bridgePort},
        {QStringLiteral("-o"), QStringLiteral("link"), QStringLiteral("show"), Bridge}};
    // Waits at least 5 seconds in all (500 times 10 ms) before giving up, plus the time the
    // commands take.
    for (int attempt = 0; attempt < 500; ++attempt) {
        bool allUp = true;
        for (const QStringList& device : devices) {
            QString output;
            if (!run(QStringList{Ip} + device, &output, &m_error))
                return false;
            // This is the operational state; the UP among the flags in angle brackets can be there
            // before the device carries packets.
            allUp = allUp && output.contains(QStringLiteral(" state UP "));
        }
        if (allUp)
            return true;
        QThread::msleep(10);
    }
    m_error = QStringLiteral("the link of %1 did not come up").arg(host.netns);
    return false;
}

bool VirtualLan::setAnswersEcho(const LanHost& host, bool answers)
{
    // The setting tells the kernel to ignore echo requests, so the value is inverted: answering is
    // 0, silent is 1.
    return runInHost(host, {QStringLiteral("sysctl"), QStringLiteral("-q"), QStringLiteral("-w"),
                            QStringLiteral("net.ipv4.icmp_echo_ignore_all=") +
                                (answers ? QLatin1Char('0') : QLatin1Char('1'))});
}

bool VirtualLan::dropInHost(const LanHost& host, const QString& match)
{
    // Each successful call adds one more rule, as adding a table or chain that exists already does
    // no harm. "tcp dport 22" ends up as "add rule inet zuvotest input tcp dport 22 drop".
    const QString nft = QStringLiteral("nft");
    return runInHost(host, {nft, QStringLiteral("add table inet zuvotest")}) &&
           runInHost(host, {nft, QStringLiteral("add chain inet zuvotest input "
                                                "{ type filter hook input priority 0 ; }")}) &&
           runInHost(host, {nft, QStringLiteral("add rule inet zuvotest input ") + match +
                                     QStringLiteral(" drop")});
}

bool VirtualLan::changeAddress(LanHost& host, const QString& address)
{
    if (address == host.address)
        return true;
    // Old one first: deleting a subnet's primary address takes its secondaries with it.
    const bool ok =
        ip({QStringLiteral("-n"), host.netns, QStringLiteral("addr"), QStringLiteral("del"),
            hostAddressWithPrefix(host.address), QStringLiteral("dev"), QStringLiteral("eth0")}) &&
        ip({QStringLiteral("-n"), host.netns, QStringLiteral("addr"), QStringLiteral("add"),
            hostAddressWithPrefix(address), QStringLiteral("dev"), QStringLiteral("eth0")});
    // Recorded only after both commands worked, since the next change uses host.address to name
    // the address it deletes.
    if (ok)
        host.address = address;
    return ok;
}

QProcess* VirtualLan::startInHost(const LanHost& host, const QString& program, const QStringList& arguments)
{
    auto* process = new QProcess;
    process->start(Ip, QStringList{QStringLiteral("netns"), QStringLiteral("exec"), host.netns, program} +
                           arguments);
    // Waits for `ip` itself to start, not for the program to be ready, for instance to listen on
    // its port.
    if (!process->waitForStarted(10000)) {
        m_error = program + QStringLiteral(": ") + process->errorString();
        delete process;
        return nullptr;
    }
    // From here on the LAN owns the process: the destructor kills and deletes it, so the caller
    // must not.
    m_processes.append(process);
    return process;
}

bool VirtualLan::runInHost(const LanHost& host, const QStringList& command, QString* output)
{
    return run(QStringList{Ip, QStringLiteral("netns"), QStringLiteral("exec"), host.netns} + command, output,
               &m_error);
}

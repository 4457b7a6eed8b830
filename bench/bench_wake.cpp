// Waking 1,000 hosts sends 2,000 packets: the second packet of every host
// waits 0.2 s, and all hosts share that pause, so the whole wake takes about
// 0.2 s plus sending time (goal: at most 0.3 s). For comparison, in the same
// run: Debian's wakeonlan sending 1,000 packets from a file. Then both as whole
// processes in turn: `zuvo /Wake /WakeFile FILE /Close` (1,000 hosts, 2,000
// packets) beside wakeonlan. Every packet goes to the loopback address only.
#include "benchsandbox.h"
#include "core/consoleprompts.h"
#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "inturn.h"
#include "lang/language.h"
#include "shell/zuvohome.h"
#include "wake/packetsocket.h"
#include "wake/wakeengine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int Hosts = 1000;

// Counts the datagrams that arrive on a loopback port, on a thread of its own so that none are dropped.
class Counter
{
public:
    Counter()
    {
        m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int buffer = 8 << 20;
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        timeval wait{0, 20000};
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            char packet[512];
            while (!m_stop) {
                if (::recv(m_socket, packet, sizeof packet, 0) == 102)
                    ++m_count;
            }
        });
    }
    ~Counter()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
    }
    quint16 port() const { return m_port; }
    // Waits until `expected` packets have come or nothing more arrives; the number counted.
    int take(int expected)
    {
        int last = -1;
        for (int idle = 0; idle < 10 && m_count < expected; ++idle) {
            if (m_count != last)
                idle = 0;
            last = m_count;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return m_count.exchange(0);
    }

private:
    int m_socket = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_count{0};
    std::thread m_thread;
};

QString macOf(int i)
{
    return QStringLiteral("02:00:00:00:%1:%2")
        .arg((i >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(i & 0xFF, 2, 16, QLatin1Char('0'));
}

void WakeThousandHosts(benchmark::State& state)
{
    Counter counter;
    Language lang;
    LogWriter log(lang);
    ConsolePrompts prompts(log);
    Services services{log, lang, prompts};
    HostInventory inventory;
    inventory.hostTable.resize(Hosts);
    for (int i = 0; i < Hosts; ++i) {
        HostRecord host;
        host.hostName = QStringLiteral("host-%1").arg(i);
        host.macAddress = macOf(i);
        host.ipAddress = host.subnetAddress = QStringLiteral("127.0.0.1");
        host.subnetMask = QStringLiteral("255.255.255.255");
        inventory.hostTable.store(i, host);
    }
    inventory.hostCount = Hosts;
    PacketSocket socket;
    WakeSettings settings;
    settings.destinationPort = counter.port();
    WakeEngine engine(services, inventory, socket, [&] { return settings; });

    double firstPacketsMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < Hosts; ++i)
            engine.wakeHost(i, false);
        firstPacketsMs += double(clock.nsecsElapsed()) / 1e6;
        engine.waitForPendingPackets();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        const int received = counter.take(2 * Hosts);
        if (received != 2 * Hosts)
            state.SkipWithError("not every packet arrived");
    }
    state.counters["packets"] = 2 * Hosts;
    // The part of the time that is sending (the first packets of all wakes), beside the shared pause.
    state.counters["first_1000_ms"] = firstPacketsMs / double(state.iterations());
}

void WakeonlanThousandPackets(benchmark::State& state)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("wakeonlan"));
    if (program.isEmpty()) {
        state.SkipWithError("wakeonlan is not installed (apt-get install wakeonlan)");
        return;
    }
    Counter counter;
    QTemporaryFile file;
    if (!file.open()) {
        state.SkipWithError("no temporary file");
        return;
    }
    {
        QTextStream out(&file);
        for (int i = 0; i < Hosts; ++i)
            out << macOf(i) << '\t' << "127.0.0.1" << '\t' << counter.port() << '\n';
    }
    file.flush();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess wakeonlan;
        wakeonlan.start(program, {QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                  QString::number(counter.port()), QStringLiteral("-f"), file.fileName()});
        wakeonlan.waitForFinished(60000);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        const int received = counter.take(Hosts);
        if (wakeonlan.exitCode() != 0 || received != Hosts)
            state.SkipWithError("wakeonlan did not send every packet");
    }
    state.counters["packets"] = Hosts;
}

// zuvo's /Close run and wakeonlan, whole processes in turn, each run's packets counted.
bool compareWholeProcesses()
{
    Counter counter;
    ZuvoHome home;
    home.setSettings({{QStringLiteral("ZuvoDestinationPort"), QString::number(counter.port())}});
    QList<ZuvoHome::Host> hosts;
    for (int i = 0; i < Hosts; ++i)
        hosts.append({QStringLiteral("host-%1").arg(i), macOf(i), {}, QStringLiteral("127.0.0.1")});
    const QString file = home.writeHostsFile(QStringLiteral("hosts.xml"), hosts);
    QFile list(home.path(QStringLiteral("wakeonlan.txt")));
    if (!list.open(QIODevice::WriteOnly))
        return false;
    {
        QTextStream out(&list);
        for (int i = 0; i < Hosts; ++i)
            out << macOf(i) << '\t' << "127.0.0.1" << '\t' << counter.port() << '\n';
    }
    list.close();
    const QString program = QStandardPaths::findExecutable(QStringLiteral("wakeonlan"));
    if (program.isEmpty()) {
        std::printf("whole processes: wakeonlan is not installed (apt-get install wakeonlan)\n");
        return true;
    }
    QProcess zuvoProcess;
    home.prepare(zuvoProcess);
    const auto packets = [&counter](int expected) {
        return [&counter, expected](const QByteArray&, int exitCode) {
            const int received = counter.take(expected);
            return exitCode == 0 && received == expected ? QString()
                                                         : QStringLiteral("exit code %1, %2 of %3 packets")
                                                               .arg(exitCode)
                                                               .arg(received)
                                                               .arg(expected);
        };
    };
    QList<InTurnSide> sides(2);
    sides[0].label = QStringLiteral("zuvo /Wake /WakeFile F /Close (2,000 packets)");
    sides[0].program = zuvoProcess.program();
    sides[0].environment = zuvoProcess.processEnvironment();
    sides[0].arguments = {QStringLiteral("/Wake"), QStringLiteral("/WakeFile"), file,
                          QStringLiteral("/Close")};
    sides[0].judge = packets(2 * Hosts);
    sides[1].label = QStringLiteral("wakeonlan -f F (1,000 packets)");
    sides[1].program = program;
    sides[1].arguments = {QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                          QStringLiteral("-p"), QString::number(counter.port()),
                          QStringLiteral("-f"), list.fileName()};
    sides[1].judge = packets(Hosts);
    QString load;
    if (!runInTurn(sides, 5, {}, load))
        return false;
    printInTurn("waking 1,000 hosts", sides, load);
    return true;
}

} // namespace

BENCHMARK(WakeThousandHosts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(WakeonlanThousandPackets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    if (!enterBenchSandbox("bench_wake"))
        return RefusedExitCode;
    QCoreApplication application(argc, argv); // the second packets are sent from its event loop
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return compareWholeProcesses() ? 0 : 1;
}

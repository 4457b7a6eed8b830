// Every benchmark program keeps its packets inside a sandbox of its own. This test's namespace has a
// default route to a link of its own, which counts what it is given; each program of the build's bench
// folder runs here for a while: it must move into a network namespace of its own at once, and
// nothing may leave by the dummy route. Where it cannot have a sandbox (an unprivileged user) it
// must refuse to run.
#include "lan/lantest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The default route's link, its far end and the namespace that holds that end.
const QString LeakLink = QStringLiteral("zuvoleak0");
const QString SinkLink = QStringLiteral("zuvoleak1");
const QString SinkNamespace = QStringLiteral("zuvosink");
// How long each program runs once it has left this namespace: long enough to set up and begin probing.
constexpr int RunMs = 3000;

// Packets handed to the link so far, from this namespace's /proc/net/dev (sysfs would show the
// machine's links).
qint64 sentPackets(const QString& link)
{
    QFile dev(QStringLiteral("/proc/self/net/dev"));
    if (!dev.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : dev.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != link.toLatin1())
            continue;
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        return fields.size() > 9 ? fields.at(9).toLongLong() : -1; // receive: 8 fields; then bytes, packets
    }
    return -1;
}

// "net:[inode]" of the process's network namespace; empty once it is gone.
QByteArray netNamespace(qint64 pid)
{
    char target[64] = {};
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/ns/net";
    const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
    return length > 0 ? QByteArray(target, length) : QByteArray();
}

qsizetype benchRows()
{
    QTest::addColumn<QString>("program");
    const QDir dir(QStringLiteral(ZUVO_BENCH_DIR));
    const QStringList programs =
        dir.entryList({QStringLiteral("bench_*")}, QDir::Files | QDir::Executable, QDir::Name);
    for (const QString& name : programs)
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
    return programs.size();
}

// The program in a process group of its own, so that what it started goes with it.
void startInOwnGroup(QProcess& process, const QString& program, const QStringList& arguments = {})
{
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
}

void endGroup(QProcess& process)
{
    if (process.processId() > 0)
        ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
    process.waitForFinished(10000);
}

} // namespace

class TestBenchSandbox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ZUVO_REQUIRE_LAN();
        QString error;
        // A veth link whose far end sits in a namespace of its own, without ARP (frames go out at once)
        // and without IPv6 (its own router solicitations would count).
        const QString ip = QStringLiteral("ip");
        for (const QStringList& command :
             {QStringList{ip, QStringLiteral("link"), QStringLiteral("add"), LeakLink, QStringLiteral("type"),
                          QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), SinkLink},
              QStringList{ip, QStringLiteral("netns"), QStringLiteral("add"), SinkNamespace},
              QStringList{ip, QStringLiteral("link"), QStringLiteral("set"), SinkLink,
                          QStringLiteral("netns"), SinkNamespace},
              QStringList{ip, QStringLiteral("-n"), SinkNamespace, QStringLiteral("link"),
                          QStringLiteral("set"), SinkLink, QStringLiteral("up")},
              QStringList{QStringLiteral("sysctl"), QStringLiteral("-qw"),
                          QStringLiteral("net.ipv6.conf.%1.disable_ipv6=1").arg(LeakLink)},
              QStringList{ip, QStringLiteral("link"), QStringLiteral("set"), LeakLink, QStringLiteral("arp"),
                          QStringLiteral("off")},
              QStringList{ip, QStringLiteral("addr"), QStringLiteral("add"),
                          QStringLiteral("198.51.100.1/24"), QStringLiteral("dev"), LeakLink},
              QStringList{ip, QStringLiteral("link"), QStringLiteral("set"), LeakLink, QStringLiteral("up")},
              QStringList{ip, QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("default"),
                          QStringLiteral("dev"), LeakLink}})
            QVERIFY2(VirtualLan::run(command, nullptr, &error), qPrintable(error));

        // The count sees what takes the default route: one datagram to an address routed nowhere else.
        const qint64 before = sentPackets(LeakLink);
        QVERIFY(before >= 0);
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        ::inet_pton(AF_INET, "203.0.113.9", &to.sin_addr);
        QCOMPARE(::sendto(fd, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), ssize_t(1));
        ::close(fd);
        QTRY_COMPARE(sentPackets(LeakLink), before + 1);
    }

    void cleanupTestCase()
    {
        if (LanSandbox::active())
            VirtualLan::run(
                {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("del"), SinkNamespace});
    }

    void staysInItsOwnNamespace_data()
    {
        QVERIFY2(benchRows() > 0, "no benchmark programs in " ZUVO_BENCH_DIR);
    }
    void staysInItsOwnNamespace()
    {
        ZUVO_REQUIRE_LAN();
        QFETCH(QString, program);
        const QByteArray ours = netNamespace(::getpid());
        const qint64 before = sentPackets(LeakLink);

        QProcess bench;
        startInOwnGroup(bench, program);
        QVERIFY2(bench.waitForStarted(10000), qPrintable(bench.errorString()));
        QElapsedTimer clock;
        clock.start();
        bool moved = false;
        while (!moved && bench.state() == QProcess::Running && clock.elapsed() < 20000) {
            const QByteArray now = netNamespace(bench.processId());
            moved = !now.isEmpty() && now != ours;
            if (!moved)
                QThread::msleep(5);
        }
        const QByteArray early = bench.readAllStandardError();
        if (moved)
            bench.waitForFinished(RunMs);
        endGroup(bench);
        QVERIFY2(moved, qPrintable(QStringLiteral("%1 ran in this test's network namespace: %2")
                                       .arg(QFileInfo(program).fileName(), QString::fromLocal8Bit(early))));
        QCOMPARE(sentPackets(LeakLink) - before, qint64(0));
    }

    // The host list's window, shared by its benchmarks, outlived the QApplication and crashed the
    // program at exit, so that run-benchmarks.sh stopped after it.
    void hostListBenchEndsCleanly()
    {
        ZUVO_REQUIRE_LAN();
        QProcess bench;
        startInOwnGroup(bench, QStringLiteral(ZUVO_BENCH_DIR "/bench_hostlist"),
                        {QStringLiteral("--benchmark_filter=^RefreshHostList/")});
        const bool finished = bench.waitForFinished(120000);
        endGroup(bench);
        QVERIFY2(finished, "bench_hostlist did not end");
        QCOMPARE(bench.exitStatus(), QProcess::NormalExit);
        QCOMPARE(bench.exitCode(), 0);
    }

    void refusesWithoutItsSandbox_data()
    {
        QVERIFY2(benchRows() > 0, "no benchmark programs in " ZUVO_BENCH_DIR);
    }
    void refusesWithoutItsSandbox()
    {
        ZUVO_REQUIRE_LAN();
        QFETCH(QString, program);
        const qint64 before = sentPackets(LeakLink);
        QProcess bench;
        startInOwnGroup(bench, QStringLiteral("setpriv"),
                        {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                         QStringLiteral("--clear-groups"), program});
        const bool finished = bench.waitForFinished(30000);
        endGroup(bench);
        QVERIFY2(finished, "it ran without a sandbox");
        QCOMPARE(bench.exitCode(),
                 LanSandbox::SkippedExitCode); // what the benchmarks end with when they refuse
        QVERIFY(bench.readAllStandardError().contains("refuses to run outside a network namespace"));
        QCOMPARE(sentPackets(LeakLink) - before, qint64(0));
    }
};

ZUVO_LAN_TEST_MAIN(TestBenchSandbox)
#include "tst_benchsandbox.moc"

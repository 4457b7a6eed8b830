#include "lan/lansandbox.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool g_active = false;
QString g_reason = QStringLiteral("LanSandbox::enter() was not called");
bool g_skipped = false;

QString systemError(const char* what)
{
    return QString::fromLocal8Bit(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Writes all of `content` through repeated write() calls, as one call may take only part of it.
// Without O_CREAT in `flags` the file must exist already. The result of close() counts too, since
// a write error may surface only there.
bool writeWhole(const char* path, const QByteArray& content, int flags)
{
    const int fd = ::open(path, flags | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t n =
            ::write(fd, content.constData() + written, static_cast<size_t>(content.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes are still left at this point, so a 0 is taken as failure rather than retried
        // without end.
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        written += n;
    }
    return ::close(fd) == 0;
}

// Shadows `target` with a file of our own. The source is unlinked at once:
// the mount keeps it alive, and nothing is left behind in /tmp.
bool shadowFile(const char* target, const QByteArray& content, QString& error)
{
    char source[] = "/tmp/zuvo-lan-XXXXXX";
    const int fd = ::mkstemp(source);
    if (fd < 0) {
        error = systemError("mkstemp");
        return false;
    }
    ::close(fd);
    // Inside another sandbox (a test that runs a program which enters its own) the target is that
    // sandbox's shadow, whose source is gone: a bind over it fails with ENOENT. Our mount namespace
    // is private, so taking the shadow away here touches nobody else.
    ::umount2(target, MNT_DETACH);
    const bool ok = writeWhole(source, content, O_TRUNC) && ::chmod(source, 0644) == 0 &&
                    ::mount(source, target, nullptr, MS_BIND, nullptr) == 0;
    if (!ok)
        error = systemError(target);
    ::unlink(source);
    return ok;
}

QByteArray baseHosts()
{
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    QByteArray hosts = "127.0.0.1 localhost\n";
    // A machine named localhost is already covered by the first line.
    if (name[0] != '\0' && std::strcmp(name, "localhost") != 0)
        hosts += "127.0.0.1 " + QByteArray(name) + '\n';
    return hosts;
}

bool loopbackUp(QString& error)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = systemError("socket");
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The flags are read first so that setting IFF_UP keeps the others.
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    if (!ok)
        error = systemError("loopback up");
    ::close(fd);
    return ok;
}

bool enterNamespaces(QString& error)
{
    if (::geteuid() != 0) {
        error = QStringLiteral(
            "the virtual LAN needs root (network namespaces); run the test as root, as CI does");
        return false;
    }
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
        error = systemError("unshare(CLONE_NEWNET | CLONE_NEWNS)");
        return false;
    }
    // Our mounts must not reach the machine's mount namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        error = systemError("making / private");
        return false;
    }
    ::mkdir("/run/netns", 0755);
    if (::mount("zuvo-lan", "/run/netns", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=0755") != 0) {
        error = systemError("tmpfs on /run/netns");
        return false;
    }
    return shadowFile("/etc/hosts", baseHosts(), error) &&
           shadowFile("/etc/resolv.conf", "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n", error) &&
           loopbackUp(error);
}

} // namespace

bool LanSandbox::enter()
{
    if (g_active)
        return true;
    QString error;
    g_active = enterNamespaces(error);
    g_reason = g_active ? QString() : error;
    return g_active;
}

bool LanSandbox::active()
{
    return g_active;
}

QString LanSandbox::reason()
{
    return g_reason;
}

void LanSandbox::noteSkipped()
{
    g_skipped = true;
}

int LanSandbox::exitCode(int failures)
{
    // A failure count of 77 is returned as 78, so that 77 stands for a skip alone.
    if (failures != 0)
        return failures == SkippedExitCode ? SkippedExitCode + 1 : failures;
    return g_skipped ? SkippedExitCode : 0;
}

bool LanSandbox::setHostsEntries(const QList<std::pair<QString, QString>>& entries)
{
    if (!g_active)
        return false; // never touch the machine's own /etc/hosts
    QByteArray hosts = baseHosts();
    for (const auto& [name, address] : entries)
        hosts += address.toLatin1() + ' ' + name.toLatin1() + '\n';
    // Written in place: the bind mount holds this very file.
    return writeWhole("/etc/hosts", hosts, O_TRUNC);
}

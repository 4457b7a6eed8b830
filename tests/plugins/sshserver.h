#pragma once

#include "lan/virtuallan.h"
#include "sshpower/sshinvocation.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// A real OpenSSH server in a host of the virtual LAN, with a host key,
// configuration and account of its own, all in a temporary folder. The
// account (User, uid 4242) exists only in this process's mount namespace: a
// copy of /etc/passwd is mounted over the real one. Its login shell records
// every call's arguments as one line "[arg1][arg2]…" and runs nothing but
// the plug-in's start marker (echo, as a shell would); the command "drop"
// makes it kill its session a second later, as a host that goes down while
// the command runs, "refuse" fails like sudo without a password (and a terminal
// escape after its words), and "hang" takes 15 seconds. The connection test's
// "sudo -n -l" script runs in sh, with a sudo that allows "systemctl
// poweroff" and "systemctl reboot" only. `extraConfig` goes
// at the end of sshd_config (a ForceCommand, a Match block).
class SshServer
{
public:
    static inline const QString User = QStringLiteral("quorveltest");
    static constexpr uid_t Uid = 4242;

    QString error() const { return m_error; }
    // The private key the account accepts, and one it does not.
    QString clientKey() const { return m_dir.filePath(QStringLiteral("client_key")); }
    QString otherKey() const { return m_dir.filePath(QStringLiteral("other_key")); }
    // A known-hosts line for `name` with this server's host key.
    QString knownHostsLine(const QString& name) const
    {
        QFile pub(m_dir.filePath(QStringLiteral("host_key.pub")));
        if (!pub.open(QIODevice::ReadOnly))
            return {};
        const QStringList fields = QString::fromLatin1(pub.readAll()).trimmed().split(QLatin1Char(' '));
        return fields.size() < 2 ? QString()
                                 : name + QLatin1Char(' ') + fields.at(0) + QLatin1Char(' ') + fields.at(1);
    }
    // The fingerprint of the host key as ssh-keygen prints it ("SHA256:…").
    QString hostKeyFingerprint() const
    {
        QString output;
        if (!VirtualLan::run({QStringLiteral("ssh-keygen"), QStringLiteral("-l"), QStringLiteral("-f"),
                              m_dir.filePath(QStringLiteral("host_key.pub"))},
                             &output))
            return {};
        return output.section(QLatin1Char(' '), 1, 1);
    }

    bool start(VirtualLan& lan, const LanHost& host, const QString& extraConfig = {})
    {
        const QString root = m_dir.path();
        // The account must reach its home, its shell and the record file.
        ::chmod(QFile::encodeName(root).constData(), 0755);
        for (const char* key : {"host_key", "client_key", "other_key"}) {
            if (!run({QStringLiteral("ssh-keygen"), QStringLiteral("-q"), QStringLiteral("-t"),
                      QStringLiteral("ed25519"), QStringLiteral("-N"), QString(), QStringLiteral("-f"),
                      m_dir.filePath(QLatin1String(key))}))
                return false;
        }
        if (!QFile::copy(clientKey() + QStringLiteral(".pub"),
                         m_dir.filePath(QStringLiteral("authorized_keys"))))
            return fail(QStringLiteral("authorized_keys could not be written"));
        const QString shell = m_dir.filePath(QStringLiteral("record-shell"));
        if (!write(shell,
                   "#!/bin/sh\n"
                   "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" +
                       recordFile().toUtf8() +
                       "'\n"
                       "echo >> '" +
                       recordFile().toUtf8() +
                       "'\n"
                       "command=\"$2\"\n"
                       "marker=\"echo '" +
                       QByteArray(StartedMarker) +
                       "'; \"\n"
                       "case \"$command\" in \"$marker\"*)\n"
                       "  echo '" +
                       QByteArray(StartedMarker) +
                       "'; command=\"${command#\"$marker\"}\" ;;\n"
                       "esac\n"
                       "case \"$command\" in\n"
                       "*'sudo -n -l'*) PATH='" +
                       m_dir.filePath(QStringLiteral("bin")).toUtf8() +
                       ":'\"$PATH\" exec sh -c \"$command\" ;;\n"
                       "drop) sleep 1; kill -9 $PPID ;;\n"
                       "refuse) printf 'sudo: a password is required\\033[2J\\n' >&2; exit 1 ;;\n"
                       "hang) exec sleep 15 ;;\n"
                       "esac\n",
                   0755) ||
            !write(recordFile(), {}, 0666))
            return false;
        // sudo as a host whose sudoers allow poweroff and reboot without a password, nothing else.
        QDir(root).mkdir(QStringLiteral("bin"));
        if (!write(m_dir.filePath(QStringLiteral("bin/sudo")),
                   "#!/bin/sh\n"
                   "[ \"$1 $2\" = '-n -l' ] || exit 1\n"
                   "shift 2\n"
                   "case \"$*\" in 'systemctl poweroff'|'systemctl reboot') exit 0 ;; esac\n"
                   "echo 'sudo: a password is required' >&2; exit 1\n",
                   0755))
            return false;
        QDir(root).mkdir(QStringLiteral("home"));
        ::chown(QFile::encodeName(m_dir.filePath(QStringLiteral("home"))).constData(), Uid, Uid);

        // The account, visible to this process and the LAN's hosts only.
        QFile passwd(QStringLiteral("/etc/passwd"));
        if (!passwd.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("/etc/passwd cannot be read"));
        const QString ownPasswd = m_dir.filePath(QStringLiteral("passwd"));
        if (!write(ownPasswd,
                   passwd.readAll() + QStringLiteral("%1:x:%2:%2::%3:%4\n")
                                          .arg(User)
                                          .arg(Uid)
                                          .arg(m_dir.filePath(QStringLiteral("home")), shell)
                                          .toUtf8(),
                   0644))
            return false;
        if (::mount(QFile::encodeName(ownPasswd).constData(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0)
            return fail(QStringLiteral("/etc/passwd could not be shadowed"));
        m_passwdMounted = true;
        // sshd's privilege separation folder, private to this namespace.
        ::mkdir("/run/sshd", 0755);
        if (::mount("zuvo-sshd", "/run/sshd", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=0755") != 0)
            return fail(QStringLiteral("no tmpfs on /run/sshd"));
        m_runMounted = true;

        const QString config = m_dir.filePath(QStringLiteral("sshd_config"));
        if (!write(config,
                   QStringLiteral("Port 22\nListenAddress %2\nHostKey %1/host_key\nPidFile %1/sshd.pid\n"
                                  "AuthorizedKeysFile %1/authorized_keys\nStrictModes no\nUsePAM no\n"
                                  "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                                  "PubkeyAuthentication yes\nAllowUsers %3\nPermitRootLogin no\n%4\n")
                       .arg(root, host.address, User, extraConfig)
                       .toUtf8(),
                   0644))
            return false;
        m_sshd = lan.startInHost(host, QStringLiteral("/usr/sbin/sshd"),
                                 {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config});
        if (!m_sshd)
            return fail(lan.error());
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            QTcpSocket socket;
            socket.connectToHost(host.address, 22);
            if (socket.waitForConnected(500))
                return true;
            if (m_sshd->state() == QProcess::NotRunning)
                return fail(QStringLiteral("sshd ended: ") + QString::fromLocal8Bit(m_sshd->readAll()));
            QThread::msleep(100);
        }
        return fail(QStringLiteral("sshd did not answer on port 22"));
    }

    QString recordFile() const { return m_dir.filePath(QStringLiteral("recorded.txt")); }
    QStringList recorded() const
    {
        QFile file(recordFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // sshd by its PID (ip netns exec became sshd); then the mounts go.
    ~SshServer()
    {
        if (m_sshd && m_sshd->processId() > 0) {
            ::kill(pid_t(m_sshd->processId()), SIGTERM);
            m_sshd->waitForFinished(5000);
        }
        if (m_runMounted)
            ::umount2("/run/sshd", MNT_DETACH);
        if (m_passwdMounted)
            ::umount2("/etc/passwd", MNT_DETACH);
    }

private:
    bool fail(const QString& error)
    {
        m_error = error;
        return false;
    }
    bool run(const QStringList& command)
    {
        QString error;
        return VirtualLan::run(command, nullptr, &error) || fail(error);
    }
    bool write(const QString& path, const QByteArray& content, int mode)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return fail(path + QStringLiteral(" could not be written"));
        file.close();
        return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0 || fail(path);
    }

    QTemporaryDir m_dir;
    QString m_error;
    QProcess* m_sshd = nullptr;
    bool m_passwdMounted = false;
    bool m_runMounted = false;
};

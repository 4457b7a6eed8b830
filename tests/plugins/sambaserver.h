/*
 * Runs a real smbd for tests and reads back the shutdown requests it received. start() has to come
 * first: it writes the script and the configuration, adds the account with smbpasswd, launches
 * smbd in the LAN host and returns true once port 445 accepts a connection. From then on smbd runs
 * the script for a shutdown request, the script appends to the record file, and recorded() reads
 * that file. The path of the configuration ties start() to the destructor, which searches the
 * running processes for it to find what must be ended.
 */
#pragma once

#include "lan/virtuallan.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

// A real Samba server in a host of the virtual LAN, with a private
// configuration (every state folder in a temporary folder) and a shutdown
// script that records what it was asked: "%r %f %z" (reboot, force, comment).
// The account "root" has the password given to start().
class SambaServer
{
public:
    QString recordFile() const { return m_dir.filePath(QStringLiteral("recorded.txt")); }
    QString configFile() const { return m_dir.filePath(QStringLiteral("smb.conf")); }
    QString error() const { return m_error; }

    bool start(VirtualLan& lan, const LanHost& host, const QString& password)
    {
        const QString root = m_dir.path();
        // These exist before smbpasswd and smbd run, because the configuration below points both
        // programs into them; the password database, for one, goes into "private".
        for (const char* sub : {"private", "lock", "state", "cache", "pid", "ncalrpc"})
            QDir(root).mkpath(QLatin1String(sub));
        QFile script(m_dir.filePath(QStringLiteral("record.sh")));
        if (!script.open(QIODevice::WriteOnly))
            return false;
        // Each run appends one line with the arguments joined by blanks: called with -r, -f and
        // bye, the script adds "-r -f bye".
        script.write(QByteArray(QByteArray("#!/bin/sh\necho \"$@\" >> \"") + recordFile().toUtf8() +
                                QByteArray("\"\n")));
        script.close();
        // A newly written file has no execute permission, and smbd has to run this one as a
        // command.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        QFile config(configFile());
        if (!config.open(QIODevice::WriteOnly))
            return false;
        // arg() fills in only the numbered places, %1 with the folder and %2 with the host's
        // address; %m, %r, %f and %z stay as they are for Samba to replace. With NetBIOS off and a
        // single port, 445 is the one port to wait for.
        config.write(QStringLiteral("[global]\n"
                                    "workgroup = TESTLAN\nnetbios name = WINPC\n"
                                    "server role = standalone server\n"
                                    "passdb backend = tdbsam:%1/private/passdb.tdb\n"
                                    "private dir = %1/private\nlock directory = %1/lock\n"
                                    "state directory = %1/state\ncache directory = %1/cache\n"
                                    "pid directory = %1/pid\nncalrpc dir = %1/ncalrpc\n"
                                    "binddns dir = %1/state\nlog file = %1/log.%m\n"
                                    "interfaces = %2/24\nbind interfaces only = yes\n"
                                    "disable netbios = yes\nsmb ports = 445\n"
                                    "shutdown script = %1/record.sh %r %f %z\n")
                         .arg(root, host.address)
                         .toUtf8());
        // Closing writes out the buffered text, so both programs started below read the whole
        // configuration.
        config.close();

        QProcess smbpasswd;
        smbpasswd.start(QStringLiteral("smbpasswd"),
                        {QStringLiteral("-c"), configFile(), QStringLiteral("-a"), QStringLiteral("-s"),
                         QStringLiteral("root")});
        // With -s smbpasswd reads from standard input and wants the new password twice, one per
        // line.
        smbpasswd.write((password + QLatin1Char('\n') + password + QLatin1Char('\n')).toUtf8());
        smbpasswd.closeWriteChannel();
        if (!smbpasswd.waitForFinished(20000) || smbpasswd.exitCode() != 0) {
            m_error =
                QStringLiteral("smbpasswd: ") + QString::fromLocal8Bit(smbpasswd.readAllStandardError());
            return false;
        }
        // A session of its own: when smbd ends it signals its whole process group.
        m_smbd = lan.startInHost(host, QStringLiteral("setsid"),
                                 {QStringLiteral("smbd"), QStringLiteral("--foreground"),
                                  QStringLiteral("--no-process-group"), QStringLiteral("-s"), configFile()});
        // A null process means that the launch failed; the LAN object has the reason.
        if (!m_smbd) {
            m_error = lan.error();
            return false;
        }
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            QTcpSocket socket;
            socket.connectToHost(host.address, 445);
            // A refused connection returns at once, so the pause below keeps the loop from
            // spinning while smbd is still starting.
            if (socket.waitForConnected(500))
                return true;
            QThread::msleep(200);
        }
        m_error = QStringLiteral("smbd did not answer on port 445");
        return false;
    }

    // The script creates the file on its first run, so an empty list also means that no shutdown
    // was asked for yet.
    QStringList recorded() const
    {
        QFile file(recordFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // smbd first, then the RPC helpers it started (found by this configuration's path), each by PID.
    ~SambaServer()
    {
        // processId() is 0 once the process has ended, and kill() with 0 would signal the test's
        // own process group.
        if (m_smbd && m_smbd->processId() > 0)
            ::kill(pid_t(m_smbd->processId()), SIGTERM);
        QDeadlineTimer deadline(5000);
        // smbd has the configuration's path among its arguments too, so this loop waits for it as
        // well as for its helpers.
        QList<pid_t> left = helpers();
        while (!left.isEmpty() && !deadline.hasExpired()) {
            for (const pid_t pid : left)
                ::kill(pid, SIGTERM);
            QThread::msleep(100);
            left = helpers();
        }
        // Looked up afresh, so that only processes still there after the five seconds are killed.
        for (const pid_t pid : helpers())
            ::kill(pid, SIGKILL);
    }

private:
    // Processes whose command line names this server's configuration.
    QList<pid_t> helpers() const
    {
        QList<pid_t> pids;
        const QByteArray needle = configFile().toUtf8();
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& entry : entries) {
            bool isPid = false;
            // Entries such as "self" are not numbers and drop out here; the test's own PID is left
            // out so that it cannot signal itself.
            const pid_t pid = pid_t(entry.toInt(&isPid));
            if (!isPid || pid == ::getpid())
                continue;
            QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
            // A process that ended after the listing fails to open and is passed over.
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle))
                pids.append(pid);
        }
        return pids;
    }

    // Destroyed after the destructor's body has run, so the folder goes only when the processes
    // using it have been signalled.
    QTemporaryDir m_dir;
    QString m_error;
    QProcess* m_smbd = nullptr;
};

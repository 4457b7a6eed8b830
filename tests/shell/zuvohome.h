#pragma once

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sys/stat.h>

// A home of its own for one run of the built zuvo: config, runtime and data
// folders, hosts files and a log file, all in a temporary folder.
class ZuvoHome
{
public:
    // One entry for writeHostsFile. The values go into the XML as they are, so they must not
    // contain characters such as < or & that need escaping.
    struct Host
    {
        QString name;
        QString mac;
        QString groups;
        QString address = QStringLiteral("127.0.0.1");
    };

    ZuvoHome()
    {
        for (const char* sub : {"config", "runtime", "data"})
            QDir(m_dir.path()).mkpath(QLatin1String(sub));
        // QStandardPaths expects the runtime folder to be open to its owner only.
        QFile::setPermissions(path(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // No questions that would stop a window from coming up, no splash.
        setSettings({{QStringLiteral("FirstStart"), QStringLiteral("0")},
                     {QStringLiteral("DisableSplashscreen"), QStringLiteral("1")},
                     {QStringLiteral("CheckForUpdate"), QStringLiteral("0")}});
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString logFile() const { return path(QStringLiteral("zuvo.log")); }
    // The part before the first slash must match the folder that prepare() sets as
    // XDG_CONFIG_HOME, or zuvo would not see these settings.
    QString settingsFile() const { return path(QStringLiteral("config/Tessvan/Quorvel.conf")); }
    QString lockFile() const { return path(QStringLiteral("runtime/DornquillToolApp.lock")); }

    // Adds to what is there: keys that are not named keep their values, those from the constructor
    // included. The file is written at the latest when `settings` goes out of scope, so it is
    // complete before a later run starts.
    void setSettings(const QList<std::pair<QString, QString>>& values)
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        for (const auto& [key, value] : values)
            settings.setValue(QStringLiteral("Settings/") + key, value);
    }

    // A hosts file in the XML format, marked so that a rewrite by the program shows.
    QString writeHostsFile(const QString& name, const QList<Host>& hosts, const QStringList& groups = {})
    {
        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                     "<!-- written by the test -->\n<Dornquill>\n<Hosts>\n");
        for (const Host& h : hosts) {
            xml += QStringLiteral(
                       "<Host><HostName>%1</HostName><IPAddress>%2</IPAddress>"
                       "<MACAddress>%3</MACAddress><SubnetAddress>%2</SubnetAddress>"
                       "<SubnetMask>255.255.255.255</SubnetMask><IsDynamicHost>0</IsDynamicHost>"
                       "<WakeOnAlarm>0</WakeOnAlarm><Comment/><Groups>%4</Groups>"
                       "<ConnectionType>0</ConnectionType><IconFile/><GridPositionX>0</GridPositionX>"
                       "<GridPositionY>0</GridPositionY><NotifyOnStateChanges>0</NotifyOnStateChanges>")
                       .arg(h.name, h.address, h.mac, h.groups) +
                   timerXml() + QStringLiteral("</Host>\n");
        }
        xml += QStringLiteral("</Hosts>\n<Groups><ActiveGroups/>\n");
        for (const QString& g : groups)
            xml += QStringLiteral("<Group><GroupName>%1</GroupName><WakeOnAlarm>0</WakeOnAlarm><Comment/>")
                       .arg(g) +
                   timerXml() + QStringLiteral("</Group>\n");
        xml += QStringLiteral("</Groups>\n</Dornquill>\n");
        const QString file = path(name);
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(xml.toUtf8());
        out.close();
        m_writtenInodes[file] = inodeOf(file);
        return file;
    }

    // A save keeps the file's comment, but always puts a new file in the old one's place.
    bool stillHandWritten(const QString& file) const
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) && in.readAll().contains("written by the test") &&
               m_writtenInodes.value(file) == inodeOf(file);
    }

    QStringList logLines() const
    {
        QFile in(logFile());
        // No log yet gives no lines, and logHas() then returns false.
        if (!in.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The text has to stand within a single line.
    bool logHas(const QString& text) const
    {
        const QStringList lines = logLines();
        return std::any_of(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.contains(text); });
    }

    // The program of the runs without a display: zuvod, which every mode that needs no window shares
    // with zuvo; a test of zuvo's own answers sets it to zuvo.
    QString headlessProgram = QStringLiteral(ZUVO_BIN_DIR "/zuvod");

    // Without a display unless `display`, and then zuvo on the offscreen platform.
    void prepare(QProcess& process, bool display = false) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        if (display)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        process.setProcessEnvironment(env);
        process.setProgram(display ? QStringLiteral(ZUVO_BIN_DIR "/zuvo") : headlessProgram);
    }

    // Runs zuvo to its end, calling `whileRunning` every few milliseconds; its exit code, -1 on a crash
    // or time-out.
    int run(const QStringList& arguments, const std::function<void()>& whileRunning = {},
            QString* output = nullptr)
    {
        QProcess process;
        prepare(process);
        process.setArguments(arguments);
        process.start();
        if (!process.waitForStarted())
            return -1;
        QElapsedTimer clock;
        clock.start();
        // The wait of up to 3 ms also paces the callback. After 20 s the loop gives up even if
        // zuvo still runs.
        while (!process.waitForFinished(3) && clock.elapsed() < 20000) {
            if (whileRunning)
                whileRunning();
        }
        // Once more after the end, for what arrived between the last call and the exit, such as
        // packets still in a socket.
        if (whileRunning)
            whileRunning();
        // Filled after a time-out too, which helps to see where zuvo hung. Standard error follows
        // all of standard output, so the order is not that of printing.
        if (output)
            *output =
                QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
        // Killed and waited for, so that no zuvo outlives the test and the QProcess isn't
        // destroyed while running.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        // exitCode() means nothing after a crash, so -1 stands for it.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private:
    // Used for hosts and groups alike: seven days, all switched off, so no alarm goes off during a
    // run.
    static QString timerXml()
    {
        QString xml = QStringLiteral("<Timer>");
        for (int day = 1; day <= 7; ++day)
            xml += QStringLiteral(
                       "<Day_%1><WakeHour>0</WakeHour><WakeMinute>0</WakeMinute><WakeSecond>0</WakeSecond>"
                       "<WakeEnabled>0</WakeEnabled></Day_%1>")
                       .arg(day);
        return xml + QStringLiteral("</Timer>");
    }

    static quint64 inodeOf(const QString& file)
    {
        struct stat info = {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
    }

    QTemporaryDir m_dir;
    QHash<QString, quint64> m_writtenInodes;
};

#include "sshpoweroptions.h"

#include <QFileInfo>
#include <QSettings>

namespace {
QSettings openSettings()
{
    return QSettings(QStringLiteral("Tessvan"), QStringLiteral("Quorvel"));
}
const QString Section = QStringLiteral("SshPowerSettings/");
} // namespace

SshPowerOptions SshPowerOptions::load()
{
    const QSettings settings = openSettings();
    SshPowerOptions options;
    const auto text = [&settings](const char* key, const QString& fallback) {
        return settings.value(Section + QLatin1String(key), fallback).toString().trimmed();
    };
    options.user = text("User", options.user);
    options.port = text("Port", options.port);
    options.keyFile = text("KeyFile", options.keyFile);
    options.knownHostsFile = text("KnownHostsFile", options.knownHostsFile);
    bool isNumber = false;
    const int timeout = text("TimeOut", QString::number(DefaultTimeout)).toInt(&isNumber);
    // A value that cannot be a time limit falls back to the default rather than to none.
    options.timeout = isNumber && timeout > 0 ? qMin(timeout, MaxTimeout) : DefaultTimeout;
    // An empty command falls back to its default: a power action must never send nothing.
    for (auto [key, command] : {std::pair{"PowerOffCommand", &options.powerOffCommand},
                                std::pair{"RebootCommand", &options.rebootCommand},
                                std::pair{"SuspendCommand", &options.suspendCommand}}) {
        const QString value = text(key, *command);
        if (!value.isEmpty())
            *command = value;
    }
    return options;
}

void SshPowerOptions::save() const
{
    QSettings settings = openSettings();
    settings.setValue(Section + QStringLiteral("User"), user);
    settings.setValue(Section + QStringLiteral("Port"), port);
    settings.setValue(Section + QStringLiteral("KeyFile"), keyFile);
    settings.setValue(Section + QStringLiteral("KnownHostsFile"), knownHostsFile);
    settings.setValue(Section + QStringLiteral("TimeOut"), QString::number(timeout));
    settings.setValue(Section + QStringLiteral("PowerOffCommand"), powerOffCommand);
    settings.setValue(Section + QStringLiteral("RebootCommand"), rebootCommand);
    settings.setValue(Section + QStringLiteral("SuspendCommand"), suspendCommand);
}

QString SshPowerOptions::defaultKnownHostsFile()
{
    return QFileInfo(openSettings().fileName()).absolutePath() + QStringLiteral("/Quorvel-ssh_known_hosts");
}

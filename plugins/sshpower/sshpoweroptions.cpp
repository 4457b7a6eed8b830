#include "sshpoweroptions.h"

#include "settings/typedsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <utility>

namespace {
QSettings openSettings()
{
    return QSettings(QStringLiteral("Tessvan"), QStringLiteral("Quorvel"));
}
const QString Section = QStringLiteral("SshPowerSettings/");

using TextField = std::pair<const char*, QString SshPowerOptions::*>;
// The keys that hold text, in the order they are written.
constexpr TextField TextFields[] = {
    {"User", &SshPowerOptions::user},
    {"Port", &SshPowerOptions::port},
    {"KeyFile", &SshPowerOptions::keyFile},
    {"KnownHostsFile", &SshPowerOptions::knownHostsFile},
    {"Address", &SshPowerOptions::address},
    {"PowerOffCommand", &SshPowerOptions::powerOffCommand},
    {"RebootCommand", &SshPowerOptions::rebootCommand},
    {"SuspendCommand", &SshPowerOptions::suspendCommand},
};

// The values under `prefix` over `options`: a key that is missing or empty keeps what `options` had.
void overlay(QSettings& settings, const QString& prefix, SshPowerOptions& options)
{
    const TypedSettings typed(settings);
    const auto text = [&typed, &prefix](const char* key) {
        return typed.text(prefix + QLatin1String(key)).toString();
    };
    for (const auto& [key, field] : TextFields) {
        const QString found = text(key);
        // An empty command keeps the one before: a power action must never send nothing.
        if (found.trimmed().isEmpty())
            continue;
        // A command is sent as it was written; names, ports and paths without the blanks around them.
        const bool command = QByteArrayView(key).endsWith("Command");
        options.*field = command ? found : found.trimmed();
    }
    const QString timeout = text("TimeOut").trimmed();
    if (timeout.isEmpty())
        return;
    bool isNumber = false;
    const int seconds = timeout.toInt(&isNumber);
    // A value that cannot be a time limit keeps the one before rather than none.
    if (isNumber && seconds > 0)
        options.timeout = qMin(seconds, SshPowerOptions::MaxTimeout);
}
} // namespace

SshPowerOptions SshPowerOptions::load(const QString& host)
{
    SshPowerOptions options;
    QSettings settings = openSettings();
    overlay(settings, Section, options);
    // `address` belongs to one host: the section's would send every host to one place.
    options.address.clear();
    options.applyHostSettings(host);
    return options;
}

void SshPowerOptions::applyHostSettings(const QString& host)
{
    if (host.isEmpty())
        return;
    QSettings settings = openSettings();
    overlay(settings, hostSection(host), *this);
}

QString SshPowerOptions::hostSection(const QString& host)
{
    QSettings settings = openSettings();
    settings.beginGroup(Section + QStringLiteral("Hosts"));
    // Host names are found in any letter case everywhere else, so here too.
    const QStringList written = settings.childGroups();
    for (const QString& group : written) {
        if (group.compare(host, Qt::CaseInsensitive) == 0)
            return Section + QStringLiteral("Hosts/") + group + QLatin1Char('/');
    }
    return Section + QStringLiteral("Hosts/") + host.toLower() + QLatin1Char('/');
}

void SshPowerOptions::save() const
{
    QSettings settings = openSettings();
    for (const auto& [key, field] : TextFields) {
        if (field != &SshPowerOptions::address)
            settings.setValue(Section + QLatin1String(key), this->*field);
    }
    settings.setValue(Section + QStringLiteral("TimeOut"), QString::number(timeout));
}

void SshPowerOptions::saveForHost(const QString& host, const SshPowerOptions& shared) const
{
    const QString prefix = hostSection(host);
    QSettings settings = openSettings();
    for (const auto& [key, field] : TextFields) {
        if (this->*field != shared.*field && !(this->*field).isEmpty())
            settings.setValue(prefix + QLatin1String(key), this->*field);
        else
            settings.remove(prefix + QLatin1String(key));
    }
    if (timeout != shared.timeout)
        settings.setValue(prefix + QStringLiteral("TimeOut"), QString::number(timeout));
    else
        settings.remove(prefix + QStringLiteral("TimeOut"));
}

QString SshPowerOptions::defaultKnownHostsFile()
{
    // The settings are opened here just to learn where their file lies.
    return QFileInfo(openSettings().fileName()).absolutePath() + QStringLiteral("/Quorvel-ssh_known_hosts");
}

QString SshPowerOptions::expandHome(const QString& path)
{
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

/*
 * Keeps the plug-in's options in layers: the built-in defaults, over them the general section, and
 * over that the host's own subsection. overlay() applies one layer and changes just the values it
 * finds, so a later layer wins key by key. Saving writes the general section and leaves the host
 * subsections alone.
 */
#include "sshpoweroptions.h"

#include <QFileInfo>
#include <QSettings>

namespace {
QSettings openSettings()
{
    // QSettings cannot be copied. Returning the temporary directly builds it in the caller's
    // place, which a named local variable would not allow.
    return QSettings(QStringLiteral("Tessvan"), QStringLiteral("Quorvel"));
}
const QString Section = QStringLiteral("SshPowerSettings/");
} // namespace

namespace {
// The values under `prefix` over `options`: a key that is missing or empty keeps what `options` had.
void overlay(const QSettings& settings, const QString& prefix, SshPowerOptions& options)
{
    // Trimming makes a value of blanks count as empty, so it keeps the earlier layer's value too.
    const auto text = [&settings, &prefix](const char* key) {
        return settings.value(prefix + QLatin1String(key)).toString().trimmed();
    };
    for (auto [key, value] :
         {std::pair{"User", &options.user}, std::pair{"Port", &options.port},
          std::pair{"KeyFile", &options.keyFile}, std::pair{"KnownHostsFile", &options.knownHostsFile},
          // An empty command keeps the one before: a power action must never send nothing.
          std::pair{"PowerOffCommand", &options.powerOffCommand},
          std::pair{"RebootCommand", &options.rebootCommand},
          std::pair{"SuspendCommand", &options.suspendCommand}}) {
        const QString found = text(key);
        if (!found.isEmpty())
            *value = found;
    }
    const QString timeout = text("TimeOut");
    if (timeout.isEmpty())
        return;
    bool isNumber = false;
    // "900" becomes 600 below, while "0", "-5" and "abc" leave the timeout as it was.
    const int seconds = timeout.toInt(&isNumber);
    // A value that cannot be a time limit keeps the one before rather than none.
    if (isNumber && seconds > 0)
        options.timeout = qMin(seconds, SshPowerOptions::MaxTimeout);
}
} // namespace

SshPowerOptions SshPowerOptions::load(const QString& host)
{
    SshPowerOptions options;
    overlay(openSettings(), Section, options);
    options.applyHostSettings(host);
    return options;
}

void SshPowerOptions::applyHostSettings(const QString& host)
{
    // Without a host there is no subsection to look in, so the general values stand.
    if (!host.isEmpty())
        overlay(openSettings(), hostSection(host), *this);
}

QString SshPowerOptions::hostSection(const QString& host)
{
    // Lower case lets "NAS" and "nas" share one subsection. The slash at the end is needed because
    // overlay() appends the key directly: "SshPowerSettings/Hosts/nas/" + "User".
    return Section + QStringLiteral("Hosts/") + host.toLower() + QLatin1Char('/');
}

// A value saved empty counts as missing when it is loaded, so a cleared command comes back as its
// built-in default.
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
    // The settings are opened here just to learn where their file lies.
    return QFileInfo(openSettings().fileName()).absolutePath() + QStringLiteral("/Quorvel-ssh_known_hosts");
}

#pragma once

#include <QString>

// The plug-in's settings, section "SshPowerSettings" of the program's settings
// store. Only key logins are used, so no password is ever kept.
struct SshPowerOptions
{
    static constexpr int DefaultTimeout = 15;
    static constexpr int MaxTimeout = 600;

    // The account on the remote host; empty: the local user's name.
    QString user;
    // Empty: ssh's own default (22, or the user's ssh configuration).
    QString port;
    // Empty: the user's agent and ssh's default keys.
    QString keyFile;
    // Empty: knownHostsFileOrDefault().
    QString knownHostsFile;
    int timeout = DefaultTimeout;
    QString powerOffCommand = QStringLiteral("sudo -n systemctl poweroff");
    QString rebootCommand = QStringLiteral("sudo -n systemctl reboot");
    QString suspendCommand = QStringLiteral("sudo -n systemctl suspend");

    // The section's values, and for `host` those of its own subsection "Hosts/<host in lower case>"
    // over them (any key; an empty value there keeps the section's).
    static SshPowerOptions load(const QString& host = {});
    // Puts the values of `host`'s own subsection over these.
    void applyHostSettings(const QString& host);
    // "SshPowerSettings/Hosts/<host in lower case>/", where a host's own values are.
    static QString hostSection(const QString& host);
    void save() const;

    // The known-hosts file of the program's own, beside its settings file.
    static QString defaultKnownHostsFile();
    QString knownHostsFileOrDefault() const
    {
        return knownHostsFile.isEmpty() ? defaultKnownHostsFile() : knownHostsFile;
    }
};

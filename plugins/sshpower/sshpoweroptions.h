#pragma once

#include <QString>

// The plug-in's settings, section "SshPowerSettings" of the program's settings
// store. Only key logins are used, so no password is ever kept. Values are
// read as typed (a hand-typed ";", "," or quote stays part of the value) and
// written so that they read back exactly.
struct SshPowerOptions
{
    static constexpr int DefaultTimeout = 15;
    static constexpr int MaxTimeout = 600;

    // The account on the remote host; empty: the local user's name.
    QString user;
    // Empty: ssh's own default (22, or the user's ssh configuration).
    QString port;
    // Empty: the user's agent and ssh's default keys. "~/" is the home folder.
    QString keyFile;
    // Empty: knownHostsFileOrDefault(). "~/" is the home folder.
    QString knownHostsFile;
    // A host's own: where ssh connects instead of the host's address (another address, or a Host
    // of ~/.ssh/config); empty: the address the program probes.
    QString address;
    int timeout = DefaultTimeout;
    QString powerOffCommand = QStringLiteral("sudo -n systemctl poweroff");
    QString rebootCommand = QStringLiteral("sudo -n systemctl reboot");
    QString suspendCommand = QStringLiteral("sudo -n systemctl suspend");

    // The section's values, and for `host` those of its own subsection "Hosts/<host>" (its name
    // in any letter case) over them (any key; an empty value there keeps the section's).
    static SshPowerOptions load(const QString& host = {});
    // Puts the values of `host`'s own subsection over these.
    void applyHostSettings(const QString& host);
    // "SshPowerSettings/Hosts/<name>/" where a host's own values are: the subsection already there
    // in any letter case, else the name in lower case.
    static QString hostSection(const QString& host);
    // The section's values (not `address`, which only a host has).
    void save() const;
    // The values of `host`'s own subsection that differ from `shared`'s; the others are removed, so
    // the host follows the section's values where it has none of its own.
    void saveForHost(const QString& host, const SshPowerOptions& shared) const;

    // The known-hosts file of the program's own, beside its settings file.
    static QString defaultKnownHostsFile();
    QString knownHostsFileOrDefault() const
    {
        return knownHostsFile.isEmpty() ? defaultKnownHostsFile() : expandHome(knownHostsFile);
    }
    QString keyFileExpanded() const { return expandHome(keyFile); }
    // "~/x" as the home folder's x, as ssh reads it; anything else as it is.
    static QString expandHome(const QString& path);
};

#pragma once

#include <QString>

// The plug-in's settings, section "WinShutdownSettings" of the program's
// settings store. Passwords are never kept here (see SecretStore).
struct ShutdownOptions
{
    enum Mode : qint32
    {
        Shutdown = 0,
        Reboot = 1,
        Logoff = 2,
    };
    static constexpr int MaxDelay = 5600;
    static constexpr int MaxCommentLength = 127;

    qint32 mode = Shutdown;
    bool force = true;
    QString delay = QStringLiteral("60");
    QString comment;
    // The account the remote host is asked as (Linux).
    QString username;
    // A Samba authentication file for runs without a secret store (Linux).
    QString authFile;

    static ShutdownOptions load();
    void save() const;

    // The secret store's key of the user's password.
    QString passwordKey() const { return QStringLiteral("WinShutdownSettings/") + username; }
};

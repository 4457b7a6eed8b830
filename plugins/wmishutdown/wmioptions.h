#pragma once

#include <QString>

// The plug-in's settings, section "WMIShutdownSettings" of the program's settings store, all kept
// as text. The password is not among them: it lives in the secret store under passwordKey().
struct WmiOptions
{
    enum Security : qint32
    {
        NoCredentials = 0,
        AskEveryTime = 1,
        StoredCredentials = 2,
    };
    enum Mode : qint32
    {
        Shutdown = 0,
        Reboot = 1,
        Logoff = 2,
    };
    static constexpr int DefaultPort = 5986;
    static constexpr int DefaultTimeoutSeconds = 30;
    static constexpr int MaxTimeoutSeconds = 3600;

    qint32 securityMode = NoCredentials;
    QString username;
    qint32 mode = Shutdown;
    bool force = true;
    // Where the host's WinRM HTTPS listener is, and the certificate (or CA) it is checked against
    // besides the system's own.
    int port = DefaultPort;
    QString caFile;
    // Seconds pellnor waits for the host's answer.
    int timeoutSeconds = DefaultTimeoutSeconds;

    static WmiOptions load();
    void save() const;

    static QString passwordKey(const QString& username)
    {
        return QStringLiteral("WMIShutdownSettings/") + username;
    }
};

#pragma once

#include "wmioptions.h"

#include <QStringList>

#include <functional>
#include <optional>

class SecretStore;

struct WmiCredentials
{
    QString user;
    QString password;
};

// Asks the user for the credentials to shut `host` down with, the user box filled with `user`; no
// value when cancelled.
using CredentialsPrompt =
    std::function<std::optional<WmiCredentials>(const QString& host, const QString& user)>;

// How pellnor is started for one host: its arguments, and the password as the one line of its
// standard input, so that it is never among the arguments (which every user can read).
struct PellnorInvocation
{
    QStringList arguments;
    QByteArray standardInput;
    QString caFile; // PELLNOR_CA_FILE when set
    int timeoutSeconds = WmiOptions::DefaultTimeoutSeconds;
    QStringList notes; // worth a warning, but no reason to stop
    QString refusal;   // why nothing may be started; empty when the invocation is complete
};

// pellnor's action for a mode ("-p", "-r", "-l", with "f" when forced); empty for an unknown mode.
QString actionSwitch(qint32 mode, bool force);

// The computer as pellnor takes it: the name alone on the standard port, else "name:port".
QString wsmanComputer(const QString& host, int port);

// The invocation for `host` under `options`. The credentials follow the security mode: none, asked
// through `ask` (no prompt means no window can be shown), or the stored user with the password from
// `secrets`. Unknown modes, an empty host name and a cancelled prompt give a refusal.
PellnorInvocation planShutdown(const WmiOptions& options, const QString& host, SecretStore& secrets,
                               const CredentialsPrompt& ask);

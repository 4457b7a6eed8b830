#pragma once

#include "serve/webserver.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QString>

#include <optional>

class AppContext;
class LogWriter;
class StateWatch;
class TokenStore;

// What `zuvo --serve` and the server inside the window share.
namespace ServerParts {

// The program's tables, wake engine, shutdown plug-in and language for a server with these tokens;
// the status cycle's passes make `states` look for changes.
WebServer::Parts of(AppContext& app, TokenStore& tokens, StateWatch& states);

// The given certificate and key, or (both empty) the self-signed pair of the config folder, made
// for `address` on first use.
std::optional<QSslConfiguration> tls(const QString& certificateFile, const QString& keyFile,
                                     const QHostAddress& address, LogWriter& log, QString* error);

// Each connection is a file descriptor; the usual soft limit of 1024 would end the accepting before
// the connection cap does.
void raiseOpenFileLimit();

// I/O threads for the headless server: one a core beside the one that owns the tables, at most three.
int ioThreads();

} // namespace ServerParts

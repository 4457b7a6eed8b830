#pragma once

#include "shutdowninvocation.h"

class SecretStore;

// The credentials for the remote host: the user's password from the secret
// store, else the authentication file, which is refused unless only its
// owner (this user) can read or write it. `notes` gets why a source was not used.
ShutdownCredentials findShutdownCredentials(const ShutdownOptions& options, SecretStore& secrets,
                                            QStringList& notes);

// True when only the current user may read or write the file; otherwise `reason` says why not.
bool isOwnerOnlyFile(const QString& path, QString& reason);

#pragma once

#include <QString>

#include <optional>

class SecretStore;

struct MigrationNote
{
    QString text;
    qint16 level = 0; // log level: 0 information, 1 warning
};

// Moves a password that an older release left RC4-encrypted in the settings ("Password" of
// "WMIShutdownSettings") into the secret store and removes it from the settings. While the store
// cannot take it, the value stays where it is, to be moved at the next start. Nothing to say
// when there was nothing to move.
std::optional<MigrationNote> migrateLegacyPassword(SecretStore& secrets);

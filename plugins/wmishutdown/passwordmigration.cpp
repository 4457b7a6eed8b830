/*
 * Moves a password out of the settings in a fixed order: decrypt it, write it to the secret store,
 * and only then remove the settings entry. A failed write returns early with the entry untouched,
 * so a later call tries again. Once the entry is gone, calls end at the first check.
 */
#include "passwordmigration.h"

#include "legacypassword.h"
#include "pluginhost/api/secretstore.h"
#include "wmioptions.h"

#include <QSettings>

std::optional<MigrationNote> migrateLegacyPassword(SecretStore& secrets)
{
    QSettings settings(QStringLiteral("Tessvan"), QStringLiteral("Quorvel"));
    const QString key = QStringLiteral("WMIShutdownSettings/Password");
    if (!settings.contains(key))
        return std::nullopt;
    const QString username = settings.value(QStringLiteral("WMIShutdownSettings/Username")).toString();
    // The user name takes part in the decryption as well as in the store's key.
    const QString password = cryptLegacyPassword(settings.value(key).toString(), username);
    if (!password.isEmpty()) {
        const SecretStore::Result written = secrets.writeSecret(WmiOptions::passwordKey(username), password);
        if (written.status != SecretStore::Status::Ok) {
            return MigrationNote{QStringLiteral("WMI shutdown plug-in: the password stored in the settings "
                                                "cannot be moved into the secret store (%1); it stays "
                                                "there until it can.")
                                     .arg(written.error),
                                 1};
        }
    }
    // Reached after a successful write, or when the decryption gave nothing to keep.
    settings.remove(key);
    // remove() may change only what QSettings holds in memory; sync() writes it out now, so that
    // status() below can report a file that could not be written.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        return MigrationNote{QStringLiteral("WMI shutdown plug-in: the old password could not be removed "
                                            "from the settings file %1.")
                                 .arg(settings.fileName()),
                             1};
    }
    if (password.isEmpty()) {
        return MigrationNote{QStringLiteral("WMI shutdown plug-in: removed an old password without a user "
                                            "name from the settings."),
                             0};
    }
    return MigrationNote{QStringLiteral("WMI shutdown plug-in: moved the password of %1 from the settings "
                                        "into the secret store.")
                             .arg(username),
                         0};
}

/*
 * Carries an edited password box over to the secret store and tells whether a user already has an
 * entry there.
 */
#include "passwordedit.h"

#include "pluginhost/api/secretstore.h"
#include "wmioptions.h"

QString applyPasswordEdit(const QString& username, const std::optional<QString>& typed, SecretStore& secrets)
{
    if (!typed)
        return {};
    // Entries are keyed by user name, so a typed password needs one; an emptied box without a name
    // has nothing to forget and counts as done.
    if (username.isEmpty())
        return typed->isEmpty() ? QString() : QStringLiteral("Enter the user name the password belongs to.");
    const SecretStore::Result done = typed->isEmpty()
                                         ? secrets.deleteSecret(WmiOptions::passwordKey(username))
                                         : secrets.writeSecret(WmiOptions::passwordKey(username), *typed);
    // NotFound counts as success for a deletion only, since the entry was to be gone anyway.
    if (done.status == SecretStore::Status::Ok ||
        (typed->isEmpty() && done.status == SecretStore::Status::NotFound))
        return {};
    return QStringLiteral("The password could not be kept in the secret store: %1").arg(done.error);
}

bool hasStoredPassword(const QString& username, SecretStore& secrets)
{
    return !username.isEmpty() &&
           secrets.readSecret(WmiOptions::passwordKey(username)).status == SecretStore::Status::Ok;
}

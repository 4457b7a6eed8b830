/*
 * Gathers what the remote host is authenticated with, trying the secret store before the file. A
 * password found there ends the search at once, so the authentication file is looked at only when
 * no user name is set or the store gives no password. The result holds either a user with its
 * password or a file path, and may hold neither; the reasons collect in `notes` for the caller.
 */
#include "shutdowncredentials.h"

#include "pluginhost/api/secretstore.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

bool isOwnerOnlyFile(const QString& path, QString& reason)
{
    const QFileInfo file(path);
    // A missing path and a directory both fail isFile(), so the checks below deal with an existing
    // file.
    if (!file.isFile() || !file.isReadable()) {
        reason = QStringLiteral("the authentication file %1 cannot be read").arg(path);
        return false;
    }
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
    // One shared bit is enough: mode 0640 has ReadGroup and is refused, while 0600 and 0400 pass.
    if (file.permissions() & others) {
        reason = QStringLiteral("the authentication file %1 may be read or changed by others; allow only its "
                                "owner (chmod 600)")
                     .arg(path);
        return false;
    }
#ifdef Q_OS_UNIX
    // The permission bits speak of the file's owner, whoever that is, so another user's 0600 file
    // passes them and has to be caught here.
    if (file.ownerId() != ::getuid()) {
        reason = QStringLiteral("the authentication file %1 belongs to another user").arg(path);
        return false;
    }
#endif
    return true;
}

ShutdownCredentials findShutdownCredentials(const ShutdownOptions& options, SecretStore& secrets,
                                            QStringList& notes)
{
    ShutdownCredentials credentials;
    if (!options.username.isEmpty()) {
        const SecretStore::Result password = secrets.readSecret(options.passwordKey());
        if (password.status == SecretStore::Status::Ok) {
            credentials.username = options.username;
            credentials.password = password.secret;
            return credentials;
        }
        notes.append(password.status == SecretStore::Status::NotFound
                         ? QStringLiteral("no password for %1 is in the secret store").arg(options.username)
                         : QStringLiteral("the secret store cannot be reached (%1)").arg(password.error));
    }
    if (!options.authFile.isEmpty()) {
        QString reason;
        if (isOwnerOnlyFile(options.authFile, reason))
            credentials.authFile = options.authFile;
        else
            notes.append(QStringLiteral("refused: ") + reason);
    }
    // Empty fields are no error here; on Linux buildShutdownInvocation turns them into a refusal.
    return credentials;
}

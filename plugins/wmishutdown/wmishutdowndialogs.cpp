#include "wmishutdowndialogs.h"

#include "credentialsdialog.h"
#include "optionsdialog.h"
#include "pluginhost/api/iframework.h"

bool WmiShutdownDialogs::showOptions(IFramework& framework)
{
    WmiOptionsDialog dialog(framework.fSecretStore());
    return dialog.run();
}

QVariantMap WmiShutdownDialogs::ask(const QString& question, const QVariantMap& details)
{
    if (question != CredentialsQuestion)
        return {};
    const std::optional<WmiCredentials> credentials =
        WmiCredentialsDialog(details.value(QStringLiteral("host")).toString(),
                             details.value(QStringLiteral("user")).toString())
            .ask();
    if (!credentials)
        return {};
    return {{QStringLiteral("user"), credentials->user}, {QStringLiteral("password"), credentials->password}};
}

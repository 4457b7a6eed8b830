#include "sshpowerdialogs.h"

#include "hostdialog.h"
#include "optionsdialog.h"

bool SshPowerDialogs::showOptions(IFramework&)
{
    SshPowerOptionsDialog dialog;
    return dialog.run();
}

QVariantMap SshPowerDialogs::ask(const QString& question, const QVariantMap& details)
{
    if (question != HostSettingsQuestion)
        return {};
    SshHostDialog dialog(details.value(QStringLiteral("host")).toString(),
                         details.value(QStringLiteral("record")).toMap());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return {{QStringLiteral("ok"), true}};
}

#include "winshutdowndialogs.h"

#include "optionsdialog.h"
#include "pluginhost/api/iframework.h"

bool WinShutdownDialogs::showOptions(IFramework& framework)
{
    OptionsDialog dialog(framework.fSecretStore());
    return dialog.run();
}

QVariantMap WinShutdownDialogs::ask(const QString&, const QVariantMap&)
{
    return {};
}

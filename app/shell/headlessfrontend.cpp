#include "shell/headlessfrontend.h"

#include "core/userprompts.h"

bool HeadlessFrontend::confirmDefaultSettings(AppSettings&)
{
    // The options dialog cannot be shown; overwriting the user's settings is not done unasked.
    return m_prompts.askYesNo(QStringLiteral("Quorvel"),
                              QStringLiteral("Store the built-in default settings?"), false);
}

QString HeadlessFrontend::chooseHostsFile()
{
    return m_prompts.chooseOpenFile(QStringLiteral("Quorvel"), {}, {});
}

/*
 * Finds the help file and the change history in the program's data folders and passes them to the
 * given opener. Both public commands end in openProgramFile(), which shows a message when the file
 * is not found but only logs when the opener fails.
 */
#include "ui/help/helpcommands.h"

#include "lang/programdatafolders.h"

#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "lang/language.h"
#include "settings/appsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

HelpCommands::HelpCommands(Services& services, const AppSettings& settings, Opener open)
    : m_services(services), m_settings(settings), m_open(std::move(open))
{}

QString HelpCommands::findProgramFile(const QString& name)
{
    // The first folder that holds the name wins, so the order of programDataFolders() decides
    // between copies; a directory of that name is passed over.
    for (const QString& dir : programDataFolders()) {
        const QString candidate = QDir(dir).filePath(name);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

bool HelpCommands::openHelp()
{
    m_services.log.debug(QStringLiteral("frmWake::mnuHelpHelp_Click()"));
    const QString name = m_settings.helpFile.trimmed();
    // An empty entry or "none" in any case means that no help file is set: false comes back
    // without a message.
    if (name.isEmpty() || name.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0)
        return false;
    return openProgramFile(name);
}

bool HelpCommands::openChangeHistory()
{
    m_services.log.debug(QStringLiteral("frmWake::mnuHelpChangeHistory_Click()"));
    return openProgramFile(QStringLiteral("change_history.txt"));
}

bool HelpCommands::openProgramFile(const QString& name)
{
    const QString path = findProgramFile(name);
    if (path.isEmpty()) {
        // The two-argument arg() fills both places in one pass, so a "%2" within the name stays as
        // it is.
        m_services.prompts.showMessage(
            UserPrompts::Icon::Warning, m_services.lang.text(TextId::Help, QStringLiteral("Help")),
            QStringLiteral("The file %1 was not found in the program's folders:\n%2")
                .arg(name, programDataFolders().join(QLatin1Char('\n'))));
        return false;
    }
    // Handed over as a local file, never as a command line.
    const bool opened = m_open && m_open(QUrl::fromLocalFile(path));
    // An empty opener counts as a failure too.
    if (!opened)
        m_services.log.warning(QStringLiteral("No program could open ") + path);
    return opened;
}

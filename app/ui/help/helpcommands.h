#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

struct AppSettings;
struct Services;

// The Help menu's documents: the help file named by the setting HelpFile
// and the change history shipped with the program, opened with the desktop's
// handler for them.
class HelpCommands
{
public:
    // Opens a document with the desktop's handler (QDesktopServices in the program); false on failure.
    using Opener = std::function<bool(const QUrl&)>;

    HelpCommands(Services& services, const AppSettings& settings, Opener open);

    // The first existing file of that name in those folders; empty when there is none.
    static QString findProgramFile(const QString& name);

    // Help: nothing when HelpFile is "NONE" or empty. True when a document was opened.
    bool openHelp();
    // Change history: change_history.txt.
    bool openChangeHistory();

private:
    bool openProgramFile(const QString& name);

    Services& m_services;
    const AppSettings& m_settings;
    Opener m_open;
};

#include "shell/commandlineactions.h"

#include "core/dnslookup.h"
#include "core/formattext.h"
#include "shell/appcontext.h"
#include "shell/session.h"

namespace {
QStringList namesOf(const QString& list, QChar separator)
{
    QStringList names;
    for (const QString& part : list.split(separator)) {
        const QString name = part.trimmed();
        // An empty group name would be found in every host's groups.
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}
} // namespace

CommandLineActions::CommandLineActions(Session& session) : m_session(session) {}

void CommandLineActions::run()
{
    const CommandLine& line = m_session.commandLine;
    if (line.has(CommandLine::Switch::Wake))
        wakeHosts();
    if (line.has(CommandLine::Switch::WakeGroup))
        wakeGroups();
    if (line.has(CommandLine::Switch::Shutdown))
        shutdownHosts();
    if (line.has(CommandLine::Switch::ShutdownGroup))
        shutdownGroups();
}

bool CommandLineActions::standardFileLoaded() const
{
    const AppContext& app = m_session.app;
    return m_standardFileLoaded && app.inventory.CurrentHostsFile == app.settings.StandartHostsFile;
}

void CommandLineActions::loadActionFile(CommandLine::Switch fileSwitch, const QString& missingText)
{
    AppContext& app = m_session.app;
    const QString file = m_session.commandLine.value(fileSwitch);
    if (!file.isEmpty()) {
        app.hostsFile().LoadFile(file, false);
    } else if (!app.settings.StandartHostsFile.isEmpty()) {
        app.hostsFile().LoadFile(app.settings.StandartHostsFile, false);
        m_standardFileLoaded = true;
    } else {
        app.log.error(missingText);
    }
}

QList<qint32> CommandLineActions::hostsByName(const QString& list, const QString& notFoundText)
{
    AppContext& app = m_session.app;
    QList<qint32> found;
    for (const QString& given : namesOf(list, QLatin1Char(';'))) {
        // An address stands for the name it resolves back to.
        const QString name = ReverseLookup(app.services(), given);
        qint32 match = -1;
        for (qint32 i = 0; i < app.inventory.HostCount && match < 0; ++i) {
            if (app.inventory.HostTable.at(i).HostName.compare(name, Qt::CaseInsensitive) == 0)
                match = i;
        }
        if (match >= 0)
            found.append(match);
        else
            app.log.warning(FormatText(notFoundText, QVariantList{given}));
    }
    return found;
}

void CommandLineActions::wakeHosts()
{
    AppContext& app = m_session.app;
    const Language& lang = app.language;
    const QString list = m_session.commandLine.value(CommandLine::Switch::Wake);
    loadActionFile(CommandLine::Switch::WakeFile,
                   lang.fGetText(241, QStringLiteral("No host file was given for '/Wake' argument! (Use "
                                                     "'/WakeFile [File]')")));
    if (namesOf(list, QLatin1Char(';')).isEmpty()) {
        for (qint32 i = 0; i < app.inventory.HostCount; ++i)
            app.wake().WakeHost(i, false);
        return;
    }
    const QString notFound = lang.fGetText(242, QStringLiteral("Could not wake host '%1'! (not found)"));
    for (const qint32 index : hostsByName(list, notFound))
        app.wake().WakeHost(index, false);
}

void CommandLineActions::wakeGroups()
{
    AppContext& app = m_session.app;
    const Language& lang = app.language;
    loadActionFile(CommandLine::Switch::WakeFile,
                   lang.fGetText(243, QStringLiteral("No host file was given for '/WakeGroup' argument! (Use "
                                                     "'/WakeFile [File]')")));
    const QString noGroups = lang.fGetText(244, QStringLiteral("/WakeGroup was called without groups!"));
    const QStringList groups =
        namesOf(m_session.commandLine.value(CommandLine::Switch::WakeGroup), QLatin1Char(','));
    if (groups.isEmpty()) {
        app.log.info(noGroups);
        return;
    }
    try {
        for (const QString& group : groups) {
            const qint32 count = app.wake().WakeGroupByName(group, true);
            app.log.info(lang.fGetText(221, false, true, false, QStringLiteral("Group waked: ")) + group +
                         QStringLiteral(" (") + QString::number(count) +
                         lang.fGetText(171, true, false, false, QStringLiteral(" Hosts")) + QLatin1Char(')'));
        }
    } catch (...) {
        app.log.info(noGroups);
    }
}

void CommandLineActions::shutdownHosts()
{
    AppContext& app = m_session.app;
    const Language& lang = app.language;
    const QString list = m_session.commandLine.value(CommandLine::Switch::Shutdown);
    loadActionFile(CommandLine::Switch::ShutdownFile,
                   lang.fGetText(282, QStringLiteral("No host file was given for '/Shutdown' argument! (Use "
                                                     "'/ShutdownFile [File]')")));
    if (namesOf(list, QLatin1Char(';')).isEmpty()) {
        for (qint32 i = 0; i < app.inventory.HostCount; ++i)
            app.shutdown().ShutdownHost(i, false);
        return;
    }
    const QString notFound = lang.fGetText(283, QStringLiteral("Could not shut down host '%1'! (not found)"));
    for (const qint32 index : hostsByName(list, notFound))
        app.shutdown().ShutdownHost(index, false);
}

void CommandLineActions::shutdownGroups()
{
    AppContext& app = m_session.app;
    const Language& lang = app.language;
    loadActionFile(
        CommandLine::Switch::ShutdownFile,
        lang.fGetText(282, QStringLiteral("No host file was given for '/ShutdownGroup' argument! (Use "
                                          "'/ShutdownFile [File]')")));
    const QString noGroups = lang.fGetText(244, QStringLiteral("/ShutdownGroup was called without groups!"));
    const QStringList groups =
        namesOf(m_session.commandLine.value(CommandLine::Switch::ShutdownGroup), QLatin1Char(','));
    if (groups.isEmpty()) {
        app.log.info(noGroups);
        return;
    }
    try {
        for (const QString& group : groups) {
            const qint32 count = app.shutdown().ShutdownGroupByName(group, true);
            app.log.info(QStringLiteral("Group Shutdown: ") + group + QStringLiteral(" (") +
                         QString::number(count) +
                         lang.fGetText(171, true, false, false, QStringLiteral(" Hosts")) + QLatin1Char(')'));
        }
    } catch (...) {
        app.log.info(noGroups);
    }
}

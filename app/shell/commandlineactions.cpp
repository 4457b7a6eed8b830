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
    bool loaded = false;
    if (!file.isEmpty()) {
        loaded = app.hostsFile().LoadFile(file, false);
    } else if (!app.settings.StandartHostsFile.isEmpty()) {
        loaded = app.hostsFile().LoadFile(app.settings.StandartHostsFile, false);
        m_standardFileLoaded = true;
    } else {
        app.log.error(missingText);
    }
    if (!loaded)
        m_session.noteFailure(Session::HostsFileFailed);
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
        else {
            app.log.warning(FormatText(notFoundText, QVariantList{given}));
            m_session.noteFailure(Session::ActionFailed);
        }
    }
    return found;
}

void CommandLineActions::actOnHosts(const HostAction& action)
{
    const AppContext& app = m_session.app;
    const QString list = m_session.commandLine.value(action.namesSwitch);
    loadActionFile(action.fileSwitch, action.missingFileText);
    QList<qint32> hosts;
    if (namesOf(list, QLatin1Char(';')).isEmpty()) {
        for (qint32 i = 0; i < app.inventory.HostCount; ++i)
            hosts.append(i);
    } else {
        hosts = hostsByName(list, action.notFoundText);
    }
    for (const qint32 index : std::as_const(hosts)) {
        if (!action.act(index))
            m_session.noteFailure(Session::ActionFailed);
    }
}

void CommandLineActions::actOnGroups(const GroupAction& action)
{
    AppContext& app = m_session.app;
    loadActionFile(action.fileSwitch, action.missingFileText);
    const QStringList groups = namesOf(m_session.commandLine.value(action.groupsSwitch), QLatin1Char(','));
    if (groups.isEmpty()) {
        app.log.info(action.noGroupsText);
        return;
    }
    try {
        for (const QString& group : groups) {
            if (!groupExists(group))
                m_session.noteFailure(Session::ActionFailed);
            const GroupResult result = action.act(group);
            if (!result.allReached)
                m_session.noteFailure(Session::ActionFailed);
            app.log.info(action.doneText + group + QStringLiteral(" (") + QString::number(result.count) +
                         app.language.fGetText(171, true, false, false, QStringLiteral(" Hosts")) +
                         QLatin1Char(')'));
        }
    } catch (...) {
        app.log.info(action.noGroupsText);
        m_session.noteFailure(Session::ActionFailed);
    }
}

void CommandLineActions::wakeHosts()
{
    AppContext& app = m_session.app;
    const Language& lang = app.language;
    actOnHosts({CommandLine::Switch::Wake, CommandLine::Switch::WakeFile,
                lang.fGetText(241, QStringLiteral("No host file was given for '/Wake' argument! (Use "
                                                  "'/WakeFile [File]')")),
                lang.fGetText(242, QStringLiteral("Could not wake host '%1'! (not found)")),
                [&app](qint32 index) {
                    return app.wake().WakeHost(index, false);
                }});
}

void CommandLineActions::wakeGroups()
{
    AppContext& app = m_session.app;
    const Language& lang = app.language;
    actOnGroups({CommandLine::Switch::WakeGroup, CommandLine::Switch::WakeFile,
                 lang.fGetText(243, QStringLiteral("No host file was given for '/WakeGroup' argument! (Use "
                                                   "'/WakeFile [File]')")),
                 lang.fGetText(244, QStringLiteral("/WakeGroup was called without groups!")),
                 lang.fGetText(221, false, true, false, QStringLiteral("Group waked: ")),
                 [&app](const QString& group) {
                     const qint32 failedBefore = app.wake().failedWakes();
                     const qint32 count = app.wake().WakeGroupByName(group, true);
                     return GroupResult{count, app.wake().failedWakes() == failedBefore};
                 }});
}

void CommandLineActions::shutdownHosts()
{
    AppContext& app = m_session.app;
    const Language& lang = app.language;
    actOnHosts({CommandLine::Switch::Shutdown, CommandLine::Switch::ShutdownFile,
                lang.fGetText(282, QStringLiteral("No host file was given for '/Shutdown' argument! (Use "
                                                  "'/ShutdownFile [File]')")),
                lang.fGetText(283, QStringLiteral("Could not shut down host '%1'! (not found)")),
                [&app](qint32 index) {
                    return app.shutdown().ShutdownHost(index, false);
                }});
}

void CommandLineActions::shutdownGroups()
{
    AppContext& app = m_session.app;
    // Built in: the language files give ids 282 and 244 the texts of "/Shutdown" and "/WakeGroup".
    actOnGroups(
        {CommandLine::Switch::ShutdownGroup, CommandLine::Switch::ShutdownFile,
         QStringLiteral("No host file was given for '/ShutdownGroup' argument! (Use '/ShutdownFile [File]')"),
         QStringLiteral("/ShutdownGroup was called without groups!"), QStringLiteral("Group Shutdown: "),
         [this, &app](const QString& group) {
             const qint32 count = app.shutdown().ShutdownGroupByName(group, true);
             // Fewer shut down than the group holds: some could not be reached.
             return GroupResult{count, count >= groupSize(group)};
         }});
}

bool CommandLineActions::groupExists(const QString& name) const
{
    for (const GroupRecord& group : m_session.app.inventory.GroupTable) {
        if (!group.GroupName.isEmpty() && group.GroupName.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    m_session.app.log.warning(QStringLiteral("The group '%1' was not found.").arg(name));
    return false;
}

qint32 CommandLineActions::groupSize(const QString& name) const
{
    // The members as a group action finds them: the group's name within the host's groups text.
    const HostInventory& inventory = m_session.app.inventory;
    const QString key = name.toLower();
    qint32 members = 0;
    for (qint32 i = 0; i < inventory.HostCount; ++i) {
        if (inventory.HostTable.at(i).Groups.toLower().contains(key))
            ++members;
    }
    return members;
}

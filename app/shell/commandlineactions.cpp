#include "shell/commandlineactions.h"

#include "core/dnslookup.h"
#include "core/formattext.h"
#include "core/groupmembers.h"
#include "core/hostinventory.h"
#include "core/hostname.h"
#include "core/logwriter.h"
#include "pluginhost/shutdowndispatch.h"
#include "shell/appcontext.h"
#include "shell/neighbourmacs.h"
#include "shell/session.h"
#include "status/rebootcycle.h"
#include "status/wakewait.h"

#include <optional>
#include <tuple>

namespace {
// The built-in wording of the actions' texts; a language file may replace them.
QString missingFileText(QStringView action, QStringView fileSwitch)
{
    // Both placeholders are filled by one arg() call, so a "%" inside an inserted text is not
    // treated as a placeholder.
    return QStringLiteral("No host file was given for '%1' argument! (Use '%2 [File]')")
        .arg(action, fileSwitch);
}

// The '%1' stays in the text on purpose; hostsByName puts the name there for each host that is
// missing.
QString notFoundText(QStringView verb)
{
    return QStringLiteral("Could not ") + verb + QStringLiteral(" host '%1'! (not found)");
}

QString noGroupsText(QStringView action)
{
    return action + QStringLiteral(" was called without groups!");
}

// Splits a list and drops blank parts: "pc1; pc2;;" gives "pc1" and "pc2". Order and duplicates
// are kept, and a list of separators alone gives an empty result.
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

// Only the reference is kept, so the session must outlive this object.
CommandLineActions::CommandLineActions(Session& session) : m_session(session) {}

bool CommandLineActions::requested(const CommandLine& commandLine)
{
    using S = CommandLine::Switch;
    return commandLine.has(S::Wake) || commandLine.has(S::WakeGroup) || commandLine.has(S::Shutdown) ||
           commandLine.has(S::ShutdownGroup) || commandLine.has(S::Reboot) || commandLine.has(S::Suspend) ||
           commandLine.has(S::Restart);
}

void CommandLineActions::run()
{
    AppContext& app = m_session.app;
    const Language& lang = app.language;
    const CommandLine& line = m_session.commandLine;
    using S = CommandLine::Switch;
    const auto wakeHost = [&app](qint32 index) {
        const WakeEngine::Origin by(app.wake(), QStringLiteral("command-line"));
        return app.wake().wakeHost(index, false);
    };
    const auto wakeGroup = [&app](const QString& group) {
        const WakeEngine::Origin by(app.wake(), QStringLiteral("command-line"));
        const qint32 failedBefore = app.wake().failedWakes();
        const qint32 count = app.wake().wakeGroupByName(group, true);
        return GroupResult{count, app.wake().failedWakes() == failedBefore};
    };
    const auto shutdownHost = [&app](qint32 index) {
        return app.shutdown().shutdownHost(index, false);
    };
    const auto shutdownGroup = [&app](const QString& group) {
        const qint32 count = app.shutdown().shutdownGroupByName(group, true);
        // Fewer shut down than the group holds: some could not be reached.
        return GroupResult{count, count >= groupMembers(app.inventory, group).size()};
    };
    if (line.has(S::Wake))
        actOnHosts({S::Wake, S::WakeFile,
                    lang.text(TextId::NoHostsFileForWake, missingFileText(u"/Wake", u"/WakeFile")),
                    lang.text(TextId::HostToWakeNotFound, notFoundText(u"wake")), wakeHost});
    if (line.has(S::WakeGroup))
        actOnGroups({S::WakeGroup, S::WakeFile,
                     lang.text(TextId::NoHostsFileForWakeGroup, missingFileText(u"/WakeGroup", u"/WakeFile")),
                     lang.text(TextId::WakeGroupWithoutGroups, noGroupsText(u"/WakeGroup")),
                     lang.text(TextId::GroupWoken, false, true, false, QStringLiteral("Group waked: ")),
                     wakeGroup});
    if (line.has(S::Shutdown))
        actOnHosts(
            {S::Shutdown, S::ShutdownFile,
             lang.text(TextId::NoHostsFileForShutdown, missingFileText(u"/Shutdown", u"/ShutdownFile")),
             lang.text(TextId::HostToShutDownNotFound, notFoundText(u"shut down")), shutdownHost});
    // Built in: the language files give ids 282 and 244 the texts of "/Shutdown" and "/WakeGroup".
    if (line.has(S::ShutdownGroup))
        actOnGroups({S::ShutdownGroup, S::ShutdownFile, missingFileText(u"/ShutdownGroup", u"/ShutdownFile"),
                     noGroupsText(u"/ShutdownGroup"), QStringLiteral("Group Shutdown: "), shutdownGroup});
    // Never every host: a reboot, suspend or restart needs the names.
    using Power = ShutdownDispatch::PowerAction;
    for (const auto& [which, word, verb, power] :
         {std::tuple{S::Reboot, u"/Reboot", u"reboot", std::optional<Power>(Power::Reboot)},
          std::tuple{S::Suspend, u"/Suspend", u"suspend", std::optional<Power>(Power::Suspend)},
          std::tuple{S::Restart, u"/Restart", u"restart", std::optional<Power>()}}) {
        if (!line.has(which))
            continue;
        if (namesOf(line.value(which), QLatin1Char(';')).isEmpty()) {
            app.log.info(QStringView(word) + QStringLiteral(" was called without hosts!"));
            m_session.noteFailure(Session::ActionFailed);
            continue;
        }
        actOnHosts({which, S::ShutdownFile, missingFileText(word, u"/ShutdownFile"), notFoundText(verb),
                    power
                        ? std::function<bool(qint32)>([&app, action = *power](qint32 index) {
                              return app.shutdown().powerHost(index, action, false);
                          })
                        : std::function<bool(qint32)>([this](qint32 index) { return restartHost(index); })});
    }
}

bool CommandLineActions::restartHost(qint32 index)
{
    AppContext& app = m_session.app;
    const QString name = app.inventory.hostTable.at(index).hostName;
    RebootCycle::TimeOuts timeOuts = RebootCycle::timeOutsFor(app.settings.zuvoTimeout);
    // /Wait SECONDS bounds each of the two waits instead.
    const QString waitValue = m_session.commandLine.value(CommandLine::Switch::Wait).trimmed();
    if (!waitValue.isEmpty() && waitValue.toInt() > 0)
        timeOuts.offlineMs = timeOuts.onlineMs = qint32(std::min(waitValue.toInt(), 24 * 3600)) * 1000;
    const auto failed = [&app, &name](const QString& reason) {
        app.log.warning(QStringLiteral("Restart of %1 failed: %2.").arg(name, reason));
        return false;
    };
    app.log.info(QStringLiteral("Restart of %1: shutting down.").arg(name));
    if (!app.shutdown().shutdownHost(index, false))
        return failed(QStringLiteral("the host did not accept the shutdown"));
    WakeWait wait(app.services(), app.inventory, app.settings,
                  {[&app](qint32 hostIndex) { return app.wake().resendWake(hostIndex); },
                   [&app] { return app.flags.exitRequested; },
                   readNeighbourMacs,
                   {}});
    if (!wait.waitUntilDown(index, timeOuts.offlineMs / 1000))
        return failed(
            QStringLiteral("the host did not go offline within %1 s").arg(timeOuts.offlineMs / 1000));
    app.log.info(QStringLiteral("Restart of %1: the host is offline; waking it.").arg(name));
    if (!app.wake().wakeHost(index, false))
        return failed(QStringLiteral("the wake packets could not be sent"));
    if (!wait.waitFor({index}, timeOuts.onlineMs / 1000))
        return failed(
            QStringLiteral("the host did not come back online within %1 s").arg(timeOuts.onlineMs / 1000));
    app.log.info(QStringLiteral("Restart of %1: the host is online again.").arg(name));
    return true;
}

void CommandLineActions::waitForWokenHosts()
{
    AppContext& app = m_session.app;
    const QString value = m_session.commandLine.value(CommandLine::Switch::Wait).trimmed();
    const qint32 seconds = value.isEmpty() ? app.settings.zuvoTimeout : value.toInt();
    QList<qint32> woken;
    for (qint32 i = 0; i < app.inventory.hostCount; ++i) {
        if (app.inventory.hostTable.at(i).state == StateStarting)
            woken.append(i);
    }
    if (woken.isEmpty())
        return;
    WakeWait wait(app.services(), app.inventory, app.settings,
                  {[&app](qint32 hostIndex) { return app.wake().resendWake(hostIndex); },
                   [&app] { return app.flags.exitRequested; }, readNeighbourMacs,
                   [&app](const HostRecord& host) { return app.sites().reportedState(host); },
                   readPresentNeighbourMacs});
    wait.setServicePort(m_session.commandLine.waitPort());
    if (!wait.waitFor(woken, seconds))
        m_session.noteFailure(Session::ActionFailed);
}

// The flag alone is not enough: after "/Wake" with the standard file, a "/ShutdownFile" naming
// another file makes that one current, and the path comparison then gives false.
bool CommandLineActions::standardFileLoaded() const
{
    const AppContext& app = m_session.app;
    return m_standardFileLoaded && app.inventory.currentHostsFile == app.settings.standardHostsFile;
}

void CommandLineActions::loadActionFile(CommandLine::Switch fileSwitch, const QString& missingText)
{
    AppContext& app = m_session.app;
    const QString file = m_session.commandLine.value(fileSwitch);
    // Stays false when no file is set at all, so that case is noted as HostsFileFailed just like a
    // failed load.
    bool loaded = false;
    if (!file.isEmpty()) {
        loaded = app.hostsFile().loadFile(file, false);
    } else if (!app.settings.standardHostsFile.isEmpty()) {
        loaded = app.hostsFile().loadFile(app.settings.standardHostsFile, false);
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
        const QString name = lookUpName(app.services(), given);
        const QList<qint32> named = hostsNamed(app.inventory, name);
        if (!named.isEmpty())
            found += named;
        else {
            app.log.warning(fillPlaceholders(notFoundText, QVariantList{given}));
            m_session.noteFailure(Session::ActionFailed);
        }
    }
    return found;
}

void CommandLineActions::actOnHosts(const HostAction& action)
{
    const AppContext& app = m_session.app;
    const QString list = m_session.commandLine.value(action.namesSwitch);
    // Must come before any index is collected, since loading changes the inventory that the
    // indexes point into.
    loadActionFile(action.fileSwitch, action.missingFileText);
    QList<qint32> hosts;
    // Tests the split list and not the raw text, so "/Shutdown ;" also names nobody and means
    // every host. If names are given but none is found, the list stays empty and no host is
    // touched.
    if (namesOf(list, QLatin1Char(';')).isEmpty()) {
        for (qint32 i = 0; i < app.inventory.hostCount; ++i)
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
    // Groups are separated by "," and hosts by ";". Unlike an empty host list, an empty group list
    // never stands for all.
    const QStringList groups = namesOf(m_session.commandLine.value(action.groupsSwitch), QLatin1Char(','));
    if (groups.isEmpty()) {
        // Nothing was done although something was asked for.
        app.log.info(action.noGroupsText);
        m_session.noteFailure(Session::ActionFailed);
        return;
    }
    // An exception from one group also ends the work on the groups after it.
    try {
        for (const QString& group : groups) {
            // An unknown group is noted as a failure but still handed to the callback, so its
            // result line is logged too.
            if (!groupExists(group))
                m_session.noteFailure(Session::ActionFailed);
            const GroupResult result = action.act(group);
            if (!result.allReached)
                m_session.noteFailure(Session::ActionFailed);
            // With the built-in wording this reads "Group waked: lab (3 Hosts)". It is logged even
            // when some hosts were not reached.
            app.log.info(action.doneText + group + QStringLiteral(" (") + QString::number(result.count) +
                         app.language.text(TextId::Hosts, true, false, false, QStringLiteral(" Hosts")) +
                         QLatin1Char(')'));
        }
    } catch (...) {
        app.log.info(action.noGroupsText);
        m_session.noteFailure(Session::ActionFailed);
    }
}

// Ignores letter case, so "LAB" finds "lab".
bool CommandLineActions::groupExists(const QString& name) const
{
    for (const GroupRecord& group : m_session.app.inventory.groupTable) {
        if (!group.groupName.isEmpty() && group.groupName.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    m_session.app.log.warning(QStringLiteral("The group '%1' was not found.").arg(name));
    return false;
}

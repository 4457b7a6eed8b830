/*
 * Brings the program up in numbered steps, run through a wrapper that logs an exception and goes
 * on, so one failing part does not stop the others. Settings are loaded early because the packet
 * socket and the instance check read them. Plug-ins and command-line actions follow, and a run
 * that does not close itself goes on to the hosts file, the window and the status timer. The exit
 * can run inside a message box, so the sequence checks at several points whether the program has
 * ended.
 */
#include "shell/startup.h"

#include "core/dnslookup.h"
#include "core/errorreport.h"
#include "shell/appcontext.h"
#include "shell/commandline.h"
#include "shell/commandlineactions.h"
#include "shell/frontend.h"
#include "shell/logswitches.h"
#include "shell/programexit.h"
#include "shell/session.h"

#include <QHostInfo>
#include <QVersionNumber>

Startup::Startup(Session& session, ProgramExit& exit) : m_session(session), m_exit(exit) {}

QString Startup::versionText()
{
    // A missing part counts as 0 and a suffix is dropped: "2.5" is shown as 2.5.0 and "2.5.1-rc"
    // as 2.5.1.
    const QVersionNumber version = QVersionNumber::fromString(QStringLiteral(ZUVO_VERSION));
    return QStringLiteral("Quorvel v. %1.%2.%3")
        .arg(version.majorVersion())
        .arg(version.minorVersion())
        .arg(version.microVersion());
}

// The number serves only the log message; the order is that of the calls. A body that throws is
// left half done, so variables it should have set keep their earlier values, and callers choose
// those starting values accordingly.
template <typename Body> void Startup::step(int number, Body&& body)
{
    // An exit that ran inside a message box (a signal, the exit timer) ends start-up there.
    if (m_exit.ended())
        return;
    try {
        body();
    } catch (...) {
        const ErrorDetails error = describeError(std::current_exception());
        m_session.app.log.error(QStringLiteral("frmWake.Load() step %1 skipped: %2 (%3)")
                                    .arg(number)
                                    .arg(error.description)
                                    .arg(error.number));
    }
}

// True tells the caller to enter the event loop. False means the exit has already run: its request
// to leave the loop has no effect before the loop starts, so the caller has to return the
// session's exit code itself.
bool Startup::run()
{
    AppContext& app = m_session.app;
    Frontend& frontend = m_session.frontend;

    step(2, [&] {
        app.flags.startupComplete = false;
        app.status().setStartupComplete(false);
    });
    step(3, [&] {
        if (!m_session.settingsStore.readDisableSplashscreen()) {
            frontend.showSplash();
            m_session.splashShown = true;
        }
    });
    // Written before the log switches are read, so this line never reaches the log file.
    step(4, [&] { app.log.info(versionText()); });
    step(5, [&] {
        app.registry().clearHostList();
        app.registry().clearGroupList();
    });
    step(6, [&] { applyLogSwitches(app.log, m_session.commandLine); });
    // Decided before the settings are loaded, so a fail-safe start never depends on what is
    // stored.
    if (m_session.commandLine.has(CommandLine::Switch::FailSafe)) {
        failSafeStart();
        return false;
    }
    step(8, [&] {
        app.flags.failSafeMode = false;
        m_session.settingsStore.loadSettings();
        // Set only after loading has returned. If loading throws, the flag stays false and the
        // exit does not write unread settings back.
        m_session.settingsLoaded = true;
        // Before the actions: a wake of a site host goes to its relay.
        app.startSites(m_session.commandLine.has(CommandLine::Switch::Close)
                           ? AppContext::SitesRole::Brief
                           : AppContext::SitesRole::Resident);
    });
    step(9, [&] { bindPacketSocket(); });
    // The second test is needed because the exit may have run while the question was open,
    // whatever the answer was.
    if (!singleInstanceAllowed() || m_exit.ended())
        return false;
    step(12, [&] {
        startDnsLookup(app.services());
        // Comes after the call, so the exit cleans up the sockets only when this step got through.
        m_session.socketsStarted = true;
    });
    step(15, [&] { frontend.prepareWindow(versionText()); });
    step(16, [&] { startPlugins(); });

    CommandLineActions actions(m_session);
    step(17, [&] {
        actions.run();
        // If the actions throw, this stays false and the exit reports them as not run. An action
        // that merely fails is recorded in the exit code instead.
        m_session.actionsRun = true;
        // The woken hosts get their second packet on time, before anything else holds the event loop.
        app.wake().waitForPendingPackets();
        // A wake handed to a site counts once the broker has it.
        if (m_session.commandLine.has(CommandLine::Switch::Close) &&
            !app.sites().waitUntilDelivered(SiteDeliveryMs))
            m_session.noteFailure(Session::ActionFailed);
    });
    if (m_exit.ended())
        return false;
    // A closing run ends here and never reaches the welcome line, the first-start message or the
    // choice of a hosts file. Waiting for the woken hosts happens only in such a run.
    if (m_session.commandLine.has(CommandLine::Switch::Close)) {
        if (m_session.commandLine.has(CommandLine::Switch::Wait))
            step(18, [&] { actions.waitForWokenHosts(); });
        app.flags.exitRequested = true;
        endProgram();
        return false;
    }

    step(19, [&] {
        frontend.showWelcome(
            app.language.text(TextId::WelcomeToQuorvelTitle, QStringLiteral("Welcome to the Quorvel!")));
    });
    step(20, [&] { firstStartMessage(); });
    // Starts as true so that an exception while loading, which the step only logs, does not end
    // the program; only a definite refusal does.
    bool haveHostsFile = true;
    step(21, [&] { haveHostsFile = loadHostsFile(actions.standardFileLoaded()); });
    if (!haveHostsFile || m_exit.ended())
        return false;
    step(22, [&] {
        frontend.refreshHostList();
        app.status().runStartupRefresh();
    });
    step(23, [&] { frontend.showMainWindow(); });
    // In the background: start-up goes on while the server is asked.
    step(24, [&] {
        if (app.settings.checkForUpdate)
            app.updateCheck().check(false);
    });
    step(25, [&] { app.flags.exitRequested = false; });
    step(26, [&] {
        if (m_session.splashShown)
            frontend.hideSplash(false);
    });
    // The last step: the status timer starts once the host list is loaded and start-up is marked
    // complete.
    step(27, [&] {
        app.flags.startupComplete = true;
        app.status().setStartupComplete(true);
        app.status().startStatusTimer();
    });
    return !m_exit.ended();
}

void Startup::startPlugins()
{
    AppContext& app = m_session.app;
    // Cleared first, so shutting down stays unavailable when the plug-ins do not start or the
    // query throws.
    app.flags.shutdownAvailable = false;
    if (!app.startPlugins())
        return;
    app.flags.shutdownAvailable = !app.shutdown().installedShutdownPlugins().isEmpty();
}

// Replaces the settings in memory with the defaults, offers them for confirmation and always ends
// the program. On refusal settingsLoaded stays false, so the exit does not store the defaults
// either.
void Startup::failSafeStart()
{
    AppContext& app = m_session.app;
    hideSplashNow();
    app.flags.failSafeMode = true;
    app.log.warning(QStringLiteral("Running in FailSafe mode. Nothing Loaded!"));
    app.prompts().showMessage(
        UserPrompts::Icon::Information, QStringLiteral("Quorvel"),
        QStringLiteral("Program Loaded in FailSafe mode. Default settings are Restored!\r\n"
                       "Showing options dialog."));
    app.settings = AppSettings::defaults();
    bool saved = false;
    step(7, [&] {
        if (m_session.frontend.confirmDefaultSettings(app.settings)) {
            m_session.settingsStore.saveSettings();
            m_session.settingsLoaded = true;
            saved = true;
        }
    });
    // Said only when it is true: a cancelled dialog stores nothing.
    app.prompts().showMessage(UserPrompts::Icon::Information, QStringLiteral("Quorvel"),
                              saved
                                  ? QStringLiteral("Settings have been saved. The tool will exit now.")
                                  : QStringLiteral("The settings were not changed. The tool will exit now."));
    app.flags.exitRequested = true;
    endProgram();
}

// The switch takes precedence over the stored address, and with neither no explicit binding is
// made. A failed binding is only logged, and start-up goes on.
void Startup::bindPacketSocket()
{
    AppContext& app = m_session.app;
    QString address = m_session.commandLine.value(CommandLine::Switch::BindTo);
    if (address.isEmpty())
        address = app.settings.bindToAddress;
    if (!address.isEmpty()) {
        QString error;
        if (!app.packetSocket().bindTo(address, &error))
            app.log.warning(error + QStringLiteral(" - wake packets cannot be sent until it can be bound."));
    }
    app.log.debug(QStringLiteral("Bind to: ") + QHostInfo::localHostName() + QStringLiteral(" (") +
                  app.packetSocket().localAddressText() + QLatin1Char(')'));
}

bool Startup::singleInstanceAllowed()
{
    AppContext& app = m_session.app;
    bool allowed = true;
    step(10, [&] {
        // The lock is tried first on purpose: even with the check disabled, this instance takes
        // the marker if it is free, so that later ones can see it.
        if (app.instanceLock().registerMutex() || app.settings.disableInstanceCheck)
            return;
        hideSplashNow();
        // Where nobody can be asked, the safe answer is not to run twice.
        allowed = app.prompts().askYesNo(
            app.language.text(TextId::Quorvel, QStringLiteral("Quorvel")),
            app.language.text(
                TextId::AlreadyRunningQuestion,
                QStringLiteral("The Quorvel seems to be running. Do you want to start it again?")),
            false);
    });
    if (allowed)
        return true;
    // Set before the exit is called, because without it a window set to minimize to the tray would
    // be hidden and the program would stay alive.
    app.flags.exitRequested = true;
    endProgram();
    return false;
}

void Startup::firstStartMessage()
{
    AppContext& app = m_session.app;
    if (!app.settings.firstStart)
        return;
    hideSplashNow();
    app.prompts().showMessage(
        UserPrompts::Icon::Information, app.language.text(TextId::FirstStart, QStringLiteral("First start")),
        app.language.text(
            TextId::FirstStartQuestion,
            QStringLiteral(
                "It seems this is the first time you are using this utility. Please Select a host file "
                "or create a new one.It seems this is the first time you are using this utility. "
                "Please Select a host file or create a new one.")));
    if (m_exit.ended())
        return; // the exit has written the settings already
    // Stored at once rather than at the exit, so the message does not return if the program ends
    // abnormally. The copy in memory is changed as well to agree with it.
    m_session.settingsStore.writeFirstStartDone();
    app.settings.firstStart = false;
}

// False means there is nothing to work with: the user chose no file or the exit ran during the
// choice.
bool Startup::loadHostsFile(bool standardFileLoaded)
{
    AppContext& app = m_session.app;
    const QString standard = app.settings.standardHostsFile;
    if (!standard.isEmpty()) {
        // The command-line actions may have loaded the standard file already; it is then not read
        // a second time.
        if (!standardFileLoaded)
            app.hostsFile().loadFile(standard, false);
        app.registry().reselectLastActiveGroups();
        return true;
    }
    hideSplashNow();
    // With no current file the exit skips saving the hosts, so cancelling the choice writes
    // nothing.
    app.inventory.currentHostsFile.clear();
    const QString chosen = m_session.frontend.chooseHostsFile();
    if (m_exit.ended())
        return false;
    if (!chosen.isEmpty()) {
        app.hostsFile().loadFile(chosen, false);
        app.registry().reselectLastActiveGroups();
        return true;
    }
    app.prompts().showMessage(
        UserPrompts::Icon::Critical, app.language.text(TextId::Error, QStringLiteral("Error")),
        app.language.text(TextId::HostsFileRequired,
                          QStringLiteral("You have to select a hosts file in order to use this utility!")));
    app.flags.exitRequested = true;
    endProgram();
    return false;
}

void Startup::hideSplashNow()
{
    // The flag is not cleared here, so the front end may be told to hide the splash several times
    // in one start.
    if (m_session.splashShown)
        m_session.frontend.hideSplash(true);
}

// Callers set exitRequested first and must return without further start-up work, since the
// shutdown has already released what the session held.
void Startup::endProgram()
{
    m_exit.initShutdown();
}

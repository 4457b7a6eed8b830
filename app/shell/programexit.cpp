#include "shell/programexit.h"

#include "core/errorreport.h"
#include "core/sockets.h"
#include "shell/appcontext.h"
#include "shell/commandline.h"
#include "shell/commandlineactions.h"
#include "shell/frontend.h"
#include "shell/session.h"

#include <QCoreApplication>

namespace {
// How long the exit waits at most for the webhooks' last deliveries.
constexpr int WebhookExitWaitMs = 5000;

// The steps of the exit are independent: one that fails must not keep the program alive.
template <typename Step> void ignoringErrors(LogWriter& log, const char* what, Step&& step)
{
    try {
        step();
    } catch (...) {
        const ErrorDetails error = describeError(std::current_exception());
        log.error(QStringLiteral("modMain::fInitShutdown() %1: %2 (%3)")
                      .arg(QLatin1String(what), error.description)
                      .arg(error.number));
    }
}
} // namespace

ProgramExit::ProgramExit(Session& session, QObject* parent) : QObject(parent), m_session(session)
{
    m_timer.setInterval(ExitTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &ProgramExit::runExitTick);
}

void ProgramExit::startExitTimer()
{
    m_timer.start();
}

void ProgramExit::requestExit()
{
    m_session.app.flags.exitRequested = true;
}

void ProgramExit::runExitTick()
{
    if (m_session.app.flags.exitRequested && !m_exiting)
        initShutdown();
}

bool ProgramExit::initShutdown()
{
    AppContext& app = m_session.app;
    Frontend& frontend = m_session.frontend;
    LogWriter& log = app.log;
    log.debug(QStringLiteral("modMain::fInitShutdown()"));
    if (m_exiting)
        return false;

    if (app.settings.minimizeToTray && !app.flags.exitRequested && frontend.canHideInTray()) {
        frontend.hideInTray();
        return true;
    }
    // Waiting for running work below lets timers fire; none may start the exit again or wake anyone.
    m_exiting = true;
    m_timer.stop();
    app.wakeTimer().stop();

    // A script must not take a run that did nothing for one that worked.
    if (!m_session.actionsRun && CommandLineActions::requested(m_session.commandLine))
        m_session.noteFailure(Session::ActionsNotRun);
    ignoringErrors(log, "hosts file", [&] {
        // The actions of a "/Close" run change only the hosts' states, which the file does not keep;
        // writing it back would only store it as read (hosts sharing a MAC address collapsed to one).
        if (m_session.commandLine.has(CommandLine::Switch::Close))
            return;
        if (!app.inventory.currentHostsFile.isEmpty() &&
            !app.hostsFile().saveHostsList(app.inventory.currentHostsFile, app.inventory.hostTable,
                                           app.inventory.groupTable))
            m_session.noteFailure(Session::HostsFileFailed);
    });
    ignoringErrors(log, "tray icon", [&] { frontend.hideTrayIcon(); });
    ignoringErrors(log, "socket library", [&] {
        if (m_session.socketsStarted)
            platform_sockets::cleanup();
        m_session.socketsStarted = false;
    });
    ignoringErrors(log, "settings", [&] {
        if (m_session.settingsLoaded)
            m_session.settingsStore.saveSettings();
    });
    ignoringErrors(log, "instance lock", [&] { app.instanceLock().unregisterMutex(); });
    ignoringErrors(log, "running work", [&] {
        app.status().stopStatusTimer();
        app.status().waitForPingThreadToFinish();
        // A wake's second packet is still due; the host would get only one.
        app.wake().waitForPendingPackets();
        // The last wakes and changes are still told to the webhooks' receivers, within a bound.
        app.webhooks().sender().finishForExit(WebhookExitWaitMs);
    });
    ignoringErrors(log, "sites", [&] {
        // A wake command for a site just given is not lost by ending at once (a `/Close` run has waited
        // already).
        if (!m_session.siteDeliveryAwaited)
            app.sites().waitUntilDelivered(2000);
        app.sites().stop();
    });
    ignoringErrors(log, "windows", [&] { frontend.closeWindows(); });
    // Unloading the window stops the plug-ins; nothing may call them afterwards.
    ignoringErrors(log, "plug-ins", [&] { app.stopPlugins(); });

    m_ended = true;
    QCoreApplication::exit(m_session.exitCode);
    return false;
}

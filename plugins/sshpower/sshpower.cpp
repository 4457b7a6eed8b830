/*
 * Carries out power commands on remote hosts through ssh. fInitialize() has to come first, since
 * registering, configuring and logging use the framework pointer it keeps. Registering stores one
 * id for each command, and a later run request is matched against these ids. A match goes to
 * act(), which loads the host's options, builds the ssh call, runs it and judges the outcome; its
 * answer travels back in the reply.
 */
#include "sshpower.h"

#include "optionsdialog.h"
#include "pluginhost/api/iframework.h"
#include "programrun.h"
#include "sshoutcome.h"

namespace {
// The words complete act()'s message "%1 is not %2", as in "nas is not shut down: ...".
QString doneText(PowerAction action)
{
    switch (action) {
    case PowerAction::PowerOff:
        return QStringLiteral("shut down");
    case PowerAction::Reboot:
        return QStringLiteral("rebooted");
    case PowerAction::Suspend:
        return QStringLiteral("suspended");
    }
    return {};
}
} // namespace

SshPower::SshPower() = default;

QString SshPower::fQuerryVersion(bool extended)
{
    const QString version = QStringLiteral("1.0.0");
    if (!extended)
        return version;
    return QStringLiteral("ZUVO SSH Power plugin v. ") + version + QStringLiteral(" (Build: ") +
           QStringLiteral(ZUVO_BUILD_DATE) + QStringLiteral(" - ") + QStringLiteral(ZUVO_BUILD_TIME) +
           QLatin1Char(')');
}

// The result is false on each path and so tells nothing about success. A command's answer is in
// `reply`, which stays untouched when no id matches.
bool SshPower::fExecuteAction(qint32 action, const QVariant& parameters, QVariant& reply)
{
    if (action == PluginAction::RegisterCommands) {
        m_shutdownId = m_framework->fRegisterCommand(m_plnId, ShutdownCommand);
        m_rebootId = m_framework->fRegisterCommand(m_plnId, RebootCommand);
        m_suspendId = m_framework->fRegisterCommand(m_plnId, SuspendCommand);
        return false;
    }
    if (action != PluginAction::RunCommand)
        return false;
    // The loop's `action` hides the parameter of the same name: inside the body it is the
    // PowerAction to run, not the request code.
    for (const auto& [id, action] :
         {std::pair{m_shutdownId, PowerAction::PowerOff}, std::pair{m_rebootId, PowerAction::Reboot},
          std::pair{m_suspendId, PowerAction::Suspend}}) {
        if (const std::optional<QVariant> argument = commandArgument(id, parameters)) {
            reply = act(argument->toString(), action);
            return false;
        }
    }
    return false;
}

bool SshPower::fInitialize(IFramework* framework, qint32 pluginId)
{
    m_framework = framework;
    m_plnId = pluginId;
    return framework != nullptr;
}

bool SshPower::fDoPluginConfiguration()
{
    if (!m_framework->fCanShowWindows()) {
        log(QStringLiteral(
                "SSH power plug-in: its options need a window; none can be shown, so they are left "
                "unchanged."),
            0);
        return false;
    }
    SshPowerOptionsDialog dialog;
    dialog.run();
    return false;
}

// Blocks the caller until ssh ends or its limit runs out, though events other than user input are
// still handled meanwhile.
QString SshPower::act(const QString& host, PowerAction action)
{
    const QString notDone = QStringLiteral("SSH power plug-in: %1 is not %2: %3");
    // Read at each action: the dialog or a hand edit may have changed them since the plug-in was loaded.
    const SshInvocation invocation = buildSshInvocation(SshPowerOptions::load(host), host, action);
    if (!invocation.refusal.isEmpty()) {
        // The three-argument arg() fills all places in one pass, so a "%1" in the host or the
        // reason is left as it is.
        log(notDone.arg(host, doneText(action), invocation.refusal), 1);
        return {};
    }
    // The joined line is for reading only. runProgram() gets the list itself, so a remote command
    // with blanks stays one argument.
    log(QStringLiteral("SSH power plug-in: ") + invocation.program + QLatin1Char(' ') +
            invocation.arguments.join(QLatin1Char(' ')),
        -1);
    // runProgram() enforces the limit and judgeSshRun() names it in the message. The default
    // timeout of 15 gives (2 * 15 + 5) * 1000 = 35000 ms, reported as 35 seconds.
    const SshOutcome outcome = judgeSshRun(
        runProgram(invocation.program, invocation.arguments, invocation.limitMs), invocation.limitMs);
    if (!outcome.accepted) {
        log(notDone.arg(host, doneText(action), outcome.failure), 1);
        return {};
    }
    if (outcome.dropped)
        log(QStringLiteral(
                "SSH power plug-in: %1 took the command and closed the connection (as a host going "
                "down does)")
                .arg(host),
            0);
    return QStringLiteral("ok");
}

void SshPower::log(const QString& text, qint16 level)
{
    // The pointer is null before fInitialize() and after one that was given no framework; the text
    // is then dropped.
    if (m_framework)
        m_framework->fWriteLog(m_plnId, text, level);
}

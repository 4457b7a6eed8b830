#include "sshpower.h"

#include "pluginhost/api/iframework.h"
#include "pluginhost/api/iplugindialogs.h"
#include "programrun.h"
#include "sshoutcome.h"
#include "sshpoweroptions.h"

#include <optional>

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

bool SshPower::fExecuteAction(qint32 action, const QVariant& parameters, QVariant& reply)
{
    if (action == PluginAction::RegisterCommands) {
        m_shutdownId = m_framework->fRegisterCommand(m_plnId, ShutdownCommand);
        m_rebootId = m_framework->fRegisterCommand(m_plnId, RebootCommand);
        m_suspendId = m_framework->fRegisterCommand(m_plnId, SuspendCommand);
        m_hostSettingsId = m_framework->fRegisterCommand(m_plnId, HostSettingsCommand);
        return false;
    }
    if (action != PluginAction::RunCommand && action != PluginAction::StartCommand)
        return false;
    if (const std::optional<QVariant> argument = commandArgument(m_hostSettingsId, parameters)) {
        // A window the user closes: answered before this returns, whichever way it was asked.
        const QString answer = editHostSettings(argument->toString(), commandDetails(parameters));
        if (ICommandReply* const started = commandReply(parameters)) {
            reply = true;
            started->finished(answer);
        } else {
            reply = answer;
        }
        return false;
    }
    for (const auto& [id, power] :
         {std::pair{m_shutdownId, PowerAction::PowerOff}, std::pair{m_rebootId, PowerAction::Reboot},
          std::pair{m_suspendId, PowerAction::Suspend}}) {
        const std::optional<QVariant> argument = commandArgument(id, parameters);
        if (!argument)
            continue;
        QString refusal;
        const std::optional<Run> run =
            prepare(argument->toString(), commandDetails(parameters), power, refusal);
        ICommandReply* const answer = commandReply(parameters);
        const auto runToItsEnd = [this, &run, &refusal] {
            return run ? conclude(*run, runProgram(run->invocation.program, run->invocation.arguments,
                                                   run->invocation.limitMs))
                       : refusal;
        };
        if (action == PluginAction::RunCommand || !answer) {
            reply = runToItsEnd();
            return false;
        }
        reply = true;
        if (commandToItsEnd(parameters)) {
            answer->finished(runToItsEnd());
            return false;
        }
        if (!run) {
            // Answered from the event loop, as every started command is.
            QMetaObject::invokeMethod(
                this, [answer, refusal] { answer->finished(refusal); }, Qt::QueuedConnection);
            return false;
        }
        answer->progress(QStringLiteral("connecting to %1").arg(run->target.address));
        // Owned by this object: unloading the plug-in kills ssh and drops the answer.
        auto* runner = new ProgramRunner(this);
        runner->start(run->invocation.program, run->invocation.arguments, run->invocation.limitMs,
                      [this, runner, answer, run = *run](const ProgramRun& result) {
                          runner->deleteLater();
                          answer->finished(conclude(run, result));
                      });
        return false;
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
    IPluginDialogs* dialogs = dialogsOrSay(QStringLiteral("its options"));
    if (dialogs)
        dialogs->showOptions(*m_framework);
    return false;
}

IPluginDialogs* SshPower::dialogsOrSay(const QString& what)
{
    IPluginDialogs* dialogs = m_framework->fPluginDialogs(m_plnId);
    if (!dialogs)
        log(m_framework->fCanShowWindows()
                ? QStringLiteral(
                      "SSH power plug-in: %1 need its dialogs (zuvo_sshpower_dialogs), which are not "
                      "installed.")
                      .arg(what)
                : QStringLiteral("SSH power plug-in: %1 need a window; none can be shown.").arg(what),
            0);
    return dialogs;
}

std::optional<SshPower::Run> SshPower::prepare(const QString& host, const QVariantMap& details,
                                               PowerAction action, QString& refusal)
{
    // Read at each action: the dialog or a hand edit may have changed them since the plug-in was loaded.
    const SshPowerOptions options = SshPowerOptions::load(host);
    Run run{SshTarget::of(host, details, options), action, {}};
    run.invocation = buildSshInvocation(options, run.target, action);
    if (!run.invocation.refusal.isEmpty()) {
        refusal = run.invocation.refusal;
        log(QStringLiteral("SSH power plug-in: %1 is not %2: %3").arg(host, doneText(action), refusal), 1);
        return std::nullopt;
    }
    log(QStringLiteral("SSH power plug-in: ") + run.invocation.program + QLatin1Char(' ') +
            run.invocation.arguments.join(QLatin1Char(' ')),
        -1);
    return run;
}

QString SshPower::conclude(const Run& run, const ProgramRun& result)
{
    const QString& host = run.target.name;
    const SshOutcome outcome = judgeSshRun(result, run.invocation.limitMs);
    if (!outcome.accepted) {
        log(QStringLiteral("SSH power plug-in: %1 is not %2: %3")
                .arg(host, doneText(run.action), outcome.failure),
            1);
        return outcome.failure;
    }
    if (outcome.dropped)
        log(QStringLiteral(
                "SSH power plug-in: %1 took the command and closed the connection (as a host going "
                "down does)")
                .arg(host),
            0);
    log(QStringLiteral("SSH power plug-in: %1 (%2) took the command to %3.")
            .arg(host, run.target.address, powerActionVerb(run.action)),
        0);
    return QStringLiteral("ok");
}

QString SshPower::editHostSettings(const QString& host, const QVariantMap& details)
{
    IPluginDialogs* dialogs = dialogsOrSay(QStringLiteral("the SSH settings of %1").arg(host));
    if (!dialogs)
        return {};
    const QVariantMap answer =
        dialogs->ask(QStringLiteral("hostSettings"),
                     {{QStringLiteral("host"), host}, {QStringLiteral("record"), details}});
    return answer.value(QStringLiteral("ok")).toBool() ? QStringLiteral("ok") : QString();
}

void SshPower::log(const QString& text, qint16 level)
{
    // The pointer is null before fInitialize() and after one that was given no framework; the text
    // is then dropped.
    if (m_framework)
        m_framework->fWriteLog(m_plnId, text, level);
}

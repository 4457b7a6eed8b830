#include "connectiontest.h"

#include "sshoutcome.h"

namespace {
constexpr PowerAction Actions[] = {PowerAction::PowerOff, PowerAction::Reboot, PowerAction::Suspend};
const QString SudoPrefix = QStringLiteral("sudo -n ");

// "quorvel-test 1 allowed": the answer line of action 1.
QString answerLine(int index, bool allowed)
{
    return QStringLiteral("quorvel-test %1 %2").arg(index).arg(allowed ? u"allowed" : u"refused");
}

TestStep step(TestStep::Result result, const QString& text)
{
    return {result, text};
}
} // namespace

SshInvocation buildConnectionTest(const SshPowerOptions& options, const SshTarget& target)
{
    // && and || mean the same in sh, bash, zsh, fish and csh. The commands are the user's own, as
    // they would run at a shutdown; sudo -l only says whether it would run them.
    QString script = QStringLiteral("true");
    for (int index = 0; index < int(std::size(Actions)); ++index) {
        const QString command = powerCommand(options, Actions[index]).trimmed();
        if (!command.startsWith(SudoPrefix))
            continue;
        script += QStringLiteral("; sudo -n -l %1 >/dev/null 2>&1 && echo '%2' || echo '%3'")
                      .arg(command.mid(SudoPrefix.size()), answerLine(index, true), answerLine(index, false));
    }
    return buildSshRun(options, target, script);
}

QList<TestStep> judgeConnectionTest(const ProgramRun& run, const SshPowerOptions& options,
                                    const SshTarget& target, int limitMs)
{
    using R = TestStep::Result;
    QList<TestStep> steps;
    const QString errors = QString::fromLocal8Bit(run.standardError);
    const QString output = QString::fromLocal8Bit(run.standardOutput);
    const SshOutcome outcome = judgeSshRun(run, limitMs);
    const QString where = target.address + (options.port.isEmpty() ? QString() : u':' + options.port);
    if (!run.started || run.timedOut) {
        steps.append(step(R::Failed, QStringLiteral("Connect to %1: %2").arg(where, outcome.failure)));
        return steps;
    }
    const bool keyProblem = errors.contains(QLatin1String("Host key verification failed.")) ||
                            errors.contains(QLatin1String("REMOTE HOST IDENTIFICATION HAS CHANGED"));
    const bool loggedIn = errors.contains(QLatin1String("Authenticated to "));
    const bool refused = errors.contains(QLatin1String("Permission denied"));
    if (!keyProblem && !loggedIn && !refused) {
        steps.append(step(R::Failed, QStringLiteral("Connect to %1: %2").arg(where, outcome.failure)));
        return steps;
    }
    steps.append(step(R::Passed, QStringLiteral("Connect to %1: an SSH server answers.").arg(where)));
    if (keyProblem) {
        steps.append(
            step(R::Failed, QStringLiteral("Host key (%1): %2").arg(target.keyAlias, outcome.failure)));
        return steps;
    }
    steps.append(step(R::Passed, QStringLiteral("Host key (%1): trusted.").arg(target.keyAlias)));
    const QString user = options.user.isEmpty() ? QStringLiteral("your user name") : options.user;
    if (!loggedIn) {
        steps.append(step(R::Failed, QStringLiteral("Log in as %1: %2").arg(user, outcome.failure)));
        return steps;
    }
    steps.append(step(R::Passed, QStringLiteral("Log in as %1: done, with the key.").arg(user)));
    if (!outcome.accepted) {
        steps.append(step(R::Failed, QStringLiteral("Run a harmless command: %1").arg(outcome.failure)));
        return steps;
    }
    steps.append(step(R::Passed, QStringLiteral("Run a harmless command: done.")));
    for (int index = 0; index < int(std::size(Actions)); ++index) {
        const QString command = powerCommand(options, Actions[index]).trimmed();
        const QString name = powerActionVerb(Actions[index]);
        if (!command.startsWith(SudoPrefix)) {
            steps.append(step(
                R::Note, QStringLiteral("To %1 (%2): runs without sudo, not checked.").arg(name, command)));
        } else if (output.contains(answerLine(index, true))) {
            steps.append(
                step(R::Passed,
                     QStringLiteral("To %1 (%2): sudo allows it without a password.").arg(name, command)));
        } else {
            steps.append(
                step(R::Failed, QStringLiteral("To %1 (%2): sudo does not allow it without a password "
                                               "(see the sudoers line in the options' About page).")
                                    .arg(name, command)));
        }
    }
    return steps;
}

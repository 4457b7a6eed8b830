#pragma once

#include "programrun.h"
#include "sshinvocation.h"

#include <QList>

// The Test button's run: one ssh session that connects, checks the host key,
// logs in, runs a harmless command and asks sudo (without a password,
// `sudo -n -l`) whether each power command that starts with "sudo -n" would
// be allowed. Nothing is shut down.
struct TestStep
{
    enum class Result
    {
        Passed,
        Failed,
        // Not checked (a command without sudo).
        Note,
    };
    Result result = Result::Passed;
    QString text;
};

// The ssh run of the test for `target`, or one with a refusal.
SshInvocation buildConnectionTest(const SshPowerOptions& options, const SshTarget& target);

// Each step in words, up to the first that failed.
QList<TestStep> judgeConnectionTest(const ProgramRun& run, const SshPowerOptions& options,
                                    const SshTarget& target, int limitMs);

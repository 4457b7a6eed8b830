/*
 * Answers each prompt at once without asking anyone, so code that needs a UserPrompts can run
 * unattended; the only state it keeps is the message count.
 */
#pragma once

#include "core/userprompts.h"

// Prompts for benchmarks: nobody answers, messages are only counted.
class SilentPrompts : public UserPrompts
{
public:
    int messages = 0;
    void showMessage(Icon, const QString&, const QString&) override { ++messages; }
    bool askYesNo(const QString&, const QString&, bool safeDefault) override { return safeDefault; }
    // An empty optional, not an empty string: no text was given at all.
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseOpenFile(const QString&, const QString&, const QStringList&) override { return {}; }
    QString chooseSaveFile(const QString&, const QString&, const QStringList&) override { return {}; }
    QString clipboardText() override { return {}; }
    void setClipboardText(const QString&) override {}
};

#pragma once

#include "core/userprompts.h"

class LogWriter;

// The prompts of a run without a display: messages go to the log and to
// standard error, questions take their safe default (logged), and nothing
// can be typed or chosen.
class ConsolePrompts : public UserPrompts
{
public:
    explicit ConsolePrompts(LogWriter& log) : m_log(log) {}

    void showMessage(Icon icon, const QString& title, const QString& text) override;
    bool askYesNo(const QString& title, const QString& text, bool safeDefault) override;
    std::optional<QString> askText(const QString& title, const QString& prompt,
                                   const QString& defaultText) override;
    QString chooseOpenFile(const QString& title, const QString& directory,
                           const QStringList& filters) override;
    QString chooseSaveFile(const QString& title, const QString& proposedPath,
                           const QStringList& filters) override;
    QString clipboardText() override { return m_clipboard; }
    void setClipboardText(const QString& text) override { m_clipboard = text; }

private:
    LogWriter& m_log;
    QString m_clipboard; // a private clipboard: there is no system one without a display
};

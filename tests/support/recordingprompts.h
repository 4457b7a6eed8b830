#pragma once

#include "core/userprompts.h"

#include <QList>
#include <QStringList>

#include <functional>

// Records every prompt and answers from queues set up by the test.
class RecordingPrompts : public UserPrompts
{
public:
    struct Message
    {
        Icon icon;
        QString title;
        QString text;
    };

    QList<Message> messages;
    // The filters of the last file chooser for opening.
    QStringList openFilters;
    QStringList questions;
    QStringList proposals;                // the preset answer of every input box
    QList<bool> yesNoAnswers;             // taken from the front; the safe default when empty
    QList<std::optional<QString>> inputs; // taken from the front; cancelled when empty
    QStringList openFiles;                // taken from the front; cancelled when empty
    QStringList saveFiles;
    QString clipboard;
    // Runs while a message or question is "open", as the event loop of a real dialog would.
    std::function<void()> whileOpen;

    void showMessage(Icon icon, const QString& title, const QString& text) override
    {
        messages.append({icon, title, text});
        if (whileOpen)
            whileOpen();
    }
    bool askYesNo(const QString& title, const QString& text, bool safeDefault) override
    {
        questions.append(title + QStringLiteral(": ") + text);
        if (whileOpen)
            whileOpen();
        return yesNoAnswers.isEmpty() ? safeDefault : yesNoAnswers.takeFirst();
    }
    std::optional<QString> askText(const QString&, const QString& prompt, const QString& defaultText) override
    {
        questions.append(prompt);
        proposals.append(defaultText);
        return inputs.isEmpty() ? std::nullopt : inputs.takeFirst();
    }
    QString chooseOpenFile(const QString&, const QString&, const QStringList& filters) override
    {
        openFilters = filters;
        return openFiles.isEmpty() ? QString() : openFiles.takeFirst();
    }
    QString chooseSaveFile(const QString&, const QString&, const QStringList&) override
    {
        return saveFiles.isEmpty() ? QString() : saveFiles.takeFirst();
    }
    QString clipboardText() override { return clipboard; }
    void setClipboardText(const QString& text) override { clipboard = text; }
};

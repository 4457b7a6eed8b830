#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Everything the logic needs of the user goes through this seam: message
// boxes, questions, input boxes, file dialogs and the clipboard. The GUI
// implements it with widgets, the headless command line without a display,
// and tests with a recorder.
class UserPrompts
{
public:
    enum class Icon
    {
        Information,
        Warning,
        Critical,
        Question,
    };

    virtual ~UserPrompts() = default;

    virtual void showMessage(Icon icon, const QString& title, const QString& text) = 0;
    // `safeDefault` is the answer taken where nobody can be asked.
    virtual bool askYesNo(const QString& title, const QString& text, bool safeDefault) = 0;
    // No value when the user cancels.
    virtual std::optional<QString> askText(const QString& title, const QString& prompt,
                                           const QString& defaultText) = 0;
    // Empty when cancelled. Filters as in QFileDialog ("XML Files (*.xml)").
    virtual QString chooseOpenFile(const QString& title, const QString& directory,
                                   const QStringList& filters) = 0;
    virtual QString chooseSaveFile(const QString& title, const QString& proposedPath,
                                   const QStringList& filters) = 0;

    virtual QString clipboardText() = 0;
    virtual void setClipboardText(const QString& text) = 0;
};

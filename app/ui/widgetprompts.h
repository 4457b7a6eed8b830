#pragma once

#include "core/consoleprompts.h"
#include "core/userprompts.h"

#include <QPointer>

#include <memory>

class LogWriter;
class QWidget;

// The prompts seam on real widgets: message boxes, input boxes, file
// dialogs and the system clipboard.
class WidgetPrompts : public UserPrompts
{
public:
    // Dialogs are centred on this window when it is set.
    void setParentWindow(QWidget* window) { m_parent = window; }
    // From now on nothing is asked: messages go to the log and standard error, questions take
    // their safe answer. For the exit at a signal, when nobody may be there to answer a box.
    void stopAsking(LogWriter& log);

    void showMessage(Icon icon, const QString& title, const QString& text) override;
    bool askYesNo(const QString& title, const QString& text, bool safeDefault) override;
    std::optional<QString> askText(const QString& title, const QString& prompt,
                                   const QString& defaultText) override;
    QString chooseOpenFile(const QString& title, const QString& directory,
                           const QStringList& filters) override;
    QString chooseSaveFile(const QString& title, const QString& proposedPath,
                           const QStringList& filters) override;
    QString clipboardText() override;
    void setClipboardText(const QString& text) override;

private:
    QPointer<QWidget> m_parent;
    std::unique_ptr<ConsolePrompts> m_console;
};

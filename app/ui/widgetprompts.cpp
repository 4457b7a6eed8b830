#include "ui/widgetprompts.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

namespace {
QMessageBox::Icon boxIcon(UserPrompts::Icon icon)
{
    switch (icon) {
    case UserPrompts::Icon::Warning:
        return QMessageBox::Warning;
    case UserPrompts::Icon::Critical:
        return QMessageBox::Critical;
    case UserPrompts::Icon::Question:
        return QMessageBox::Question;
    case UserPrompts::Icon::Information:
        break;
    }
    // Information lands here, and so would a value outside the enum.
    return QMessageBox::Information;
}
} // namespace

void WidgetPrompts::stopAsking(LogWriter& log)
{
    if (!m_console)
        m_console = std::make_unique<ConsolePrompts>(log);
}

// Messages name hosts, files and servers' texts: shown as they are, never read as markup.
void WidgetPrompts::showMessage(Icon icon, const QString& title, const QString& text)
{
    if (m_console)
        return m_console->showMessage(icon, title, text);
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, m_parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool WidgetPrompts::askYesNo(const QString& title, const QString& text, bool safeDefault)
{
    if (m_console)
        return m_console->askYesNo(title, text, safeDefault);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(safeDefault ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> WidgetPrompts::askText(const QString& title, const QString& prompt,
                                              const QString& defaultText)
{
    if (m_console)
        return m_console->askText(title, prompt, defaultText);
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    // The dialog offers no text format of its own; its one label is the prompt.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString WidgetPrompts::chooseOpenFile(const QString& title, const QString& directory,
                                      const QStringList& filters)
{
    if (m_console)
        return m_console->chooseOpenFile(title, directory, filters);
    return QFileDialog::getOpenFileName(m_parent, title, directory, filters.join(QStringLiteral(";;")));
}

QString WidgetPrompts::chooseSaveFile(const QString& title, const QString& proposedPath,
                                      const QStringList& filters)
{
    if (m_console)
        return m_console->chooseSaveFile(title, proposedPath, filters);
    return QFileDialog::getSaveFileName(m_parent, title, proposedPath, filters.join(QStringLiteral(";;")));
}

QString WidgetPrompts::clipboardText()
{
    return QApplication::clipboard()->text();
}

void WidgetPrompts::setClipboardText(const QString& text)
{
    QApplication::clipboard()->setText(text);
}

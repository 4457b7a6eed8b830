#include "ui/widgetprompts.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QInputDialog>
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
    return QMessageBox::Information;
}
} // namespace

void WidgetPrompts::showMessage(Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool WidgetPrompts::askYesNo(const QString& title, const QString& text, bool safeDefault)
{
    const auto answer = QMessageBox::question(m_parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                              safeDefault ? QMessageBox::Yes : QMessageBox::No);
    return answer == QMessageBox::Yes;
}

std::optional<QString> WidgetPrompts::askText(const QString& title, const QString& prompt,
                                              const QString& defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, title, prompt, QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString WidgetPrompts::chooseOpenFile(const QString& title, const QString& directory,
                                      const QStringList& filters)
{
    return QFileDialog::getOpenFileName(m_parent, title, directory, filters.join(QStringLiteral(";;")));
}

QString WidgetPrompts::chooseSaveFile(const QString& title, const QString& proposedPath,
                                      const QStringList& filters)
{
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

#pragma once

#include <QLabel>
#include <QTextDocument>

// What a reader sees of a label or a tooltip, worked out the way Qt draws it: a label left to
// guess (Qt::AutoText) and every tooltip are read as markup whenever Qt::mightBeRichText says so.
namespace ShownText {

inline QString asMarkup(const QString& text)
{
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

inline QString ofLabel(const QLabel& label)
{
    const Qt::TextFormat format = label.textFormat();
    const bool markup = format == Qt::RichText || format == Qt::MarkdownText ||
                        (format == Qt::AutoText && Qt::mightBeRichText(label.text()));
    return markup ? asMarkup(label.text()) : label.text();
}

inline QString ofToolTip(const QString& tip)
{
    return Qt::mightBeRichText(tip) ? asMarkup(tip) : tip;
}

// The text of a message box, as shown.
inline QString ofMessageBox(const QWidget& box)
{
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    return label ? ofLabel(*label) : QString();
}

} // namespace ShownText

/*
 * Escapes text into a paragraph that keeps its white space; empty text stays empty, so no tooltip
 * appears.
 */
#include "core/tooltiptext.h"

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

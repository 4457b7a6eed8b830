#pragma once

#include <QString>

// A tooltip that shows `text` exactly as it is. Qt reads a tooltip as markup whenever it might be
// (Qt::mightBeRichText), so a name such as "<i>x" would be drawn in italics; escaped inside a
// paragraph it always reads as markup and shows every character, line breaks kept.
QString plainToolTip(const QString& text);

#pragma once

#include <QList>
#include <QString>

// The columns the details view hides, as the settings keep them: their
// numbers, comma-separated ("1,4"). The name column (0) always shows; numbers
// outside the columns, repeats and other words are dropped, so a file edited
// by hand or written by a version with more columns still loads.
QList<int> hiddenColumnsFromText(const QString& text, int columnCount);
QString hiddenColumnsText(QList<int> columns);

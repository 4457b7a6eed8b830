#pragma once

#include <QString>
#include <QVariant>

// Fills "%1" ... "%n" with the elements of `args`; a non-list leaves the text unchanged.
QString fillPlaceholders(const QString& text, const QVariant& args);

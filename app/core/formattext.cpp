#include "core/formattext.h"

QString fillPlaceholders(const QString& text, const QVariant& args)
{
    if (args.typeId() != QMetaType::QVariantList && args.typeId() != QMetaType::QStringList)
        return text;
    const QVariantList list = args.toList();
    QString result = text;
    // From the highest number down, so "%1" cannot eat the start of "%10".
    for (qsizetype k = list.size() - 1; k >= 0; --k)
        result.replace(QLatin1Char('%') + QString::number(k + 1), list.at(k).toString());
    return result;
}

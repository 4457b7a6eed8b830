#pragma once

#include <QStringList>

#include <initializer_list>

// Lists of expected texts, written briefly.
inline QStringList strings(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

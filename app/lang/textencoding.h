#pragma once

#include <QByteArrayView>
#include <QString>

// 8-bit texts of language and hosts files written by other programs.

// Windows-1252, the ANSI code page of western Windows systems.
QString decodeWindows1252(QByteArrayView bytes);

// UTF-8 (a leading byte-order mark dropped) when the bytes are valid UTF-8,
// else Windows-1252. Text written as UTF-8 reads back unchanged; older files
// in the ANSI code page keep their accented letters.
QString decodeUtf8OrWindows1252(QByteArrayView bytes);

#pragma once

#include "core/hosttable.h"

#include <QString>
#include <QStringView>

struct Services;

// The one-line text form of a host, used by MP files and the clipboard:
// sixteen tab-separated columns, booleans as the words True and False.

// The line of a host; empty when the host has no MAC address. A tab or line
// break inside a text field would move the later columns, so it is written as a blank.
QString hostTextLine(const HostRecord& host);

// The host of a line. Missing columns and values that cannot be read keep the
// value of a new record; `problem` (if given) gets the description of the last one.
HostRecord parseHostTextLine(QStringView line, QString* problem = nullptr);

// The forms the rest of the program calls, with their log lines and error report.
QString serializeHost(Services& services, const HostTable& hosts, qint32 hostIndex);
HostRecord deserializeHost(Services& services, QStringView text);

#pragma once

#include <QList>
#include <QString>

struct HostInventory;

// A host's name as the program keeps it: every control character (C0, DEL, C1) and the
// non-characters U+FFFE and U+FFFF become a blank. The window would show them as boxes and
// the hosts files cannot hold them, so a name is cleaned once, where it enters the tables,
// and the window shows what the file keeps.
QString cleanHostName(const QString& name);

// Every host of the table with this name, in any letter case, in table order. Hosts share a name when
// they are one machine with several cards (the list merges them) or when a name was given twice; an
// action by name (the command line, web access) takes them all, the same in every mode.
QList<qint32> hostsNamed(const HostInventory& inventory, const QString& name);

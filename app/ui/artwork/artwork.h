#pragma once

#include <QIcon>
#include <QString>

// The program's own pictures, drawn for it as SVG (data/icons/app and
// data/icons/toolbar) and built into the program.

// The program's icon: window, tray and desktop entry.
QIcon programIcon();

// A command's toolbar picture by its name ("new_host", "delete_host",
// "host_properties", "find_host", "open_file", "import_file", "wake_host",
// "shut_down"); a null icon for an unknown name.
QIcon commandIcon(const QString& name);

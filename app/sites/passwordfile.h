#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A password kept in a file for programs without a desktop (a relay under systemd): the first line of
// a regular file that only its owner may read or write. Anything else is refused with the reason, so a
// password readable by others is never used.
std::optional<QByteArray> readPasswordFile(const QString& path, QString* error);

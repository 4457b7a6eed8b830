#pragma once

#include "core/hosttable.h"

#include <QByteArray>
#include <QByteArrayView>

class HostRegistry;
struct Services;

// The MP hosts file: nine comment lines, then one host text line per host,
// lines ending in CR LF. Written as UTF-8; read as UTF-8 when the bytes are
// valid UTF-8, otherwise as Windows-1252 (files of older versions).
namespace MpHostsFile {

// A NUL byte never occurs in a text file; such a file is not read at all.
bool isText(QByteArrayView bytes);
// The longest line read: far beyond any host's, refused before the file is decoded, so a huge one
// costs no memory beyond the file's.
constexpr qsizetype MaxLineBytes = qsizetype(1) << 20;
// The number (from 1) of the first line longer than MaxLineBytes; 0 when there is none.
qsizetype firstOverlongLine(QByteArrayView bytes);

// Adds the host of every line that is neither empty nor a comment through the
// registry. Line ends may be CR LF, LF or CR. `step` follows the reading
// (2: the first line, 3: after each line). Throws ZuvoError when there is no line at all.
// A line with values that cannot be read is loaded with replacements and logged
// as a warning with its number and `fileName`.
void read(Services& services, HostRegistry& registry, QByteArrayView bytes, int& step,
          const QString& fileName = {});

// The whole file for `hosts`; hosts without a MAC address are left out.
QByteArray write(Services& services, const HostTable& hosts);

} // namespace MpHostsFile

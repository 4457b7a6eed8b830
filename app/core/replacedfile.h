#pragma once

#include <QString>

// The checks before a file of the user's (a hosts file, the settings file) is replaced whole by a
// new one. Links are followed: a save through a link replaces the file it points to.
namespace ReplacedFile {

// The file a save of `path` replaces: the end of its chain of links, or `path` itself.
QString target(const QString& path);

// Why `path` cannot be read or replaced as a file of its own: empty when it is a regular file
// or does not exist yet, else a reason such as "/dev/zero is a device, not a regular file". A
// FIFO would block the reader, a device never ends, and a save would put a file in its place.
QString whyNotRegular(const QString& path);

// Why the folder of the file a save of `path` replaces cannot take the new file: empty when it
// can or does not exist yet. The old file is never rewritten in place, where a crash half-way would cut the
// only copy.
QString whyFolderUnwritable(const QString& path);

} // namespace ReplacedFile

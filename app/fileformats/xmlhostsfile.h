#pragma once

#include "core/hosttable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class HostRegistry;
class QIODevice;

// The hosts, groups and active groups of an XML hosts file, in a document
// under the root element "Dornquill".
namespace XmlHostsFile {

// The text of a hosts file with nothing in it: the declaration, then the empty root element.
QByteArray emptyDocument();

// Reads a hosts file's bytes: adds its hosts through the registry (a later
// host replaces an earlier one with the same MAC address) and reads its
// groups. On a load the groups fill the (emptied) group table and ActiveGroups
// is taken from the file; on an import a group is added only when no group of
// that name exists, and ActiveGroups stays. False, with nothing changed and
// `error` set, when the bytes are not a well-formed document or its root
// element is not the hosts file's. Throws ZuvoError
// when a required value is missing or out of range; the hosts before it stay.
bool read(QByteArrayView bytes, HostRegistry& registry, bool import, QString* error = nullptr);

// Writes a hosts file with the hosts that have a MAC address and the groups
// that have a name. False when the device failed.
bool write(QIODevice& device, const HostTable& hosts, const GroupTable& groups, const QString& activeGroups);

} // namespace XmlHostsFile

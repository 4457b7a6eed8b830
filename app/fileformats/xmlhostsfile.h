#pragma once

#include "core/hosttable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <memory>

class HostRegistry;
class QIODevice;

// The hosts, groups and active groups of an XML hosts file, in a document
// under the root element "Dornquill".
namespace XmlHostsFile {

// The text of a hosts file with nothing in it: the declaration, then the empty root element.
QByteArray emptyDocument();

// What a hosts file held around its hosts and groups (declaration, comments, elements this version
// does not know, its layout), kept from its load so that a save writes it back. The hosts and the
// groups carry their own text (SavedText). Empty for a file whose frame could not be kept (one read
// after converting its encoding, without exactly one Hosts and one Groups element, an empty root).
struct Frame
{
    enum class Part
    {
        Text,       // bytes as they were
        Hosts,      // the hosts, each with what stood before it
        EmptyHosts, // "<Hosts/>" in the file: written as it was while there are no hosts
        Groups,     // ActiveGroups, then the groups, each with what stood before it
    };
    struct Piece
    {
        Part part = Part::Text;
        QByteArray text;
    };
    QList<Piece> pieces;
    std::shared_ptr<const SavedText> activeGroups; // ActiveGroups as read, where not as written
    bool isEmpty() const { return pieces.isEmpty(); }
};

// Reads a hosts file's bytes: adds its hosts through the registry (a later
// host replaces an earlier one with the same MAC address) and reads its
// groups. On a load the groups fill the (emptied) group table and ActiveGroups
// is taken from the file; on an import a group is added only when no group of
// that name exists, and ActiveGroups stays. False, with nothing changed and
// `error` set, when the bytes are not a well-formed document or its root
// element is not the hosts file's. Throws ZuvoError
// when a required value is missing or out of range; the hosts before it stay.
// Every host and group keeps the text it was read from where that differs from how it is written;
// `frame`, when given, receives what stands around them.
bool read(QByteArrayView bytes, HostRegistry& registry, bool import, QString* error = nullptr,
          Frame* frame = nullptr);

// Writes a hosts file with the hosts that have a MAC address and the groups
// that have a name. A host or group unchanged since it was read is written as
// it was read; an edited one is written anew with the comments and elements
// of its old text that this version does not know. With a frame, the text
// around them is the frame's. False when the device failed.
bool write(QIODevice& device, const HostTable& hosts, const GroupTable& groups, const QString& activeGroups,
           const Frame* frame = nullptr);

} // namespace XmlHostsFile

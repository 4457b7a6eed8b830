#include "fileformats/xmlhostsfile.h"

#include "core/checkports.h"
#include "core/hostregistry.h"
#include "core/interfacename.h"
#include "core/wakemethod.h"
#include "core/zuvoerror.h"
#include "fileformats/hostsfilevalues.h"
#include "fileformats/xmldocument.h"
#include "fileformats/xmlwriter.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

using namespace HostsFileValues;
using Node = XmlDocument::Node;
using Name = XmlDocument::Name;

namespace {

// Element names in the order they are written.
namespace HostXml {
enum HostField
{
    HostName,
    IPAddress,
    MACAddress,
    SubnetAddress,
    SubnetMask,
    IsDynamicHost,
    HostWakeOnAlarm,
    HostComment,
    Groups,
    ConnectionType,
    IconFile,
    GridPositionX,
    GridPositionY,
    NotifyOnStateChanges,
    HostTimer,
    CheckPorts,
    NetworkInterface,
    SkipMacCheck,
    WakeMethod,
    WakeOnDemand,
    HostFieldCount
};
} // namespace HostXml
// clang-format off
constexpr std::array<QByteArrayView, HostXml::HostFieldCount> HostFieldNames = {
    "HostName",        "IPAddress",
    "MACAddress",      "SubnetAddress",
    "SubnetMask",      "IsDynamicHost",
    "WakeOnAlarm",     "Comment",
    "Groups",          "ConnectionType",
    "IconFile",        "GridPositionX",
    "GridPositionY",   "NotifyOnStateChanges",
    "Timer",           "CheckPorts",
    "NetworkInterface", "SkipMacCheck",
    "WakeMethod",      "WakeOnDemand"};
// clang-format on

namespace GroupXml {
enum GroupField
{
    GroupName,
    GroupWakeOnAlarm,
    GroupComment,
    GroupTimer,
    GroupFieldCount
};
} // namespace GroupXml
constexpr std::array<QByteArrayView, GroupXml::GroupFieldCount> GroupFieldNames = {"GroupName", "WakeOnAlarm",
                                                                                   "Comment", "Timer"};

// Index 0 is Day_1, while a WakeSchedule is indexed here from 1 to 7, hence the d - 1 wherever a
// day number selects a name.
constexpr std::array<QByteArrayView, 7> DayNames = {"Day_1", "Day_2", "Day_3", "Day_4",
                                                    "Day_5", "Day_6", "Day_7"};
namespace DayXml {
enum DayField
{
    WakeHour,
    WakeMinute,
    WakeSecond,
    WakeEnabled,
    DayFieldCount
};
} // namespace DayXml
constexpr std::array<QByteArrayView, DayXml::DayFieldCount> DayFieldNames = {"WakeHour", "WakeMinute",
                                                                             "WakeSecond", "WakeEnabled"};

// Finds the first child of each wanted name in one walk over the children.
class ChildIndex
{
public:
    // Builds a table from name id to position in names: if names[3] was interned as id 12,
    // m_slotOf[12] is 3 and every other id holds -1.
    template <size_t N>
    ChildIndex(XmlDocument& document, const std::array<QByteArrayView, N>& names)
        : m_doc(document), m_count(N)
    {
        std::array<Name, N> ids;
        for (size_t i = 0; i < N; ++i)
            ids[i] = document.internName(names[i]);
        // Sized only after all names are interned, since interning can raise nameCount and the ids
        // must fit the table.
        m_slotOf.assign(size_t(document.nameCount()), -1);
        for (size_t i = 0; i < N; ++i)
            m_slotOf[size_t(ids[i])] = int(i);
    }

    // firsts must have room for m_count nodes. All are reset first, so a missing parent gives
    // NoNode for each field and callers need no check of their own.
    void find(Node parent, Node* firsts) const
    {
        std::fill(firsts, firsts + m_count, XmlDocument::NoNode);
        if (parent == XmlDocument::NoNode)
            return;
        for (Node child = m_doc.firstChild(parent); child != XmlDocument::NoNode;
             child = m_doc.nextSibling(child)) {
            // Names met only while parsing are none of the wanted ones.
            const auto id = size_t(m_doc.nameIdOf(child));
            const int slot = id < m_slotOf.size() ? m_slotOf[id] : -1;
            // Of several children with the same name the first one counts; the later ones are
            // ignored.
            if (slot >= 0 && firsts[slot] == XmlDocument::NoNode)
                firsts[slot] = child;
        }
    }

private:
    // Only a reference, so the document must outlive the index.
    const XmlDocument& m_doc;
    std::vector<int> m_slotOf;
    size_t m_count;
};

// Which element a value came from, spelled out only when a value is bad.
struct Where
{
    const char* element; // "/Dornquill/Hosts/Host"
    // Counts from zero: the first host is reported as /Dornquill/Hosts/Host[0].
    qsizetype index;

    QString path() const
    {
        return QLatin1StringView(element) + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
    }
};

class Reader
{
public:
    // Interns every name it looks for, so it can be made before the document is read.
    explicit Reader(XmlDocument& document)
        : m_doc(document), m_hostFields(document, HostFieldNames), m_groupFields(document, GroupFieldNames),
          m_days(document, DayNames), m_dayFields(document, DayFieldNames)
    {}

    HostRecord host(Node node, Where path) const
    {
        std::array<Node, HostXml::HostFieldCount> f;
        m_hostFields.find(node, f.data());
        HostRecord h;
        h.hostName = text(f[HostXml::HostName]);
        h.ipAddress = text(f[HostXml::IPAddress]);
        h.macAddress = text(f[HostXml::MACAddress]);
        h.subnetAddress = text(f[HostXml::SubnetAddress], HostXml::SubnetAddress);
        h.subnetMask = text(f[HostXml::SubnetMask], HostXml::SubnetMask);
        h.isDynamicHost = flag(f[HostXml::IsDynamicHost]);
        h.wakeOnAlarm = flag(f[HostXml::HostWakeOnAlarm]);
        h.comment = text(f[HostXml::HostComment], HostXml::HostComment);
        h.groups = text(f[HostXml::Groups], HostXml::Groups);
        leadingNumber(f[HostXml::ConnectionType], h.connectionType, path, HostConnectionTypePath);
        h.iconFile = text(f[HostXml::IconFile], HostXml::IconFile);
        leadingNumber(f[HostXml::GridPositionX], h.gridPositionX, path, GridXPath);
        leadingNumber(f[HostXml::GridPositionY], h.gridPositionY, path, GridYPath);
        h.notifyOnStateChanges = flag(f[HostXml::NotifyOnStateChanges]);
        timer(f[HostXml::HostTimer], h.timer, path);
        // Optional: older files have none, and a bad entry typed by hand is left out.
        h.checkPorts = readCheckPorts(text(f[HostXml::CheckPorts]));
        h.networkInterface = readInterfaceName(text(f[HostXml::NetworkInterface]));
        h.skipMacCheck = flag(f[HostXml::SkipMacCheck]);
        h.wakeMethod = readWakeMethod(text(f[HostXml::WakeMethod]));
        h.wakeOnDemand = flag(f[HostXml::WakeOnDemand]);
        return h;
    }

    GroupRecord group(Node node, Where path) const
    {
        std::array<Node, GroupXml::GroupFieldCount> f;
        m_groupFields.find(node, f.data());
        GroupRecord g;
        g.groupName = text(f[GroupXml::GroupName]);
        // The cached overload is not for groups: its slots are indexed by HostField, and
        // GroupComment would share one with a host field.
        g.comment = text(f[GroupXml::GroupComment]);
        // Stricter than the same element of a host, which goes through flag: here a failed
        // conversion throws.
        require(toBoolean(bytes(f[GroupXml::GroupWakeOnAlarm]), g.wakeOnAlarm), path,
                QStringLiteral("/WakeOnAlarm"));
        timer(f[GroupXml::GroupTimer], g.timer, path);
        return g;
    }

private:
    // Appended to Where::path(), which gives for example /Dornquill/Hosts/Host[3]/ConnectionType.
    static constexpr const char* HostConnectionTypePath = "/ConnectionType";
    static constexpr const char* GridXPath = "/GridPositionX";
    static constexpr const char* GridYPath = "/GridPositionY";

    // The view points into the text buffer of the document, so it must be used or copied before
    // parsing goes on.
    QByteArrayView bytes(Node node) const
    {
        return node == XmlDocument::NoNode ? QByteArrayView() : m_doc.textUtf8(node);
    }
    QString text(Node node) const { return node == XmlDocument::NoNode ? QString() : m_doc.text(node); }
    // Masks, broadcast addresses, icons and groups repeat from host to host:
    // a repeated value shares the previous host's text instead of a new copy.
    QString text(Node node, int field) const
    {
        // The local name hides the method, hence this->.
        const QByteArrayView bytes = this->bytes(node);
        // Each slot remembers only the latest value: for the masks A, A, B, A the text is built
        // three times and shared once. A fresh slot matches an empty value and returns an empty
        // string.
        LastText& last = m_lastTexts[field];
        if (bytes != QByteArrayView(last.bytes)) {
            last.bytes = bytes.toByteArray();
            last.text = QString::fromUtf8(bytes);
        }
        return last.text;
    }
    // A missing element or a text without a leading number counts as false.
    bool flag(Node node) const { return leadingValue(bytes(node)) != 0; }

    // A missing element reads as 0, just as it does in flag, so this throws only when the number
    // cannot be converted to the type of the field.
    template <typename Int> void leadingNumber(Node node, Int& field, Where path, const char* element) const
    {
        require(roundToInteger(leadingValue(bytes(node)), field), path, QLatin1StringView(element));
    }

    // The seven days must be there with all four values each.
    void timer(Node timerNode, WakeSchedule& schedule, Where path) const
    {
        std::array<Node, 7> days;
        m_days.find(timerNode, days.data());
        for (int d = 1; d <= 7; ++d) {
            std::array<Node, DayXml::DayFieldCount> v;
            // For a missing day all four nodes become NoNode, so its values reach the conversions
            // as empty text.
            m_dayFields.find(days[d - 1], v.data());
            WakeDay& day = schedule[d];
            // A lambda, so that the path, such as /Timer/Day_3/WakeHour, is put together only for
            // an error.
            const auto where = [&](int field) -> QString {
                return QStringLiteral("/Timer/Day_%1/").arg(d) + QLatin1StringView(DayFieldNames[field]);
            };
            // Values go straight into the schedule, which is partly filled when a later one
            // throws. That does no harm because host and group pass a field of a local record that
            // the exception discards.
            if (const Conversion c = toInteger(bytes(v[DayXml::WakeHour]), day.wakeHour); c != Conversion::Ok)
                throw conversionError(c, path.path() + where(DayXml::WakeHour));
            if (const Conversion c = toInteger(bytes(v[DayXml::WakeMinute]), day.wakeMinute);
                c != Conversion::Ok)
                throw conversionError(c, path.path() + where(DayXml::WakeMinute));
            if (const Conversion c = toInteger(bytes(v[DayXml::WakeSecond]), day.wakeSecond);
                c != Conversion::Ok)
                throw conversionError(c, path.path() + where(DayXml::WakeSecond));
            if (const Conversion c = toBoolean(bytes(v[DayXml::WakeEnabled]), day.wakeEnabled);
                c != Conversion::Ok)
                throw conversionError(c, path.path() + where(DayXml::WakeEnabled));
        }
    }

    // Path and suffix are joined only on failure, which keeps the normal case free of string
    // building for every value.
    template <typename Suffix> static void require(Conversion c, Where path, Suffix suffix)
    {
        if (c != Conversion::Ok)
            throw conversionError(c, path.path() + suffix);
    }

    struct LastText
    {
        // An owned copy, because the text of a streamed element is dropped from the document
        // before a later host is compared with it.
        QByteArray bytes;
        QString text;
    };
    mutable std::array<LastText, HostXml::HostFieldCount> m_lastTexts;
    const XmlDocument& m_doc;
    // Each index is sized when it is constructed. Names first interned by a later index lie beyond
    // the table of an earlier one, and find ignores them.
    ChildIndex m_hostFields;
    ChildIndex m_groupFields;
    ChildIndex m_days;
    ChildIndex m_dayFields;
};

// The text of the first ActiveGroups of any Groups; empty when there is none.
QString activeGroups(const XmlDocument& document)
{
    // findName also knows names that were only interned, as Groups is by the Reader, so a hit does
    // not prove that such an element exists. The loop below copes with finding none.
    const Name groupsName = document.findName("Groups");
    const Name activeName = document.findName("ActiveGroups");
    if (groupsName == XmlDocument::NoName || activeName == XmlDocument::NoName)
        return {};
    for (Node groups = document.firstChild(document.root(), groupsName); groups != XmlDocument::NoNode;
         groups = document.nextSibling(groups, groupsName)) {
        const Node active = document.firstChild(groups, activeName);
        if (active != XmlDocument::NoNode)
            return document.text(active);
    }
    return {};
}

// Writes all seven days with all four values, even for an unused schedule, because Reader::timer
// needs every one of them to read the file back.
void writeTimer(XmlWriter& writer, const WakeSchedule& schedule)
{
    writer.startElement("Timer");
    for (int d = 1; d <= 7; ++d) {
        const WakeDay& day = schedule[d];
        writer.startElement(DayNames[d - 1]);
        writer.numberElement(DayFieldNames[DayXml::WakeHour], day.wakeHour);
        writer.numberElement(DayFieldNames[DayXml::WakeMinute], day.wakeMinute);
        writer.numberElement(DayFieldNames[DayXml::WakeSecond], day.wakeSecond);
        writer.numberElement(DayFieldNames[DayXml::WakeEnabled], day.wakeEnabled ? -1 : 0);
        writer.endElement();
    }
    writer.endElement();
}

// True is written as -1; Reader::flag takes any number other than zero as true.
qint64 flag(bool value)
{
    return value ? -1 : 0;
}

void writeHost(XmlWriter& writer, const HostRecord& h)
{
    const auto& f = HostFieldNames;
    writer.startElement("Host");
    writer.textElement(f[HostXml::HostName], h.hostName);
    writer.textElement(f[HostXml::IPAddress], h.ipAddress);
    writer.textElement(f[HostXml::MACAddress], h.macAddress);
    writer.textElement(f[HostXml::SubnetAddress], h.subnetAddress);
    writer.textElement(f[HostXml::SubnetMask], h.subnetMask);
    writer.numberElement(f[HostXml::IsDynamicHost], flag(h.isDynamicHost));
    writer.numberElement(f[HostXml::HostWakeOnAlarm], flag(h.wakeOnAlarm));
    writer.textElement(f[HostXml::HostComment], h.comment);
    writer.textElement(f[HostXml::Groups], h.groups);
    writer.numberElement(f[HostXml::ConnectionType], h.connectionType);
    writer.textElement(f[HostXml::IconFile], h.iconFile);
    writer.numberElement(f[HostXml::GridPositionX], h.gridPositionX);
    writer.numberElement(f[HostXml::GridPositionY], h.gridPositionY);
    writer.numberElement(f[HostXml::NotifyOnStateChanges], flag(h.notifyOnStateChanges));
    writeTimer(writer, h.timer);
    // Written only when set, so that files without port checks stay as they were.
    if (!h.checkPorts.isEmpty())
        writer.textElement(f[HostXml::CheckPorts], formatCheckPorts(h.checkPorts));
    if (!h.networkInterface.isEmpty())
        writer.textElement(f[HostXml::NetworkInterface], h.networkInterface);
    if (h.skipMacCheck)
        writer.numberElement(f[HostXml::SkipMacCheck], 1);
    if (h.wakeMethod != WakeByUdp)
        writer.textElement(f[HostXml::WakeMethod], wakeMethodName(h.wakeMethod));
    if (h.wakeOnDemand)
        writer.numberElement(f[HostXml::WakeOnDemand], 1);
    writer.endElement();
}

void writeGroup(XmlWriter& writer, const GroupRecord& g)
{
    writer.startElement("Group");
    writer.textElement(GroupFieldNames[GroupXml::GroupName], g.groupName);
    writer.numberElement(GroupFieldNames[GroupXml::GroupWakeOnAlarm], flag(g.wakeOnAlarm));
    writer.textElement(GroupFieldNames[GroupXml::GroupComment], g.comment);
    writeTimer(writer, g.timer);
    writer.endElement();
}

// How the elements inside Hosts and Groups are laid out when written: each on a line of its own.
constexpr QByteArrayView ItemLeading = "\n\t\t";

// An element inside Hosts or Groups as written, from its start tag to its end tag.
template <typename Write> QByteArray itemText(Write write)
{
    QByteArray bytes;
    {
        XmlWriter writer(&bytes, 2);
        write(writer);
    }
    // The writer puts the indentation before and a line end after it.
    return bytes.sliced(2, bytes.size() - 3);
}

QByteArray hostText(const HostRecord& host)
{
    return itemText([&](XmlWriter& writer) { writeHost(writer, host); });
}

QByteArray groupText(const GroupRecord& group)
{
    return itemText([&](XmlWriter& writer) { writeGroup(writer, group); });
}

QByteArray activeGroupsText(const QString& activeGroups)
{
    return itemText([&](XmlWriter& writer) { writer.textElement("ActiveGroups", activeGroups); });
}

// The text of an element as read, with what stood before it since `leadingStart`; kept only where
// writing it anew would not give it back.
std::shared_ptr<const SavedText> savedTextOf(const XmlDocument& document, Node node, qint32 leadingStart,
                                             QByteArray canonical)
{
    const XmlDocument::Span& span = document.span(node);
    const QByteArrayView source = document.source();
    const QByteArrayView leading = source.sliced(leadingStart, span.start - leadingStart);
    const QByteArrayView element = source.sliced(span.start, span.end - span.start);
    if (leading == ItemLeading && element == QByteArrayView(canonical))
        return nullptr;
    return std::make_shared<const SavedText>(
        SavedText{leading.toByteArray(), element.toByteArray(), std::move(canonical)});
}

// The children of an element (well-formed, as read) that this version does not write: comments,
// processing instructions and elements of other names, each with the blanks before it.
template <size_t N>
QByteArray foreignChildren(QByteArrayView element, const std::array<QByteArrayView, N>& known)
{
    QByteArray out;
    const char* p = element.data();
    const char* const end = p + element.size();
    // Past a tag; a quoted attribute value may hold '>'.
    const auto skipTag = [end](const char* q) {
        char quote = 0;
        for (; q < end; ++q) {
            if (quote) {
                if (*q == quote)
                    quote = 0;
            } else if (*q == '"' || *q == '\'') {
                quote = *q;
            } else if (*q == '>') {
                return q + 1;
            }
        }
        return end;
    };
    const auto skipPast = [end](const char* q, QByteArrayView marker) {
        const qsizetype at = QByteArrayView(q, end - q).indexOf(marker);
        return at < 0 ? end : q + at + marker.size();
    };
    p = skipTag(p);
    if (p - element.data() >= 2 && p[-2] == '/')
        return out; // an empty-element tag
    const char* segment = p;
    int depth = 0;
    bool foreign = false;
    const auto childEnds = [&](const char* q) {
        if (depth != 0)
            return;
        if (foreign)
            out.append(segment, q - segment);
        segment = q;
        foreign = false;
    };
    while (p < end) {
        if (*p != '<') {
            ++p;
            continue;
        }
        const QByteArrayView rest(p, end - p);
        if (rest.startsWith("<!--") || rest.startsWith("<?")) {
            foreign = foreign || depth == 0;
            p = skipPast(p, rest.startsWith("<?") ? QByteArrayView("?>") : QByteArrayView("-->"));
            childEnds(p);
        } else if (rest.startsWith("<![CDATA[")) {
            p = skipPast(p, "]]>");
            childEnds(p);
        } else if (rest.startsWith("</")) {
            if (depth == 0)
                break; // the element's own end tag
            p = skipTag(p);
            --depth;
            childEnds(p);
        } else {
            const char* nameEnd = p + 1;
            while (nameEnd < end && *nameEnd != '>' && *nameEnd != '/' && *nameEnd != ' ' &&
                   *nameEnd != '\t' && *nameEnd != '\n' && *nameEnd != '\r')
                ++nameEnd;
            if (depth == 0) {
                const QByteArrayView name(p + 1, nameEnd - p - 1);
                foreign = std::find(known.begin(), known.end(), name) == known.end();
            }
            p = skipTag(p);
            if (p[-2] != '/')
                ++depth;
            childEnds(p);
        }
    }
    return out;
}

// One host, group or ActiveGroups: as it was read while its record is unchanged, else written anew
// with the foreign parts of its old text before its end tag. `withLeading`: in a kept frame, with
// what stood before it.
template <size_t N>
void writeItem(XmlWriter& writer, const SavedText* saved, const QByteArray& canonical,
               const std::array<QByteArrayView, N>& known, bool withLeading)
{
    writer.writeRaw(withLeading ? (saved ? QByteArrayView(saved->leading) : ItemLeading) : "\t\t");
    if (!saved) {
        writer.writeRaw(canonical);
    } else if (saved->canonical == canonical) {
        writer.writeRaw(saved->element);
    } else {
        const QByteArray foreign = foreignChildren(saved->element, known);
        const qsizetype close = canonical.lastIndexOf('\n');
        if (foreign.isEmpty() || close < 0) {
            writer.writeRaw(canonical);
        } else {
            writer.writeRaw(QByteArrayView(canonical).first(close));
            writer.writeRaw(foreign);
            writer.writeRaw(QByteArrayView(canonical).sliced(close));
        }
    }
    if (!withLeading)
        writer.writeRaw("\n");
}

constexpr std::array<QByteArrayView, 0> NoChildren = {};

// The frame of a document read in place: everything but its hosts and groups and what stands
// between them. Empty when the document's form leaves no single place for them.
XmlHostsFile::Frame frameOf(const XmlDocument& document, qint32 firstHostLeading, qint32 lastHostEnd,
                            std::shared_ptr<const SavedText>* activeGroups)
{
    using XmlHostsFile::Frame;
    const QByteArrayView source = document.source();
    const Node root = document.root();
    if (source.isEmpty() || document.span(root).isEmptyTag())
        return {};
    const Name hostsName = document.findName("Hosts");
    const Name groupsName = document.findName("Groups");
    if (hostsName == XmlDocument::NoName || groupsName == XmlDocument::NoName)
        return {};
    const Node hosts = document.firstChild(root, hostsName);
    const Node groups = document.firstChild(root, groupsName);
    if (hosts == XmlDocument::NoNode || groups == XmlDocument::NoNode ||
        document.nextSibling(hosts, hostsName) != XmlDocument::NoNode ||
        document.nextSibling(groups, groupsName) != XmlDocument::NoNode || document.span(groups).isEmptyTag())
        return {};

    struct Region
    {
        qint32 start;
        qint32 end;
        Frame::Part part;
    };
    Region hostsRegion;
    const XmlDocument::Span& hostsSpan = document.span(hosts);
    if (hostsSpan.isEmptyTag())
        hostsRegion = {hostsSpan.start, hostsSpan.end, Frame::Part::EmptyHosts};
    else if (firstHostLeading < 0)
        hostsRegion = {hostsSpan.contentStart, hostsSpan.contentStart, Frame::Part::Hosts};
    else
        hostsRegion = {firstHostLeading, lastHostEnd, Frame::Part::Hosts};

    const Name activeName = document.findName("ActiveGroups");
    const Name groupName = document.findName("Group");
    Region groupsRegion{document.span(groups).contentStart, document.span(groups).contentStart,
                        Frame::Part::Groups};
    bool first = true;
    qint32 previousEnd = -1;
    for (Node child = document.firstChild(groups); child != XmlDocument::NoNode;
         child = document.nextSibling(child)) {
        const bool isActive = activeName != XmlDocument::NoName && document.nameIdOf(child) == activeName;
        if (!isActive && document.nameIdOf(child) != groupName)
            continue;
        const XmlDocument::Span& span = document.span(child);
        if (first)
            groupsRegion.start = span.leading;
        if (isActive && first)
            *activeGroups =
                savedTextOf(document, child, span.leading, activeGroupsText(document.text(child)));
        else if (isActive)
            return {}; // written first, as this version does
        first = false;
        previousEnd = span.end;
        groupsRegion.end = previousEnd;
    }

    Frame frame;
    qint32 at = 0;
    for (const Region& region : hostsRegion.start < groupsRegion.start
                                    ? std::array{hostsRegion, groupsRegion}
                                    : std::array{groupsRegion, hostsRegion}) {
        frame.pieces.append({Frame::Part::Text, source.sliced(at, region.start - at).toByteArray()});
        frame.pieces.append({region.part, {}});
        at = region.end;
    }
    frame.pieces.append({Frame::Part::Text, source.sliced(at).toByteArray()});
    return frame;
}

} // namespace

namespace XmlHostsFile {

// The root element alone, which read accepts as a hosts file without hosts and groups.
QByteArray emptyDocument()
{
    QByteArray bytes;
    {
        // The inner block ends the life of the writer before bytes is returned.
        XmlWriter writer(&bytes);
        writer.writeDeclaration();
        writer.textElement("Dornquill", QByteArrayView());
    }
    return bytes;
}

bool read(QByteArrayView bytes, HostRegistry& registry, bool import, QString* error, Frame* frame)
{
    XmlDocument document;
    const Reader reader(document);
    HostInventory& inventory = registry.inventory();
    // Hosts are added while the text is read; should it prove not well-formed
    // after all, the table goes back to how it was.
    const HostTable tableBefore = inventory.hostTable;
    const qint32 countBefore = inventory.hostCount;
    std::exception_ptr badValue;
    qsizetype n = 0;
    qint32 firstHostLeading = -1;
    qint32 lastHostEnd = -1;
    document.streamElements(u"/Dornquill/Hosts/Host", [&](const XmlDocument&, Node node) {
        if (badValue)
            return;
        try {
            HostRecord host = reader.host(node, Where{"/Dornquill/Hosts/Host", n++});
            registry.addHost(host, true);
            // What stands between two hosts goes with the one after it.
            const qint32 leading = lastHostEnd >= 0 ? lastHostEnd : document.span(node).leading;
            if (firstHostLeading < 0)
                firstHostLeading = leading;
            lastHostEnd = document.span(node).end;
            // Compared with the host as the table holds it, defaults filled in.
            if (auto saved = savedTextOf(document, node, leading, hostText(host))) {
                const qint32 slot = registry.findHostByMac(host.macAddress);
                if (slot >= 0) {
                    host.savedText = std::move(saved);
                    inventory.hostTable.store(slot, host);
                }
            }
        } catch (...) {
            badValue = std::current_exception();
        }
    });
    if (!document.open(bytes)) {
        inventory.hostTable = tableBefore;
        inventory.hostCount = countBefore;
        if (error)
            *error = document.errorString();
        return false;
    }
    if (badValue)
        std::rethrow_exception(badValue);

    const Node root = document.root();
    // Any other document is not a hosts file: read as one, it would be saved back empty.
    if (document.nameOf(root) != "Dornquill") {
        if (error)
            *error = QStringLiteral("The root element is <%1>, not <Dornquill>: this is not a hosts file.")
                         .arg(QString::fromUtf8(document.nameOf(root)));
        return false;
    }
    GroupTable& table = inventory.groupTable;
    if (table.isEmpty() || !table.constLast().groupName.isEmpty())
        table.append(GroupRecord{});
    QSet<QString> known;
    if (import) {
        for (const GroupRecord& g : std::as_const(table))
            known.insert(g.groupName);
    }
    const Name groupsName = document.findName("Groups");
    const Name groupName = document.findName("Group");
    if (groupsName != XmlDocument::NoName && groupName != XmlDocument::NoName) {
        const Name activeName = document.findName("ActiveGroups");
        for (Node groups = document.firstChild(root, groupsName); groups != XmlDocument::NoNode;
             groups = document.nextSibling(groups, groupsName)) {
            qsizetype g = 0;
            qint32 previousEnd = -1; // of the ActiveGroups or Group before
            for (Node node = document.firstChild(groups); node != XmlDocument::NoNode;
                 node = document.nextSibling(node)) {
                if (activeName != XmlDocument::NoName && document.nameIdOf(node) == activeName)
                    previousEnd = document.span(node).end;
                if (document.nameIdOf(node) != groupName)
                    continue;
                const qint32 leading = previousEnd >= 0 ? previousEnd : document.span(node).leading;
                previousEnd = document.span(node).end;
                GroupRecord group = reader.group(node, Where{"/Dornquill/Groups/Group", g++});
                if (import) {
                    // Current groups win; only names not known yet are added.
                    if (group.groupName.isEmpty() || known.contains(group.groupName))
                        continue;
                    known.insert(group.groupName);
                }
                if (!document.source().isEmpty())
                    group.savedText = savedTextOf(document, node, leading, groupText(group));
                table.insert(table.size() - 1, group);
            }
        }
    }
    if (!import)
        inventory.activeGroups = activeGroups(document);
    if (frame) {
        std::shared_ptr<const SavedText> active;
        *frame = frameOf(document, firstHostLeading, lastHostEnd, &active);
        frame->activeGroups = std::move(active);
    }
    return true;
}

bool write(QIODevice& device, const HostTable& hosts, const GroupTable& groups, const QString& activeGroups,
           const Frame* frame)
{
    XmlWriter writer(&device);
    const auto writeHosts = [&](bool inFrame) {
        for (const HostRecord& h : hosts) {
            if (h.macAddress.isEmpty())
                continue;
            if (h.savedText || inFrame)
                writeItem(writer, h.savedText.get(), hostText(h), HostFieldNames, inFrame);
            else
                writeHost(writer, h);
        }
    };
    const auto writeGroups = [&](bool inFrame) {
        const QByteArray active = activeGroupsText(activeGroups);
        const SavedText* savedActive = inFrame ? frame->activeGroups.get() : nullptr;
        if (inFrame)
            writeItem(writer, savedActive, active, NoChildren, true);
        else
            writer.textElement("ActiveGroups", activeGroups);
        for (const GroupRecord& g : groups) {
            if (g.groupName.isEmpty())
                continue;
            if (g.savedText || inFrame)
                writeItem(writer, g.savedText.get(), groupText(g), GroupFieldNames, inFrame);
            else
                writeGroup(writer, g);
        }
    };
    if (frame && !frame->isEmpty()) {
        for (const Frame::Piece& piece : frame->pieces) {
            switch (piece.part) {
            case Frame::Part::Text:
                writer.writeRaw(piece.text);
                break;
            case Frame::Part::Hosts:
                writeHosts(true);
                break;
            case Frame::Part::EmptyHosts:
                if (std::all_of(hosts.begin(), hosts.end(),
                                [](const HostRecord& h) { return h.macAddress.isEmpty(); })) {
                    writer.writeRaw("<Hosts/>");
                } else {
                    writer.writeRaw("<Hosts>");
                    writeHosts(true);
                    writer.writeRaw("\n\t</Hosts>");
                }
                break;
            case Frame::Part::Groups:
                writeGroups(true);
                break;
            }
        }
        return writer.flush();
    }
    writer.writeDeclaration();
    writer.startElement("Dornquill");
    writer.startElement("Hosts");
    writeHosts(false);
    writer.endElement();
    writer.startElement("Groups");
    writeGroups(false);
    writer.endElement();
    writer.endElement();
    return writer.flush();
}

} // namespace XmlHostsFile

#include "fileformats/xmlhostsfile.h"

#include "core/checkports.h"
#include "core/hostregistry.h"
#include "core/interfacename.h"
#include "core/zuvoerror.h"
#include "fileformats/hostsfilevalues.h"
#include "fileformats/xmldocument.h"
#include "fileformats/xmlwriter.h"

#include <QSet>

#include <array>
#include <initializer_list>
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
    "NetworkInterface", "SkipMacCheck"};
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
    template <size_t N>
    ChildIndex(XmlDocument& document, const std::array<QByteArrayView, N>& names)
        : m_doc(document), m_count(N)
    {
        std::array<Name, N> ids;
        for (size_t i = 0; i < N; ++i)
            ids[i] = document.internName(names[i]);
        m_slotOf.assign(size_t(document.nameCount()), -1);
        for (size_t i = 0; i < N; ++i)
            m_slotOf[size_t(ids[i])] = int(i);
    }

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
            if (slot >= 0 && firsts[slot] == XmlDocument::NoNode)
                firsts[slot] = child;
        }
    }

private:
    const XmlDocument& m_doc;
    std::vector<int> m_slotOf;
    size_t m_count;
};

// Which element a value came from, spelled out only when a value is bad.
struct Where
{
    const char* element; // "/Dornquill/Hosts/Host"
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
        return h;
    }

    GroupRecord group(Node node, Where path) const
    {
        std::array<Node, GroupXml::GroupFieldCount> f;
        m_groupFields.find(node, f.data());
        GroupRecord g;
        g.groupName = text(f[GroupXml::GroupName]);
        g.comment = text(f[GroupXml::GroupComment]);
        require(toBoolean(bytes(f[GroupXml::GroupWakeOnAlarm]), g.wakeOnAlarm), path,
                QStringLiteral("/WakeOnAlarm"));
        timer(f[GroupXml::GroupTimer], g.timer, path);
        return g;
    }

private:
    static constexpr const char* HostConnectionTypePath = "/ConnectionType";
    static constexpr const char* GridXPath = "/GridPositionX";
    static constexpr const char* GridYPath = "/GridPositionY";

    QByteArrayView bytes(Node node) const
    {
        return node == XmlDocument::NoNode ? QByteArrayView() : m_doc.textUtf8(node);
    }
    QString text(Node node) const { return node == XmlDocument::NoNode ? QString() : m_doc.text(node); }
    // Masks, broadcast addresses, icons and groups repeat from host to host:
    // a repeated value shares the previous host's text instead of a new copy.
    QString text(Node node, int field) const
    {
        const QByteArrayView bytes = this->bytes(node);
        LastText& last = m_lastTexts[field];
        if (bytes != QByteArrayView(last.bytes)) {
            last.bytes = bytes.toByteArray();
            last.text = QString::fromUtf8(bytes);
        }
        return last.text;
    }
    // A missing element or a text without a leading number counts as false.
    bool flag(Node node) const { return leadingValue(bytes(node)) != 0; }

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
            m_dayFields.find(days[d - 1], v.data());
            WakeDay& day = schedule[d];
            const auto where = [&](int field) -> QString {
                return QStringLiteral("/Timer/Day_%1/").arg(d) + QLatin1StringView(DayFieldNames[field]);
            };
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

    template <typename Suffix> static void require(Conversion c, Where path, Suffix suffix)
    {
        if (c != Conversion::Ok)
            throw conversionError(c, path.path() + suffix);
    }

    struct LastText
    {
        QByteArray bytes;
        QString text;
    };
    mutable std::array<LastText, HostXml::HostFieldCount> m_lastTexts;
    const XmlDocument& m_doc;
    ChildIndex m_hostFields;
    ChildIndex m_groupFields;
    ChildIndex m_days;
    ChildIndex m_dayFields;
};

// The text of the first ActiveGroups of any Groups; empty when there is none.
QString activeGroups(const XmlDocument& document)
{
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

qint64 flag(bool value)
{
    return value ? -1 : 0;
}

} // namespace

namespace XmlHostsFile {

QByteArray emptyDocument()
{
    QByteArray bytes;
    {
        XmlWriter writer(&bytes);
        writer.writeDeclaration();
        writer.textElement("Dornquill", QByteArrayView());
    }
    return bytes;
}

bool read(QByteArrayView bytes, HostRegistry& registry, bool import, QString* error)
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
    document.streamElements(u"/Dornquill/Hosts/Host", [&](const XmlDocument&, Node node) {
        if (badValue)
            return;
        try {
            HostRecord host = reader.host(node, Where{"/Dornquill/Hosts/Host", n++});
            registry.addHost(host, true);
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
        for (Node groups = document.firstChild(root, groupsName); groups != XmlDocument::NoNode;
             groups = document.nextSibling(groups, groupsName)) {
            qsizetype g = 0;
            for (Node node = document.firstChild(groups, groupName); node != XmlDocument::NoNode;
                 node = document.nextSibling(node, groupName)) {
                const GroupRecord group = reader.group(node, Where{"/Dornquill/Groups/Group", g++});
                if (import) {
                    // Current groups win; only names not known yet are added.
                    if (group.groupName.isEmpty() || known.contains(group.groupName))
                        continue;
                    known.insert(group.groupName);
                }
                table.insert(table.size() - 1, group);
            }
        }
    }
    if (!import)
        inventory.activeGroups = activeGroups(document);
    return true;
}

bool write(QIODevice& device, const HostTable& hosts, const GroupTable& groups, const QString& activeGroups)
{
    const auto& f = HostFieldNames;
    XmlWriter writer(&device);
    writer.writeDeclaration();
    writer.startElement("Dornquill");
    writer.startElement("Hosts");
    for (const HostRecord& h : hosts) {
        if (h.macAddress.isEmpty())
            continue;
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
        writer.endElement();
    }
    writer.endElement();
    writer.startElement("Groups");
    writer.textElement("ActiveGroups", activeGroups);
    for (const GroupRecord& g : groups) {
        if (g.groupName.isEmpty())
            continue;
        writer.startElement("Group");
        writer.textElement(GroupFieldNames[GroupXml::GroupName], g.groupName);
        writer.numberElement(GroupFieldNames[GroupXml::GroupWakeOnAlarm], flag(g.wakeOnAlarm));
        writer.textElement(GroupFieldNames[GroupXml::GroupComment], g.comment);
        writeTimer(writer, g.timer);
        writer.endElement();
    }
    writer.endElement();
    writer.endElement();
    return writer.flush();
}

} // namespace XmlHostsFile

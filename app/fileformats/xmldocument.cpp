#include "fileformats/xmldocument.h"

#include "fileformats/xmlparser.h"

#include <QList>

#include <limits>
#include <optional>
#include <stdexcept>

namespace {

// Hosts files are far smaller; the limit keeps every offset within 32 bits.
constexpr qint64 MaxDocumentBytes = qint64(1) << 30;

// The names of a path such as "/Dornquill/Hosts/Host"; nullopt when it is not one.
std::optional<std::vector<QByteArray>> parsePath(QStringView path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    std::vector<QByteArray> names;
    // Without mid(1) the leading slash would give an empty first part; "/A/B" yields A and B.
    for (QStringView part : path.mid(1).split(QLatin1Char('/'))) {
        QByteArray name = part.toUtf8();
        if (!XmlParser::isValidName(name))
            return std::nullopt;
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace

void XmlDocument::clear()
{
    m_nodes.clear();
    m_text.clear();
    m_source = {};
}

bool XmlDocument::streamElements(QStringView path, ElementVisitor visit)
{
    const auto names = parsePath(path);
    // A path of one name would reach the root itself, so at least two are needed. A refused path
    // leaves the earlier path and visitor in place.
    if (!names || names->size() < 2)
        return false;
    m_streamPath.clear();
    for (const QByteArray& name : *names)
        m_streamPath.push_back(internName(name));
    m_visit = std::move(visit);
    return true;
}

bool XmlDocument::open(QByteArrayView bytes)
{
    clear();
    m_error.clear();
    if (bytes.size() > MaxDocumentBytes) {
        m_error = QStringLiteral("The file is too large.");
        return false;
    }
    XmlParser parser(*this);
    bool ok = false;
    try {
        ok = parser.parse(bytes);
    } catch (...) {
        clear();
        throw;
    }
    if (!ok) {
        m_error = parser.error();
        clear();
    }
    if (!parser.readInPlace())
        m_source = {};
    return ok;
}

XmlDocument::Name XmlDocument::findName(QByteArrayView name) const
{
    const auto it = m_nameIds.find(std::string_view(name.data(), size_t(name.size())));
    return it == m_nameIds.end() ? NoName : it->second;
}

XmlDocument::Name XmlDocument::internName(QByteArrayView name)
{
    const Name known = findName(name);
    if (known != NoName)
        return known;
    m_names.push_back(name.toByteArray());
    // The key must view the stored copy, because the bytes of the argument may be gone after the
    // call. When m_names grows, its QByteArray objects move but their heap bytes stay.
    const QByteArray& stored = m_names.back();
    const Name id = static_cast<Name>(m_names.size() - 1);
    m_nameIds.emplace(std::string_view(stored.constData(), size_t(stored.size())), id);
    return id;
}

QByteArrayView XmlDocument::nameOf(Node node) const
{
    return m_names[m_nodes[node].name];
}

XmlDocument::Node XmlDocument::firstChild(Node parent, Name name) const
{
    Node child = m_nodes[parent].firstChild;
    while (child != NoNode && m_nodes[child].name != name)
        child = m_nodes[child].nextSibling;
    return child;
}

XmlDocument::Node XmlDocument::nextSibling(Node node, Name name) const
{
    Node sibling = m_nodes[node].nextSibling;
    while (sibling != NoNode && m_nodes[sibling].name != name)
        sibling = m_nodes[sibling].nextSibling;
    return sibling;
}

XmlDocument::Node XmlDocument::newElement(Node parent, Name name)
{
    // Keeps the cast below from overflowing into negative handles, where -1 means NoNode.
    if (m_nodes.size() >= size_t(std::numeric_limits<Node>::max()))
        throw std::length_error("The XML document is too large.");
    const Node node = static_cast<Node>(m_nodes.size());
    Element element;
    element.name = name;
    element.textOffset = static_cast<qint32>(m_text.size());
    m_nodes.push_back(element);
    if (parent != NoNode) {
        // Taken only after push_back, which can move the elements and would leave an earlier
        // reference dangling.
        Element& p = m_nodes[parent];
        if (p.lastChild == NoNode)
            p.firstChild = node;
        else
            m_nodes[p.lastChild].nextSibling = node;
        p.lastChild = node;
    }
    return node;
}

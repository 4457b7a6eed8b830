/*
 * Keeps an XML document in flat storage: elements sit in m_nodes and refer to each other by index,
 * their texts lie end to end in m_text, and each distinct name is stored once and known by a
 * number. The open functions all end in open(), where XmlParser works on this object; a failed
 * parse leaves it empty. Lookups and insertions take paths such as /a/b[2], which parsePath()
 * splits and select() follows level by level. Saving walks the tree through an XmlWriter.
 */
#include "persist/xmldocument.h"

#include "persist/xmlparser.h"
#include "persist/xmlwriter.h"

#include <QFile>
#include <QSaveFile>

#include <limits>
#include <stdexcept>

namespace {

// Hosts files are far smaller; the limit keeps every offset within 32 bits.
constexpr qint64 MaxDocumentBytes = qint64(1) << 30;

// One step of a path: a name and, optionally, which of the matching children.
struct PathStep
{
    QByteArray name;
    // -1 means that no index was given and every matching child is meant.
    qint64 index = -1;
};

// Indexes count from 0. "/a/b[2]" gives the step a without an index and the step b with index 2. A
// missing leading slash, a bad index or an invalid name makes the whole path invalid.
std::optional<std::vector<PathStep>> parsePath(QStringView path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    std::vector<PathStep> steps;
    for (QStringView part : path.mid(1).split(QLatin1Char('/'))) {
        PathStep step;
        const qsizetype open = part.indexOf(QLatin1Char('['));
        if (open >= 0) {
            if (!part.endsWith(QLatin1Char(']')))
                return std::nullopt;
            bool ok = false;
            // For "host[2]" the bracket is at 4 and the size is 7, so one character from position
            // 5 is read. Empty brackets fail the conversion and are refused.
            step.index = part.mid(open + 1, part.size() - open - 2).toLongLong(&ok);
            if (!ok || step.index < 0)
                return std::nullopt;
            part = part.first(open);
        }
        step.name = part.toUtf8();
        if (!XmlDocument::isValidName(step.name))
            return std::nullopt;
        steps.push_back(std::move(step));
    }
    return steps;
}

} // namespace

// Names and their numbers are kept, so a Name obtained earlier stays valid; a Node does not. The
// error text is kept as well, which lets open() clear after storing it.
void XmlDocument::clear()
{
    m_nodes.clear();
    m_text.clear();
}

bool XmlDocument::streamElements(QStringView path, ElementVisitor visit)
{
    const auto steps = parsePath(path);
    // At least two steps are needed, and none may carry an index: /a/b is accepted, /a and /a/b[0]
    // are not.
    if (!steps || steps->size() < 2)
        return false;
    m_streamPath.clear();
    for (const PathStep& step : *steps) {
        if (step.index >= 0)
            return false;
        m_streamPath.push_back(internName(step.name));
    }
    m_visit = std::move(visit);
    return true;
}

bool XmlDocument::OpenFromFile(const QString& path)
{
    // Cleared before the file is opened, so that a file that cannot be read does not leave the
    // previous document in place.
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return false;
    }
    if (file.size() > MaxDocumentBytes) {
        m_error = QStringLiteral("The file is too large.");
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll() has no failure result of its own and may return only part of the data, so the
    // error state must be asked before parsing.
    if (file.error() != QFileDevice::NoError) {
        m_error = file.errorString();
        return false;
    }
    return OpenFromBytes(bytes);
}

bool XmlDocument::OpenFromString(const QString& text)
{
    // The text is already decoded and is passed on as UTF-8, whatever encoding its XML declaration
    // names.
    return open(text.toUtf8(), int(XmlParser::Encoding::AlreadyDecoded));
}

bool XmlDocument::OpenFromBytes(QByteArrayView bytes)
{
    return open(bytes, int(XmlParser::Encoding::FromDocument));
}

bool XmlDocument::open(QByteArrayView bytes, int encoding)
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
        ok = parser.parse(bytes, XmlParser::Encoding(encoding));
    } catch (...) {
        // An exception, such as the length error from newElement(), would otherwise leave a
        // half-built tree behind.
        clear();
        throw;
    }
    if (!ok) {
        m_error = parser.error();
        clear();
    }
    return ok;
}

// Returns no value for a malformed path and an empty list for a valid one that matches nothing;
// NodeCount() depends on this difference.
std::optional<std::vector<XmlDocument::Node>> XmlDocument::select(QStringView path, bool firstOnly) const
{
    const auto steps = parsePath(path);
    if (!steps || steps->empty())
        return std::nullopt;
    std::vector<Node> current;
    const PathStep& top = steps->front();
    // There is one root only, so it matches without an index (-1) or with [0], but not with [1].
    if (root() != NoNode && nameOf(root()) == top.name && top.index <= 0)
        current.push_back(root());
    for (size_t s = 1; s < steps->size() && !current.empty(); ++s) {
        const PathStep& step = (*steps)[s];
        // Looked up, not added: a name that was never stored cannot belong to any element.
        const Name name = findName(step.name);
        std::vector<Node> next;
        if (name != NoName) {
            for (const Node parent : current) {
                // The count restarts for each parent, so /a/b/c[0] selects the first c of every b,
                // not just one c.
                qint64 position = 0;
                for (Node child = firstChild(parent, name); child != NoNode;
                     child = nextSibling(child, name), ++position) {
                    if (step.index < 0 || step.index == position)
                        next.push_back(child);
                    if (step.index == position)
                        break;
                }
            }
        }
        current = std::move(next);
    }
    // Cut only at the end. Keeping one node per level would miss a match when the first parent has
    // no such child but the second does.
    if (firstOnly && current.size() > 1)
        current.resize(1);
    return current;
}

qint32 XmlDocument::NodeCount(QStringView path) const
{
    const auto nodes = select(path, false);
    // -1 stands for a malformed path, 0 for no match.
    return nodes ? static_cast<qint32>(nodes->size()) : -1;
}

QString XmlDocument::ReadNode(QStringView path) const
{
    const auto nodes = select(path, true);
    // A malformed path, a missing node and a node without text all give an empty string.
    return nodes && !nodes->empty() ? text(nodes->front()) : QString();
}

// Adds the new element as the last child of the first node that matches the parent path. An
// invalid name, an invalid path or a missing parent changes nothing.
bool XmlDocument::InsertNode(QStringView parentPath, const QString& name, const std::optional<QString>& value)
{
    const QByteArray utf8Name = name.toUtf8();
    if (!isValidName(utf8Name))
        return false;
    const auto parents = select(parentPath, true);
    if (!parents || parents->empty())
        return false;
    const Name id = internName(utf8Name);
    if (value)
        appendElement(parents->front(), id, *value);
    else
        appendElement(parents->front(), id);
    return true;
}

bool XmlDocument::Save(const QString& path)
{
    m_saveError = QFileDevice::NoError;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // save leaves the existing file as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        XmlWriter writer(&file);
        write(writer);
        // A full disk shows as a short write without an error, which commit() would not notice.
        if (writer.flush()) {
            if (file.commit())
                return true;
        } else {
            file.cancelWriting();
        }
    }
    // After a short write file.error() may still say NoError; WriteError is put in its place so
    // that a failed save always carries an error code.
    m_saveError = file.error() == QFileDevice::NoError ? QFileDevice::WriteError : file.error();
    m_error = file.error() == QFileDevice::NoError ? QStringLiteral("Only part of the file could be written.")
                                                   : file.errorString();
    return false;
}

QByteArray XmlDocument::toByteArray() const
{
    QByteArray bytes;
    {
        XmlWriter writer(&bytes);
        write(writer);
    }
    return bytes;
}

// Walks the tree with its own stack instead of recursion, so deep nesting does not use up the call
// stack. Text is written only for elements without children.
void XmlDocument::write(XmlWriter& writer) const
{
    writer.writeDeclaration();
    if (m_nodes.empty())
        return;
    if (m_nodes[0].firstChild == NoNode) {
        writer.textElement(nameOf(0), textUtf8(0));
        return;
    }
    // One entry per open element: the child to write next there, NoNode when done.
    writer.startElement(nameOf(0));
    std::vector<Node> stack{m_nodes[0].firstChild};
    while (!stack.empty()) {
        const Node node = stack.back();
        // With root a and children b and c, the stack goes from b to c to NoNode; the entry is
        // then removed and a is closed. An entry left below still names the element just closed,
        // so it moves on to that element's sibling.
        if (node == NoNode) {
            stack.pop_back();
            writer.endElement();
            if (!stack.empty())
                stack.back() = m_nodes[stack.back()].nextSibling;
        } else if (m_nodes[node].firstChild == NoNode) {
            writer.textElement(nameOf(node), textUtf8(node));
            stack.back() = m_nodes[node].nextSibling;
        } else {
            writer.startElement(nameOf(node));
            stack.push_back(m_nodes[node].firstChild);
        }
    }
}

XmlDocument::Name XmlDocument::findName(QByteArrayView name) const
{
    const auto it = m_nameIds.find(std::string_view(name.data(), size_t(name.size())));
    return it == m_nameIds.end() ? NoName : it->second;
}

// Equal names always get the same number, the position in m_names, so elements can be compared by
// number instead of by text.
XmlDocument::Name XmlDocument::internName(QByteArrayView name)
{
    const Name known = findName(name);
    if (known != NoName)
        return known;
    m_names.push_back(name.toByteArray());
    // The key is made from the stored copy, because the bytes of the argument may be gone after
    // the call.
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

// The old document is dropped even when the name is refused. The new root becomes node 0, where
// write() expects it.
bool XmlDocument::createRoot(QByteArrayView name)
{
    clear();
    if (!isValidName(name))
        return false;
    newElement(NoNode, internName(name));
    return true;
}

XmlDocument::Node XmlDocument::newElement(Node parent, Name name)
{
    if (m_nodes.size() >= size_t(std::numeric_limits<Node>::max()))
        throw std::length_error("The XML document is too large.");
    const Node node = static_cast<Node>(m_nodes.size());
    Element element;
    element.name = name;
    // The text is assumed to start at the current end of m_text, so it has to be appended before
    // another element's text is.
    element.textOffset = static_cast<qint32>(m_text.size());
    m_nodes.push_back(element);
    if (parent != NoNode) {
        // This reference is taken only after push_back(), which can move the elements. The
        // lastChild link lets a child be added without walking its siblings.
        Element& p = m_nodes[parent];
        if (p.lastChild == NoNode)
            p.firstChild = node;
        else
            m_nodes[p.lastChild].nextSibling = node;
        p.lastChild = node;
    }
    return node;
}

XmlDocument::Node XmlDocument::appendElement(Node parent, Name name)
{
    return newElement(parent, name);
}

XmlDocument::Node XmlDocument::appendElement(Node parent, Name name, QStringView text)
{
    const Node node = newElement(parent, name);
    // The check below runs before converting. A euro sign is one unit and three bytes; a surrogate
    // pair is two units but only four bytes, so the estimate is never too low.
    const qsizetype before = m_text.size();
    // UTF-8 needs at most three bytes per UTF-16 unit.
    if (before + 3 * text.size() > std::numeric_limits<qint32>::max())
        throw std::length_error("The XML document is too large.");
    const QByteArray utf8 = text.toUtf8();
    m_text.append(utf8.constData(), size_t(utf8.size()));
    m_nodes[node].textLength = static_cast<qint32>(m_text.size() - before);
    return node;
}

XmlDocument::Node XmlDocument::appendElement(Node parent, Name name, qint64 number)
{
    const Node node = newElement(parent, name);
    // The longest qint64, -9223372036854775808, takes 20 characters. The digits end at the end of
    // the buffer, and the returned pointer marks where they begin.
    char digits[24];
    char* end = digits + sizeof digits;
    const char* p = writeDecimal(number, end);
    m_text.append(p, size_t(end - p));
    m_nodes[node].textLength = static_cast<qint32>(end - p);
    return node;
}

bool XmlDocument::isValidName(QByteArrayView name)
{
    return XmlParser::isValidName(name);
}

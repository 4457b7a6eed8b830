#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The XML document behind the hosts files: parse a file or a text, count and
// read elements by path, append elements, write the document back as UTF-8.
//
// Only what hosts files need is kept: the element tree and the text of
// elements that have no child elements. Documents with a document type
// declaration are refused, so no entity is ever declared, expanded or fetched.
// Large files are the reason for the compact form: every element is a few
// integers, names are shared and all texts live in one buffer.
class XmlWriter;

class XmlDocument
{
public:
    using Node = qint32;
    using Name = qint32;
    static constexpr Node NoNode = -1;
    static constexpr Name NoName = -1;

    XmlDocument() = default;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Parse a whole document; on failure the document is empty and errorString() says why.
    bool OpenFromFile(const QString& path);
    bool OpenFromString(const QString& text);
    // Bytes as found in a file: UTF-8 unless a byte-order mark or the declaration says otherwise.
    bool OpenFromBytes(QByteArrayView bytes);

    // While a document is opened, every element that `path` reaches (element
    // names only, e.g. "/Dornquill/Hosts/Host") is handed to `visit` as soon as
    // it is complete and then dropped, so a long list never sits in the
    // document whole. `visit` may throw; the open then ends with that exception.
    using ElementVisitor = std::function<void(const XmlDocument&, Node)>;
    bool streamElements(QStringView path, ElementVisitor visit);

    // Paths are absolute: "/Dornquill/Hosts/Host[2]/IPAddress"; "[n]" picks the
    // n-th (from 0) of the matching children of each element reached so far.
    // Number of elements the path reaches; -1 when the path is not well-formed.
    qint32 NodeCount(QStringView path) const;
    // Text of the first element the path reaches; empty when there is none.
    QString ReadNode(QStringView path) const;
    // Appends an element `name` (with `value` as its text, if given) to the first element `parentPath`
    // reaches.
    bool InsertNode(QStringView parentPath, const QString& name, const std::optional<QString>& value = {});
    // Replaces the file in one step: either the whole new document is there or the old file is left as it
    // was.
    bool Save(const QString& path);

    QString errorString() const { return m_error; }
    // The last error of Save() as a file-error number (QFileDevice::FileError).
    int saveErrorNumber() const { return m_saveError; }

    // Element access for large documents, by handle and interned name.
    Node root() const { return m_nodes.empty() ? NoNode : 0; }
    // NoName when no element of the document has this name.
    Name findName(QByteArrayView name) const;
    Name internName(QByteArrayView name);
    QByteArrayView nameOf(Node node) const;
    Name nameIdOf(Node node) const { return m_nodes[node].name; }
    qsizetype nameCount() const { return qsizetype(m_names.size()); }
    Node firstChild(Node parent) const { return m_nodes[parent].firstChild; }
    Node nextSibling(Node node) const { return m_nodes[node].nextSibling; }
    // First child named `name` / next sibling with the same name; NoNode when none.
    Node firstChild(Node parent, Name name) const;
    Node nextSibling(Node node, Name name) const;
    // Text of an element that has no child elements, as UTF-8; empty otherwise.
    QByteArrayView textUtf8(Node node) const
    {
        const Element& e = m_nodes[node];
        return QByteArrayView(m_text.data() + e.textOffset, e.textLength);
    }
    QString text(Node node) const { return QString::fromUtf8(textUtf8(node)); }

    // Starts a document with the root element `name`; false for a name XML does not allow.
    bool createRoot(QByteArrayView name);
    Node appendElement(Node parent, Name name);
    Node appendElement(Node parent, Name name, QStringView text);
    Node appendElement(Node parent, Name name, qint64 number);

    // The document as Save() writes it: declaration, then the elements, one per line.
    QByteArray toByteArray() const;
    void write(XmlWriter& writer) const;

    static bool isValidName(QByteArrayView name);

private:
    friend class XmlParser;

    struct Element
    {
        Name name = NoName;
        Node firstChild = NoNode;
        Node lastChild = NoNode;
        Node nextSibling = NoNode;
        qint32 textOffset = 0;
        qint32 textLength = 0;
    };

    // Drops the elements and texts; interned names keep their ids.
    void clear();
    bool open(QByteArrayView bytes, int encoding);
    Node newElement(Node parent, Name name);
    // Elements the path reaches, in document order; nullopt for a malformed path.
    std::optional<std::vector<Node>> select(QStringView path, bool firstOnly) const;

    std::vector<Element> m_nodes;
    std::string m_text; // appended to for every element: cheaper than QByteArray
    std::vector<QByteArray> m_names;
    // Keys view the bytes of m_names, which never move once interned.
    std::unordered_map<std::string_view, Name> m_nameIds;
    QString m_error;
    int m_saveError = 0;
    std::vector<Name> m_streamPath;
    ElementVisitor m_visit;
};

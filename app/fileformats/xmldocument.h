#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The XML document behind the hosts files, as read: the reader fills it and
// hosts files walk it by element handles and interned names. Files are
// written by XmlWriter.
//
// Only what hosts files need is kept: the element tree, the text of
// elements that have no child elements and where each element stood. Documents with a document type
// declaration are refused, so no entity is ever declared, expanded or fetched.
// Large files are the reason for the compact form: every element is a few
// integers, names are shared and all texts live in one buffer.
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

    // Parses bytes as found in a file: UTF-8 unless a byte-order mark or the
    // declaration says otherwise. On failure the document is empty and
    // errorString() says where and why.
    bool open(QByteArrayView bytes);

    // While a document is opened, every element that `path` reaches (element
    // names only, e.g. "/Dornquill/Hosts/Host") is handed to `visit` as soon as
    // it is complete and then dropped, so a long list never sits in the
    // document whole. `visit` may throw; the open then ends with that exception.
    using ElementVisitor = std::function<void(const XmlDocument&, Node)>;
    bool streamElements(QStringView path, ElementVisitor visit);

    QString errorString() const { return m_error; }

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

    // Where an element stood in the text read, so that a save can write back what it does not know.
    // The text is the bytes given to open() (after a byte-order mark) while they are being read, and
    // after that too unless they had to be converted to UTF-8 (then the view is empty).
    QByteArrayView source() const { return m_source; }
    struct Span
    {
        qint32 leading = 0;      // end of the element before it, or of its parent's start tag
        qint32 start = 0;        // its '<'
        qint32 contentStart = 0; // after its start tag
        qint32 contentEnd = 0;   // its end tag's '<'; for an empty-element tag, the tag's end
        qint32 end = 0;          // after its end tag
        bool isEmptyTag() const { return contentStart == end; }
    };
    const Span& span(Node node) const { return m_nodes[node].span; }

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
        Span span;
    };

    // Drops the elements and texts; interned names keep their ids.
    void clear();
    Node newElement(Node parent, Name name);

    std::vector<Element> m_nodes;
    std::string m_text; // appended to for every element: cheaper than QByteArray
    std::vector<QByteArray> m_names;
    // Keys view the bytes of m_names, which never move once interned.
    std::unordered_map<std::string_view, Name> m_nameIds;
    QString m_error;
    QByteArrayView m_source;
    std::vector<Name> m_streamPath;
    ElementVisitor m_visit;
};

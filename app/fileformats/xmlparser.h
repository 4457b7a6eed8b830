#pragma once

#include "fileformats/xmldocument.h"

#include <QByteArrayView>
#include <QString>

#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

// Checks that a text is a well-formed XML document and fills an XmlDocument
// with it. Document type declarations are refused, and only the predefined
// entities and character references are known, so nothing outside the text
// can change what is read. Nesting is followed with a stack of its own, so
// deep documents cannot exhaust the call stack.
class XmlParser
{
public:
    // The longest text of an element: far beyond any value of a hosts file, and refused as soon as a
    // text grows past it, so a huge one costs no memory beyond the file's.
    static constexpr qsizetype MaxTextBytes = qsizetype(1) << 20;

    explicit XmlParser(XmlDocument& document) : m_doc(document) {}

    // The encoding comes from a byte-order mark or the declaration; UTF-8 otherwise.
    bool parse(QByteArrayView bytes);
    QString error() const { return m_error; }
    // The bytes were read as given, not converted to UTF-8 first.
    bool readInPlace() const { return m_readInPlace; }

    // A whole element or attribute name, in UTF-8.
    static bool isValidName(QByteArrayView name);

private:
    struct Open
    {
        XmlDocument::Node node;
        XmlDocument::Node previousSibling; // the parent's last child before this one
        const char* name;
        qsizetype nameLength;
        bool hasChildren;
        qint32 lastChildEnd; // where the text after its last child element begins
    };
    struct Declaration
    {
        QByteArray encoding;
    };

    bool parseDocument(QByteArrayView bytes);
    bool parseDeclaration(Declaration& declaration);
    bool parseMisc();
    bool parseElements();
    bool parseStartTag(std::vector<Open>& stack);
    bool parseEndTag(std::vector<Open>& stack);
    // Hands a streamed element to the document's visitor, then drops it.
    void completed(const std::vector<Open>& ancestors, XmlDocument::Node node,
                   XmlDocument::Node previousSibling);
    bool parseCharData(Open& top);
    // False (and failed) when `adding` more bytes would make the text of `top` too long.
    bool textFits(const Open& top, size_t adding);
    bool parseCData(Open& top);
    bool parseComment();
    bool parseProcessingInstruction();
    bool parseReference(bool keep);
    bool scanName();
    bool scanQualifiedName();
    bool skipSpaces();
    template <size_t N> bool lookingAt(const char (&text)[N]) const
    {
        return size_t(m_end - m_p) >= N - 1 && std::memcmp(m_p, text, N - 1) == 0;
    }
    XmlDocument::Name nameId(const char* name, qsizetype length);
    // Bytes skipped as a whole (comments, CDATA) must still be characters.
    bool checkCharacters(const char* begin, const char* end);
    bool fail(const QString& what);

    XmlDocument& m_doc;
    const char* m_begin = nullptr;
    const char* m_end = nullptr;
    const char* m_p = nullptr;
    QString m_error;
    bool m_readInPlace = true;
    qint32 offset() const { return qint32(m_p - m_begin); }
    // The attribute names of the current tag, to refuse one given twice.
    bool firstUseOfAttribute(std::string_view name);
    std::vector<std::string_view> m_attributeNames;
    std::unordered_set<std::string_view> m_attributeSet;
    // A small cache in front of the name table: most tags repeat a handful of names.
    struct CachedName
    {
        const char* name = nullptr;
        qsizetype length = 0;
        XmlDocument::Name id = XmlDocument::NoName;
    };
    CachedName m_nameCache[256];
};

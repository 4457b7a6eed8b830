#include "fileformats/xmlparser.h"

#include "lang/textencoding.h"

#include <QStringDecoder>

#include <array>
#include <cstring>

namespace {

// Exactly the four blanks XML knows, whatever the locale; a no-break space, for example, separates
// nothing.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The colon counts as a start character here, so scanQualifiedName has to restrict its use
// afterwards. The gaps in the ranges matter: U+00D7 and U+00F7, the multiplication and division
// signs, start no name.
bool isNameStart(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Needed for character references only, since they can spell a number that is no character, such
// as &#0; or a surrogate. Raw bytes are judged by characterLength instead.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The caller must pass a code point already checked by isXmlChar, because nothing is refused here.
// U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// Dividing all one bits by 255 leaves 0x01 in each of the eight bytes, so a multiplication by a
// byte value repeats that value in every byte of the word.
constexpr quint64 Ones = ~quint64(0) / 255;
constexpr quint64 HighBits = Ones * 0x80;
constexpr quint64 Low7Bits = Ones * 0x7F;

// The high bit of each byte of `v` that is zero; exact per byte (no borrows).
quint64 zeroBytes(quint64 v)
{
    // Adding 0x7F to the low seven bits carries into bit 7 unless they are all zero, and the
    // largest sum, 0xFE, never reaches the next byte. A byte of 0 gives 0x7F, inverted 0x80; a
    // byte of 1 gives 0xFF, inverted 0.
    return ~(((v & Low7Bits) + Low7Bits) | v | Low7Bits);
}

// The high bit of each byte of ASCII `v` that is a control character other than tab, LF and CR.
quint64 controlBytes(quint64 v)
{
    // Adding 0x60 sets the high bit from 0x20 upwards: 0x1F becomes 0x7F and 0x20 becomes 0x80.
    // The bytes left without it are below the blank.
    const quint64 below = ~(((v & Low7Bits) + Ones * 0x60) | v) & HighBits;
    // The XOR turns a byte equal to the wanted character into zero, which zeroBytes then marks at
    // the same bit as `below`.
    const quint64 allowed =
        zeroBytes(v ^ (Ones * '\t')) | zeroBytes(v ^ (Ones * '\n')) | zeroBytes(v ^ (Ones * '\r'));
    return below & ~allowed;
}

// Length of the XML character that starts at `p` in UTF-8; 0 for a byte that
// starts none (malformed UTF-8, a control character, U+FFFE or U+FFFF).
int characterLength(const uchar* p, const uchar* end)
{
    const uchar c = *p;
    if (c < 0x80)
        return (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') ? 1 : 0;
    int length = 0;
    // Only the second byte ever has a narrower range; later bytes are always 0x80 to 0xBF. The
    // narrowing below keeps each character to its single shortest form and inside Unicode.
    uchar low = 0x80, high = 0xBF; // allowed range of the second byte
    // C0 and C1 are left out because they could only encode values below 0x80, which take one
    // byte.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0; // overlong
        if (c == 0xED)
            high = 0x9F; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        // After F0, a second byte below 0x90 would encode a value under 0x10000, which fits in
        // three bytes.
        if (c == 0xF0)
            low = 0x90;
        // F4 8F is the last valid start, as F4 90 would already be 0x110000, past the end of
        // Unicode.
        if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The length test must come first: it keeps p[1] and the bytes read after it inside the text
    // when a character is cut off at the end.
    if (end - p < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    }
    // EF BF BE and EF BF BF are U+FFFE and U+FFFF: correct UTF-8, but not XML characters.
    if (c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE)
        return 0;
    return length;
}

int characterLength(const char* p, const char* end)
{
    return characterLength(reinterpret_cast<const uchar*>(p), reinterpret_cast<const uchar*>(end));
}

// Offset of the first byte that does not belong to an XML character in UTF-8; -1 when all do.
qsizetype firstInvalidCharacter(QByteArrayView bytes)
{
    const auto* begin = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* end = begin + bytes.size();
    const uchar* p = begin;
    while (p < end) {
        // Plain ASCII text, 32 bytes at a time.
        while (end - p >= 32) {
            quint64 w[4];
            // Copying avoids an unaligned read. Byte order does not matter, since the words are
            // only tested for any marked byte, not for which one.
            std::memcpy(w, p, 32);
            if (((w[0] | w[1] | w[2] | w[3]) & HighBits) ||
                (controlBytes(w[0]) | controlBytes(w[1]) | controlBytes(w[2]) | controlBytes(w[3])))
                break;
            p += 32;
        }
        if (p >= end)
            break;
        // Reached for a tail under 32 bytes or a block holding something unusual. One character is
        // taken, then the fast loop is tried again, so a single accented letter does not slow down
        // the rest of the text.
        const int length = characterLength(p, end);
        if (length == 0)
            return p - begin;
        p += length;
    }
    return -1;
}

// The code point at `p`, with its length; one that is no name character when the bytes start no character.
char32_t decodeAt(const char* p, const char* end, int& length)
{
    length = characterLength(p, end);
    if (length == 0) {
        // A length of 1 with code point 0 lets callers go on without a special case: 0 is neither
        // a name start nor a name character, so the scan stops there.
        length = 1;
        return 0;
    }
    const auto c = static_cast<uchar>(*p);
    if (length == 1)
        return c;
    // The mask strips the length marker from the lead byte: 0x1F, 0x0F or 0x07 for two, three or
    // four bytes. For C3 A9, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 gives 0xE9.
    char32_t cp = c & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i)
        cp = (cp << 6) | (static_cast<uchar>(p[i]) & 0x3F);
    return cp;
}

// Which bytes may start or continue a name; bytes from 0x80 on need decoding.
constexpr uchar NameStartBit = 1;
constexpr uchar NameCharBit = 2;
constexpr uchar NonAsciiBit = 4;
// Built at compile time, so that scanName settles an ASCII byte with one lookup. Bytes from 0x80
// on carry NonAsciiBit alone and thus never pass as a name byte undecoded.
constexpr std::array<uchar, 256> NameBytes = [] {
    std::array<uchar, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
        const bool inner = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        table[c] =
            uchar((start ? NameStartBit : 0) | (inner ? NameCharBit : 0) | (c >= 0x80 ? NonAsciiBit : 0));
    }
    return table;
}();

// Equal bytes; names are short, so this beats a call to memcmp.
bool sameBytes(const char* a, const char* b, qsizetype length)
{
    while (length >= 8) {
        quint64 x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y)
            return false;
        a += 8;
        b += 8;
        length -= 8;
    }
    for (qsizetype i = 0; i < length; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Bytes that end an ordinary run of text: markup, references, line ends to
// normalise, and the bytes whose character must be checked.
constexpr std::array<bool, 256> TextStops = [] {
    std::array<bool, 256> stops{};
    for (int c = 0; c < 256; ++c)
        stops[c] = (c < 0x20 && c != '\t' && c != '\n') || c >= 0x80;
    // The closing bracket is a stop only so that parseCharData can notice "]]>", which plain text
    // may not contain.
    stops['<'] = stops['&'] = stops[']'] = true;
    return stops;
}();

bool equalsIgnoringCase(QByteArrayView text, const char* word)
{
    return text.compare(QByteArrayView(word), Qt::CaseInsensitive) == 0;
}

const QString InvalidCharacter = QStringLiteral("A byte that starts no XML character in UTF-8.");

} // namespace

// Runs the parser's own name scan over the text, so a name accepted here is one the parser can
// read back. The cursor must end at the last byte: "a b" scans as "a" and is refused. The scratch
// document only satisfies the constructor; scanning puts nothing in it.
bool XmlParser::isValidName(QByteArrayView name)
{
    if (name.isEmpty() || firstInvalidCharacter(name) >= 0)
        return false;
    XmlDocument scratch;
    XmlParser parser(scratch);
    parser.m_begin = parser.m_p = name.data();
    parser.m_end = name.data() + name.size();
    return parser.scanQualifiedName() && parser.m_p == parser.m_end;
}

bool XmlParser::parse(QByteArrayView bytes)
{
    QByteArray converted;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes = bytes.sliced(3);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::Stateless);
        const QString text = utf16(bytes.sliced(2));
        if (utf16.hasError()) {
            m_begin = m_p = bytes.data();
            return fail(QStringLiteral("The text is not valid UTF-16."));
        }
        converted = text.toUtf8();
        bytes = converted;
        m_readInPlace = false;
    } else {
        // The declaration is ASCII in every 8-bit encoding, so it can be read before decoding.
        m_begin = m_p = bytes.data();
        m_end = bytes.data() + bytes.size();
        Declaration declaration;
        const bool declared = lookingAt("<?xml") && m_end - m_p > 5 && isSpace(m_p[5]);
        const QByteArray name =
            declared && parseDeclaration(declaration) ? declaration.encoding : QByteArray();
        if (name.isEmpty() || equalsIgnoringCase(name, "UTF-8") || equalsIgnoringCase(name, "UTF8") ||
            equalsIgnoringCase(name, "US-ASCII")) {
            // UTF-8 as it is.
        } else if (equalsIgnoringCase(name, "windows-1252") || equalsIgnoringCase(name, "cp1252")) {
            converted = decodeWindows1252(bytes).toUtf8();
            bytes = converted;
            m_readInPlace = false;
        } else if (equalsIgnoringCase(name, "ISO-8859-1") || equalsIgnoringCase(name, "latin1")) {
            converted = QString::fromLatin1(bytes).toUtf8();
            bytes = converted;
            m_readInPlace = false;
        } else {
            m_p = m_begin;
            return fail(QStringLiteral("The encoding %1 is not supported.").arg(QString::fromLatin1(name)));
        }
    }
    return parseDocument(bytes);
}

bool XmlParser::parseDocument(QByteArrayView bytes)
{
    m_error.clear();
    m_begin = m_p = bytes.data();
    m_end = bytes.data() + bytes.size();
    m_doc.m_source = bytes;
    Declaration declaration;
    if (lookingAt("<?xml") && m_end - m_p > 5 && isSpace(m_p[5]) && !parseDeclaration(declaration))
        return false;
    if (!parseMisc())
        return false;
    if (m_p >= m_end || *m_p != '<')
        return fail(QStringLiteral("The document has no root element."));
    if (!parseElements())
        return false;
    if (!parseMisc())
        return false;
    if (m_p != m_end)
        return fail(QStringLiteral("Only comments may follow the root element."));
    return true;
}

// Expects "<?xml" and a blank at the cursor, which both callers have checked.
bool XmlParser::parseDeclaration(Declaration& declaration)
{
    m_p += 5; // "<?xml"
    const char* names[] = {"version", "encoding", "standalone"};
    // Index of the first name still allowed. It only grows, which enforces both order and
    // uniqueness: after version and standalone it is 3, so a later encoding finds no match and
    // fails.
    int next = 0;
    for (;;) {
        // Remembered rather than required at once, because a blank may be missing before "?>" but
        // not before another name.
        const bool space = skipSpaces();
        if (lookingAt("?>")) {
            m_p += 2;
            return next > 0 ? true : fail(QStringLiteral("The declaration has no version."));
        }
        if (!space)
            return fail(QStringLiteral("A blank is missing in the declaration."));
        const char* start = m_p;
        if (!scanName())
            return fail(QStringLiteral("The declaration is not well-formed."));
        // version first, then encoding and standalone, each optional, in this order.
        const QByteArrayView name(start, m_p - start);
        if (next == 0 && name != "version")
            return fail(QStringLiteral("The declaration has no version."));
        while (next < 3 && name != QByteArrayView(names[next]))
            ++next;
        if (next == 3)
            return fail(QStringLiteral("The declaration is not well-formed."));
        skipSpaces();
        if (m_p >= m_end || *m_p != '=')
            return fail(QStringLiteral("The declaration is not well-formed."));
        ++m_p;
        skipSpaces();
        if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
            return fail(QStringLiteral("The declaration is not well-formed."));
        const char quote = *m_p++;
        const char* value = m_p;
        while (m_p < m_end && *m_p != quote)
            ++m_p;
        if (m_p >= m_end)
            return fail(QStringLiteral("The declaration is not well-formed."));
        const QByteArrayView text(value, m_p - value);
        ++m_p;
        bool valid = !text.isEmpty();
        if (next == 0) {
            // Takes "1." followed by digits, so "1.0" and "1.1" pass while "1." and "2.0" do not.
            valid = text.size() >= 3 && text.startsWith("1.");
            for (qsizetype i = 2; valid && i < text.size(); ++i)
                valid = text[i] >= '0' && text[i] <= '9';
        } else if (next == 1) {
            for (qsizetype i = 0; valid && i < text.size(); ++i) {
                const char c = text[i];
                const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                valid = letter || (i > 0 && ((c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-'));
            }
            declaration.encoding = text.toByteArray();
        } else {
            valid = text == "yes" || text == "no";
        }
        if (!valid)
            return fail(QStringLiteral("The declaration is not well-formed."));
        ++next;
    }
}

// Returns true at the first thing that is no blank, comment or processing instruction, and leaves
// it to the caller to decide whether that is allowed there. "<!--" must be tested before the
// shorter "<!".
bool XmlParser::parseMisc()
{
    for (;;) {
        skipSpaces();
        if (lookingAt("<!--")) {
            if (!parseComment())
                return false;
        } else if (lookingAt("<?")) {
            if (!parseProcessingInstruction())
                return false;
        } else if (lookingAt("<!")) {
            return fail(QStringLiteral("Document type declarations are not accepted."));
        } else {
            return true;
        }
    }
}

// Reads the root element with all its content. The loop ends when the root's end tag empties the
// stack; a root written as "<a/>" is never pushed, so the loop does not run at all.
bool XmlParser::parseElements()
{
    std::vector<Open> stack;
    if (!parseStartTag(stack))
        return false;
    while (!stack.empty()) {
        if (m_p >= m_end)
            return fail(QStringLiteral("The document ends inside an element."));
        if (*m_p != '<') {
            if (!parseCharData(stack.back()))
                return false;
            continue;
        }
        bool ok;
        // A lone '<' at the very end yields a zero here and goes to parseStartTag, which reports
        // the missing name.
        const char next = m_end - m_p >= 2 ? m_p[1] : '\0';
        if (next == '/')
            ok = parseEndTag(stack);
        else if (next == '?')
            ok = parseProcessingInstruction();
        else if (next != '!')
            ok = parseStartTag(stack);
        else if (lookingAt("<!--"))
            ok = parseComment();
        else if (lookingAt("<![CDATA["))
            ok = parseCData(stack.back());
        else
            ok = fail(QStringLiteral("Markup declarations are not accepted."));
        if (!ok)
            return false;
    }
    return true;
}

bool XmlParser::parseStartTag(std::vector<Open>& stack)
{
    const qint32 start = offset();
    ++m_p; // '<'
    const char* name = m_p;
    if (!scanQualifiedName())
        return fail(QStringLiteral("An element name is expected."));
    const qsizetype nameLength = m_p - name;
    XmlDocument::Node parent = XmlDocument::NoNode;
    if (!stack.empty()) {
        Open& top = stack.back();
        parent = top.node;
        if (!top.hasChildren) {
            // Text beside child elements is layout, not a value.
            top.hasChildren = true;
            m_doc.m_text.resize(size_t(m_doc.m_nodes[top.node].textOffset));
        }
    }
    const XmlDocument::Node previousSibling =
        parent == XmlDocument::NoNode ? XmlDocument::NoNode : m_doc.m_nodes[parent].lastChild;
    const XmlDocument::Node node = m_doc.newElement(parent, nameId(name, nameLength));
    XmlDocument::Span& span = m_doc.m_nodes[node].span;
    span.leading = stack.empty() ? start : stack.back().lastChildEnd;
    span.start = start;
    m_attributeNames.clear();
    m_attributeSet.clear();
    for (;;) {
        const bool space = skipSpaces();
        if (m_p >= m_end)
            return fail(QStringLiteral("The document ends inside a tag."));
        if (*m_p == '>') {
            ++m_p;
            m_doc.m_nodes[node].span.contentStart = offset();
            stack.push_back({node, previousSibling, name, nameLength, false, offset()});
            return true;
        }
        if (*m_p == '/') {
            if (m_end - m_p < 2 || m_p[1] != '>')
                return fail(QStringLiteral("'/>' is expected."));
            m_p += 2;
            XmlDocument::Span& done = m_doc.m_nodes[node].span;
            done.contentStart = done.contentEnd = done.end = offset();
            if (!stack.empty())
                stack.back().lastChildEnd = offset();
            completed(stack, node, previousSibling);
            return true;
        }
        if (!space)
            return fail(QStringLiteral("A blank is expected before an attribute."));
        const char* attribute = m_p;
        if (!scanQualifiedName())
            return fail(QStringLiteral("An attribute name is expected."));
        if (!firstUseOfAttribute(std::string_view(attribute, size_t(m_p - attribute))))
            return fail(QStringLiteral("An attribute appears twice."));
        skipSpaces();
        if (m_p >= m_end || *m_p != '=')
            return fail(QStringLiteral("'=' is expected after an attribute name."));
        ++m_p;
        skipSpaces();
        if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
            return fail(QStringLiteral("An attribute value must be quoted."));
        const char quote = *m_p++;
        for (;;) {
            if (m_p >= m_end)
                return fail(QStringLiteral("The document ends inside an attribute value."));
            if (*m_p == quote) {
                ++m_p;
                break;
            }
            if (*m_p == '<')
                return fail(QStringLiteral("'<' is not allowed in an attribute value."));
            if (*m_p == '&') {
                if (!parseReference(false))
                    return false;
                continue;
            }
            const int length = characterLength(m_p, m_end);
            if (length == 0)
                return fail(InvalidCharacter);
            m_p += length;
        }
    }
}

bool XmlParser::parseEndTag(std::vector<Open>& stack)
{
    const qint32 contentEnd = offset();
    m_p += 2; // "</"
    const Open top = stack.back();
    // The name must be the start tag's, and end there.
    const char* after = m_p + top.nameLength;
    if (m_end - m_p < top.nameLength || !sameBytes(m_p, top.name, top.nameLength) ||
        (after < m_end && (NameBytes[static_cast<uchar>(*after)] & (NameCharBit | NonAsciiBit))))
        return fail(QStringLiteral("The end tag does not match the start tag."));
    m_p = after;
    skipSpaces();
    if (m_p >= m_end || *m_p != '>')
        return fail(QStringLiteral("'>' is expected."));
    ++m_p;
    XmlDocument::Element& element = m_doc.m_nodes[top.node];
    element.textLength = top.hasChildren ? 0 : static_cast<qint32>(m_doc.m_text.size() - element.textOffset);
    element.span.contentEnd = contentEnd;
    element.span.end = offset();
    stack.pop_back();
    if (!stack.empty())
        stack.back().lastChildEnd = offset();
    completed(stack, top.node, top.previousSibling);
    return true;
}

// `ancestors` must not contain the element itself, so the end tag pops it first. A path of three
// names matches only an element with two ancestors, all names being equal from the root down. The
// root is never streamed.
void XmlParser::completed(const std::vector<Open>& ancestors, XmlDocument::Node node,
                          XmlDocument::Node previousSibling)
{
    const std::vector<XmlDocument::Name>& path = m_doc.m_streamPath;
    // The size test comes first because path.back() needs a path that is not empty. Comparing the
    // element's own name next spares most calls the walk over the ancestors.
    if (path.size() != ancestors.size() + 1 || m_doc.m_nodes[node].name != path.back() || ancestors.empty())
        return;
    for (size_t i = 0; i < ancestors.size(); ++i) {
        if (m_doc.m_nodes[ancestors[i].node].name != path[i])
            return;
    }
    // The node number is good only during this call: the nodes are cut back right after it, and
    // the next element made gets the same number.
    m_doc.m_visit(m_doc, node);
    // The element and its descendants are the last nodes and texts made.
    m_doc.m_text.resize(size_t(m_doc.m_nodes[node].textOffset));
    m_doc.m_nodes.resize(size_t(node));
    XmlDocument::Element& parent = m_doc.m_nodes[ancestors.back().node];
    // Restores the links to what they were before the element, so that none points at a dropped
    // node. Without a previous sibling the parent has no children left.
    parent.lastChild = previousSibling;
    if (previousSibling == XmlDocument::NoNode)
        parent.firstChild = XmlDocument::NoNode;
    else
        m_doc.m_nodes[previousSibling].nextSibling = XmlDocument::NoNode;
}

bool XmlParser::parseCharData(Open& top)
{
    const bool keep = !top.hasChildren;
    std::string& text = m_doc.m_text;
    const char* run = m_p;
    for (;;) {
        while (m_p < m_end && !TextStops[static_cast<uchar>(*m_p)])
            ++m_p;
        if (m_p >= m_end || *m_p == '<')
            break;
        if (*m_p == ']') {
            if (m_end - m_p >= 3 && m_p[1] == ']' && m_p[2] == '>')
                return fail(QStringLiteral("']]>' is not allowed in text."));
            ++m_p;
            continue;
        }
        if (*m_p != '&' && *m_p != '\r') {
            const int length = characterLength(m_p, m_end);
            if (length == 0)
                return fail(InvalidCharacter);
            m_p += length;
            continue;
        }
        if (keep) {
            if (!textFits(top, size_t(m_p - run)))
                return false;
            text.append(run, size_t(m_p - run));
        }
        if (*m_p == '&') {
            if (!parseReference(keep))
                return false;
        } else {
            // Line ends become a line feed, as for every XML reader.
            ++m_p;
            if (m_p < m_end && *m_p == '\n')
                ++m_p;
            if (keep)
                text.push_back('\n');
        }
        if (keep && !textFits(top, 0))
            return false;
        run = m_p;
    }
    if (keep) {
        if (!textFits(top, size_t(m_p - run)))
            return false;
        text.append(run, size_t(m_p - run));
    }
    return true;
}

bool XmlParser::textFits(const Open& top, size_t adding)
{
    const size_t length = m_doc.m_text.size() - size_t(m_doc.m_nodes[top.node].textOffset);
    if (length + adding <= size_t(MaxTextBytes))
        return true;
    return fail(QStringLiteral("The text of <%1> is longer than %2 bytes.")
                    .arg(QString::fromUtf8(top.name, top.nameLength))
                    .arg(MaxTextBytes));
}

bool XmlParser::parseCData(Open& top)
{
    m_p += 9; // "<![CDATA["
    const char* start = m_p;
    for (;;) {
        const auto* bracket = static_cast<const char*>(std::memchr(m_p, ']', size_t(m_end - m_p)));
        if (!bracket)
            return fail(QStringLiteral("The document ends inside a CDATA section."));
        m_p = bracket + 1;
        if (m_end - bracket >= 3 && bracket[1] == ']' && bracket[2] == '>')
            break;
    }
    const char* stop = m_p - 1;
    if (!checkCharacters(start, stop))
        return false;
    m_p += 2;
    if (top.hasChildren)
        return true;
    if (!textFits(top, size_t(stop - start)))
        return false;
    std::string& text = m_doc.m_text;
    for (const char* c = start; c < stop; ++c) {
        if (*c != '\r') {
            text.push_back(*c);
        } else {
            text.push_back('\n');
            if (c + 1 < stop && c[1] == '\n')
                ++c;
        }
    }
    return true;
}

bool XmlParser::parseComment()
{
    m_p += 4; // "<!--"
    const char* start = m_p;
    for (;;) {
        const auto* dash = static_cast<const char*>(std::memchr(m_p, '-', size_t(m_end - m_p)));
        if (!dash)
            return fail(QStringLiteral("The document ends inside a comment."));
        // A double hyphen may only be the start of "-->". So "<!-- a --->" is refused: its first
        // two hyphens are followed by a third and not by '>'.
        if (m_end - dash >= 2 && dash[1] == '-') {
            if (m_end - dash >= 3 && dash[2] == '>') {
                if (!checkCharacters(start, dash))
                    return false;
                m_p = dash + 3;
                return true;
            }
            return fail(QStringLiteral("'--' is not allowed in a comment."));
        }
        m_p = dash + 1;
    }
}

bool XmlParser::parseProcessingInstruction()
{
    m_p += 2; // "<?"
    const char* target = m_p;
    if (!scanName() || std::memchr(target, ':', size_t(m_p - target)))
        return fail(QStringLiteral("A processing instruction needs a target without a colon."));
    // Refuses "xml" in any mix of cases. A declaration at the start has already been consumed by
    // parseDocument, so one met here is misplaced or malformed.
    if (equalsIgnoringCase(QByteArrayView(target, m_p - target), "xml"))
        return fail(QStringLiteral("The declaration must come first."));
    if (lookingAt("?>")) {
        m_p += 2;
        return true;
    }
    if (!skipSpaces())
        return fail(QStringLiteral("A blank is expected after the target."));
    const char* start = m_p;
    for (;;) {
        const auto* mark = static_cast<const char*>(std::memchr(m_p, '?', size_t(m_end - m_p)));
        if (!mark)
            return fail(QStringLiteral("The document ends inside a processing instruction."));
        m_p = mark + 1;
        if (m_p < m_end && *m_p == '>') {
            if (!checkCharacters(start, mark))
                return false;
            ++m_p;
            return true;
        }
    }
}

// Reads one character reference or predefined entity. The character is appended directly and never
// parsed again: "&#60;" is a literal '<' in the text, and "&#13;" stays a carriage return.
bool XmlParser::parseReference(bool keep)
{
    ++m_p; // '&'
    char32_t c = 0;
    if (m_p < m_end && *m_p == '#') {
        ++m_p;
        const bool hex = m_p < m_end && *m_p == 'x';
        if (hex)
            ++m_p;
        const char* digits = m_p;
        for (; m_p < m_end && *m_p != ';'; ++m_p) {
            const char d = *m_p;
            int value;
            if (d >= '0' && d <= '9')
                value = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                value = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                value = d - 'A' + 10;
            else
                return fail(QStringLiteral("A character reference is not well-formed."));
            // Adds one digit to the number: for "&#x41;", 4 and then 4 * 16 + 1 = 65, the letter
            // A.
            c = c * (hex ? 16 : 10) + char32_t(value);
            // Held just past the last code point, the value stays too large whatever digits
            // follow, and 0x110000 * 16 + 15 still fits in 32 bits. isXmlChar then refuses it.
            if (c > 0x10FFFF)
                c = 0x110000; // stays out of range without overflowing
        }
        // The first test catches "&#;" and "&#x;", which have no digits, and the second a text
        // that ends before the semicolon.
        if (m_p == digits || m_p >= m_end || !isXmlChar(c))
            return fail(QStringLiteral("A character reference is not well-formed."));
    } else {
        const char* name = m_p;
        if (!scanName() || m_p >= m_end || *m_p != ';')
            return fail(QStringLiteral("An entity reference is not well-formed."));
        const QByteArrayView entity(name, m_p - name);
        if (entity == "lt")
            c = '<';
        else if (entity == "gt")
            c = '>';
        else if (entity == "amp")
            c = '&';
        else if (entity == "quot")
            c = '"';
        else if (entity == "apos")
            c = '\'';
        else
            return fail(QStringLiteral("The entity &%1; is not declared.").arg(QString::fromUtf8(entity)));
    }
    ++m_p; // ';'
    if (keep)
        appendUtf8(m_doc.m_text, c);
    return true;
}

// Moves the cursor past the name, or leaves it untouched on failure. Colons pass like letters;
// callers that care about them check for themselves.
bool XmlParser::scanName()
{
    const char* p = m_p;
    if (p >= m_end)
        return false;
    int length = 1;
    const uchar first = NameBytes[static_cast<uchar>(*p)];
    if (first & NameStartBit)
        ++p;
    else if ((first & NonAsciiBit) && isNameStart(decodeAt(p, m_end, length)))
        p += length;
    else
        return false;
    for (;;) {
        while (p < m_end && (NameBytes[static_cast<uchar>(*p)] & NameCharBit))
            ++p;
        // An ASCII byte here has already failed the table lookup and ends the name; only the
        // others are worth decoding.
        if (p >= m_end || !(NameBytes[static_cast<uchar>(*p)] & NonAsciiBit) ||
            !isNameChar(decodeAt(p, m_end, length)))
            break;
        p += length;
    }
    m_p = p;
    return true;
}

bool XmlParser::scanQualifiedName()
{
    const char* start = m_p;
    if (!scanName())
        return false;
    // As XML namespaces (and every common reader) want it: one colon at most, with a name on either side.
    const char* colon = start;
    while (colon < m_p && *colon != ':')
        ++colon;
    if (colon == m_p)
        return true;
    int length = 0;
    // Refuses ":a", "a:", "a:b:c" and "a:1". The last needs its own test, because scanName accepts
    // a digit inside a name but the part after the colon must start like one.
    if (colon == start || colon + 1 == m_p || std::memchr(colon + 1, ':', size_t(m_p - colon - 1)) ||
        !isNameStart(decodeAt(colon + 1, m_p, length))) {
        m_p = start;
        return false;
    }
    return true;
}

// Tells whether there was a blank at all, which callers use where at least one is required.
bool XmlParser::skipSpaces()
{
    const char* start = m_p;
    while (m_p < m_end && isSpace(*m_p))
        ++m_p;
    return m_p > start;
}

XmlDocument::Name XmlParser::nameId(const char* name, qsizetype length)
{
    // Mixes length, first and last byte into one of 256 slots: "host" gives 4 * 31 + 104 * 7 + 116
    // = 968, slot 200.
    CachedName& slot =
        m_nameCache[(size_t(length) * 31 + uchar(name[0]) * 7 + uchar(name[length - 1])) & 0xFF];
    // The full comparison makes collisions harmless: a different name in the slot is simply
    // replaced. An unused slot has length 0, which no scanned name has.
    if (slot.length == length && sameBytes(slot.name, name, length))
        return slot.id;
    slot = {name, length, m_doc.internName(QByteArrayView(name, length))};
    return slot.id;
}

bool XmlParser::checkCharacters(const char* begin, const char* end)
{
    const qsizetype bad = firstInvalidCharacter(QByteArrayView(begin, end - begin));
    if (bad < 0)
        return true;
    // Puts the cursor on the bad byte, so that the error names its place and not the end of the
    // comment or section.
    m_p = begin + bad;
    return fail(InvalidCharacter);
}

// Always returns false, so that callers can return its result directly. The position is counted
// only now, from m_begin, which costs nothing while parsing succeeds.
bool XmlParser::fail(const QString& what)
{
    qsizetype line = 1;
    const char* lineStart = m_begin;
    const char* at = std::min(m_p, m_end);
    for (const char* c = m_begin; c < at; ++c) {
        if (*c == '\n') {
            ++line;
            lineStart = c + 1;
        }
    }
    // Both numbers start at 1, and the column counts UTF-8 bytes, so an "é" earlier in the line
    // counts as two.
    m_error = QStringLiteral("Line %1, column %2: %3").arg(line).arg(at - lineStart + 1).arg(what);
    return false;
}

// Records the name and returns false when the current tag already has it. parseStartTag must clear
// both containers for each tag.
bool XmlParser::firstUseOfAttribute(std::string_view name)
{
    // A few attributes are compared directly; many go into a hash set, so that an
    // element with thousands of them stays linear.
    constexpr size_t direct = 16;
    if (m_attributeNames.size() < direct) {
        for (const std::string_view seen : m_attributeNames) {
            if (seen == name)
                return false;
        }
        m_attributeNames.push_back(name);
        // On the 16th name all those seen so far go into the set, so from the 17th on a single
        // insert both finds a repeat and records the name. The vector then stays at 16.
        if (m_attributeNames.size() == direct)
            m_attributeSet.insert(m_attributeNames.cbegin(), m_attributeNames.cend());
        return true;
    }
    return m_attributeSet.insert(name).second;
}

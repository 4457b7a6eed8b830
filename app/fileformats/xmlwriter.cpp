#include "fileformats/xmlwriter.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype BlockSize = 1 << 20;
constexpr qsizetype MaxIndent = 16;
constexpr QByteArrayView Declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

char* put(char* out, QByteArrayView text)
{
    std::memcpy(out, text.data(), size_t(text.size()));
    return out + text.size();
}

char* putEscaped(char* out, QByteArrayView text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        // The other bytes of multi-byte UTF-8 sequences are copied unchanged here; 0xEF is held
        // back because only the two bytes after it tell whether it begins U+FFFE or U+FFFF.
        if (c >= 0x20 && c != '&' && c != '<' && c != '>' && c != 0xEF) {
            *out++ = *p++;
            continue;
        }
        switch (c) {
        case '&':
            out = put(out, "&amp;");
            break;
        case '<':
            out = put(out, "&lt;");
            break;
        case '>':
            out = put(out, "&gt;");
            break;
        case '\r':
            out = put(out, "&#13;");
            break;
        case '\t':
        case '\n':
            *out++ = char(c);
            break;
        case 0xEF:
            // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
            if (end - p >= 3 && static_cast<unsigned char>(p[1]) == 0xBF &&
                static_cast<unsigned char>(p[2]) >= 0xBE) {
                *out++ = ' ';
                p += 3;
                continue;
            }
            *out++ = char(c);
            break;
        default:
            *out++ = ' ';
            break;
        }
        ++p;
    }
    return out;
}

} // namespace

XmlWriter::XmlWriter(QIODevice* device) : m_device(device)
{
    // commit() flushes at BlockSize, so less than that is pending between calls and a reservation
    // of up to 4096 bytes fits without growth.
    m_buffer.resize(BlockSize + 4096);
}

XmlWriter::XmlWriter(QByteArray* target, qsizetype depth)
    : m_target(target), m_depth(depth), m_baseDepth(depth)
{
    m_buffer.resize(4096);
}

XmlWriter::~XmlWriter()
{
    // The result is lost here; a caller that must know about a device failure calls flush() itself
    // first.
    flush();
}

// The pointer holds only until the next reserve(), since growing can move the buffer. A device
// buffer is emptied before it grows: a text of 300000 bytes asks for over 1500000, more than the
// initial 1052672, so the buffer is flushed and then doubled to 2105344.
char* XmlWriter::reserve(qsizetype count)
{
    if (m_used + count > m_buffer.size()) {
        if (m_device)
            flush();
        if (m_used + count > m_buffer.size())
            m_buffer.resize(std::max(m_buffer.size() * 2, m_used + count));
    }
    return m_buffer.data() + m_used;
}

void XmlWriter::commit(char* end)
{
    m_used = end - m_buffer.data();
    if (m_device && m_used >= BlockSize)
        flush();
}

bool XmlWriter::flush()
{
    if (m_used > 0) {
        if (m_device) {
            // A failure is kept for good: later blocks are dropped without a write, and m_used is
            // still reset so that the buffer does not pile up.
            if (!m_failed && m_device->write(m_buffer.constData(), m_used) != m_used)
                m_failed = true;
        } else {
            m_target->append(m_buffer.constData(), m_used);
        }
        m_used = 0;
    }
    return !m_failed;
}

char* XmlWriter::indent(char* out, qsizetype depth)
{
    // Deeper levels are not indented further: the size stays linear in the nesting.
    depth = std::min(depth, MaxIndent);
    std::memset(out, '\t', size_t(depth));
    return out + depth;
}

void XmlWriter::writeDeclaration()
{
    char* out = reserve(Declaration.size() + 1);
    out = put(out, Declaration);
    *out++ = '\n';
    commit(out);
}

void XmlWriter::closePendingStart()
{
    if (!m_startPending)
        return;
    char* out = reserve(2);
    *out++ = '>';
    *out++ = '\n';
    commit(out);
    m_startPending = false;
}

void XmlWriter::startElement(QByteArrayView name)
{
    closePendingStart();
    char* out = reserve(MaxIndent + name.size() + 1);
    out = indent(out, m_depth);
    *out++ = '<';
    out = put(out, name);
    commit(out);
    m_openNames.append(name.data(), name.size());
    m_openNames.append('\0');
    m_startPending = true;
    ++m_depth;
}

void XmlWriter::writeRaw(QByteArrayView bytes)
{
    closePendingStart();
    char* out = reserve(bytes.size());
    out = put(out, bytes);
    commit(out);
}

void XmlWriter::endElement()
{
    if (m_depth == m_baseDepth)
        return;
    --m_depth;
    m_openNames.chop(1);
    const qsizetype start = m_openNames.lastIndexOf('\0') + 1;
    const QByteArrayView name = QByteArrayView(m_openNames).sliced(start);
    if (m_startPending) {
        char* out = reserve(3);
        out = put(out, "/>\n");
        commit(out);
        m_startPending = false;
    } else {
        char* out = reserve(MaxIndent + name.size() + 4);
        out = indent(out, m_depth);
        out = put(out, "</");
        out = put(out, name);
        out = put(out, ">\n");
        commit(out);
    }
    m_openNames.truncate(start);
}

void XmlWriter::textElement(QByteArrayView name, QByteArrayView utf8Text)
{
    closePendingStart();
    // Escaping grows a byte to at most five.
    char* out = reserve(MaxIndent + 2 * name.size() + 6 + 5 * utf8Text.size());
    out = indent(out, m_depth);
    *out++ = '<';
    out = put(out, name);
    if (utf8Text.isEmpty()) {
        out = put(out, "/>\n");
    } else {
        *out++ = '>';
        out = putEscaped(out, utf8Text);
        out = put(out, "</");
        out = put(out, name);
        out = put(out, ">\n");
    }
    commit(out);
}

void XmlWriter::textElement(QByteArrayView name, QStringView text)
{
    // Short texts are the rule; they are converted on the stack.
    char local[256];
    // Three bytes per unit is the UTF-8 worst case, so up to 85 units take this path; the first
    // one beyond ASCII abandons the copy and converts the whole text.
    if (text.size() * 3 <= qsizetype(sizeof local)) {
        char* end = local;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= 0x80)
                return textElement(name, QByteArrayView(text.toUtf8()));
            *end++ = char(u);
        }
        return textElement(name, QByteArrayView(local, end - local));
    }
    textElement(name, QByteArrayView(text.toUtf8()));
}

char* writeDecimal(qint64 number, char* end)
{
    char* p = end;
    // Negated as unsigned, since the smallest qint64 has no positive counterpart.
    quint64 magnitude = number < 0 ? 0 - quint64(number) : quint64(number);
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (number < 0)
        *--p = '-';
    return p;
}

void XmlWriter::numberElement(QByteArrayView name, qint64 number)
{
    char digits[24];
    char* end = digits + sizeof digits;
    const char* p = writeDecimal(number, end);
    textElement(name, QByteArrayView(p, end - p));
}

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

class QIODevice;

// Writes an XML document as UTF-8, one element per line, indented by tabs,
// into a device (in blocks, so large documents need little memory) or into a
// byte array. Texts are escaped so that any reader gets them back: '&', '<',
// '>' and a carriage return (readers turn line ends into line feeds).
// Characters XML cannot hold at all, the control characters other than tab
// and line feed and U+FFFE/U+FFFF, are written as a blank so the file stays readable.
// Writes `number` in decimal so that it ends just before `end` (at most 20
// characters); returns where it starts. Faster than going through QString.
char* writeDecimal(qint64 number, char* end);

class XmlWriter
{
public:
    explicit XmlWriter(QIODevice* device);
    // `depth`: the elements written are the children of that many open ones (their indentation).
    explicit XmlWriter(QByteArray* target, qsizetype depth = 0);
    ~XmlWriter();

    void writeDeclaration();
    void startElement(QByteArrayView name);
    void endElement();
    // A whole element without children; an empty text gives "<name/>".
    void textElement(QByteArrayView name, QByteArrayView utf8Text);
    void textElement(QByteArrayView name, QStringView text);
    void numberElement(QByteArrayView name, qint64 number);
    // Bytes that are XML already (kept from the file read), as they are.
    void writeRaw(QByteArrayView bytes);
    // Writes what is buffered; false when the device failed at any point.
    bool flush();

private:
    char* reserve(qsizetype count);
    void commit(char* end);
    void closePendingStart();
    char* indent(char* out, qsizetype depth);

    QIODevice* m_device = nullptr;
    QByteArray* m_target = nullptr;
    QByteArray m_buffer;
    qsizetype m_used = 0;
    qsizetype m_depth = 0;
    qsizetype m_baseDepth = 0;
    bool m_startPending = false;
    QByteArray m_openNames; // names of the open elements, each followed by a NUL
    bool m_failed = false;
};

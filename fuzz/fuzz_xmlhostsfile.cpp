// The XML reader on any bytes: it must never crash, must keep the tables
// sound, and whatever it accepts must write back into a document that both
// it and Qt's own XML reader accept, and that reads back to the same text.
#include "core/zuvoerror.h"
#include "fuzzsupport.h"
#include "persist/xmldocument.h"
#include "persist/xmlhostsfile.h"

#include <QXmlStreamReader>

#include <cstdint>

namespace {
// Qt names elements by older Unicode rules than XML 1.0 (fifth edition) does,
// so it only judges documents whose markup is ASCII. Written texts never hold
// a raw '<' or '>', so these bytes delimit the markup.
bool markupIsAscii(const QByteArray& written)
{
    bool inMarkup = false;
    for (const char c : written) {
        if (c == '<' || c == '>')
            inMarkup = c == '<';
        else if (inMarkup && static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

void checkRoundTrip(QByteArrayView bytes)
{
    XmlDocument document;
    if (!document.OpenFromBytes(bytes))
        return;
    const QByteArray written = document.toByteArray();
    XmlDocument again;
    if (!again.OpenFromBytes(written))
        fuzzFailure("a written document does not read back");
    if (again.toByteArray() != written)
        fuzzFailure("a written document reads back differently");
    if (!markupIsAscii(written))
        return;
    QXmlStreamReader qt(written);
    qt.setNamespaceProcessing(false); // plain XML 1.0 names, as the reader takes them
    while (!qt.atEnd())
        qt.readNext();
    if (qt.hasError())
        fuzzFailure("a written document is not well-formed for Qt");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TestServices& t = fuzzServices();
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    HostInventory inventory;
    HostRegistry registry(inventory, t.services);
    bool read = false;
    try {
        read = XmlHostsFile::read(bytes, registry, false);
    } catch (const ZuvoError&) {
    }
    checkTables(inventory);
    // An import into what was read must keep every group already there.
    const qsizetype groupsBefore = inventory.GroupTable.size();
    try {
        XmlHostsFile::read(bytes, registry, true);
    } catch (const ZuvoError&) {
    }
    checkTables(inventory);
    if (inventory.GroupTable.size() < groupsBefore)
        fuzzFailure("an import lost groups");
    if (read)
        checkRoundTrip(bytes);
    return 0;
}

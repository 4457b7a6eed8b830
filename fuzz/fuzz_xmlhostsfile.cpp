// The XML hosts-file reader on any bytes: it must never crash, must keep the
// tables sound, and whatever it accepts must write back into a file that both
// it and Qt's own XML reader accept, and that reads back to the same tables.
#include "core/zuvoerror.h"
#include "fileformats/xmlhostsfile.h"
#include "fuzzsupport.h"

#include <QBuffer>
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

QByteArray written(const HostInventory& inventory)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!XmlHostsFile::write(buffer, inventory.hostTable, inventory.groupTable, inventory.activeGroups))
        fuzzFailure("writing into memory failed");
    return bytes;
}

// What was read writes back into a file that reads back to the same tables,
// and that Qt's own reader accepts too.
void checkRoundTrip(const HostInventory& inventory)
{
    const QByteArray first = written(inventory);
    HostInventory again;
    HostRegistry registry(again, fuzzServices().services);
    try {
        if (!XmlHostsFile::read(first, registry, false))
            fuzzFailure("a written file does not read back");
    } catch (const ZuvoError&) {
        fuzzFailure("a written file has a bad value");
    }
    if (written(again) != first)
        fuzzFailure("a written file reads back differently");
    if (!markupIsAscii(first))
        return;
    QXmlStreamReader qt(first);
    qt.setNamespaceProcessing(false); // plain XML 1.0 names, as the reader takes them
    while (!qt.atEnd())
        qt.readNext();
    if (qt.hasError())
        fuzzFailure("a written file is not well-formed for Qt");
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
    const qsizetype groupsBefore = inventory.groupTable.size();
    try {
        XmlHostsFile::read(bytes, registry, true);
    } catch (const ZuvoError&) {
    }
    checkTables(inventory);
    if (inventory.groupTable.size() < groupsBefore)
        fuzzFailure("an import lost groups");
    if (read)
        checkRoundTrip(inventory);
    return 0;
}

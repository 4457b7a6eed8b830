// The MP reader and the host text line on any bytes: no crash, sound tables,
// and every host read from a line writes a line that reads back to the same host.
#include "core/zuvoerror.h"
#include "fileformats/hosttextline.h"
#include "fileformats/mphostsfile.h"
#include "fuzzsupport.h"
#include "lang/textencoding.h"

#include <cstdint>

namespace {
// What writing does to a text field.
QString blanked(QString text)
{
    // Replaces one for one, so the length stays: "a\tb" becomes "a b".
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\r' || c == u'\n' || c.isNull())
            c = u' ';
    }
    return text;
}

// Not symmetric: a is the host as first parsed, b the one read back from the written line. Only a
// is blanked, so a tab, line break or null still left in b makes them differ.
bool sameStoredFields(const HostRecord& a, const HostRecord& b)
{
    return blanked(a.ipAddress) == b.ipAddress && blanked(a.hostName) == b.hostName &&
           blanked(a.macAddress) == b.macAddress && blanked(a.subnetAddress) == b.subnetAddress &&
           blanked(a.subnetMask) == b.subnetMask && blanked(a.comment) == b.comment &&
           blanked(a.groups) == b.groups && blanked(a.iconFile) == b.iconFile &&
           a.isDynamicHost == b.isDynamicHost && a.wakeOnAlarm == b.wakeOnAlarm &&
           a.notifyOnStateChanges == b.notifyOnStateChanges && a.connectionType == b.connectionType &&
           a.gridPositionX == b.gridPositionX && a.gridPositionY == b.gridPositionY && a.timer == b.timer;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TestServices& t = fuzzServices();
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    HostInventory inventory;
    HostRegistry registry(inventory, t.services);
    int step = 0;
    try {
        MpHostsFile::read(t.services, registry, bytes, step);
    } catch (const ZuvoError&) {
        // A refusal is accepted only for empty input or bytes that decode to no text.
        if (!bytes.isEmpty() && !decodeUtf8OrWindows1252(bytes).isEmpty())
            fuzzFailure("a file with text was refused");
    }
    // Reached after a refusal too, so whatever was added before the exception must also leave
    // sound tables.
    checkTables(inventory);

    const QString text = decodeUtf8OrWindows1252(bytes);
    // Splits at line feeds only, so a carriage return can reach the parser at the end of a line.
    for (QStringView line : QStringView(text).split(u'\n')) {
        const HostRecord host = parseHostTextLine(line);
        const QString written = hostTextLine(host);
        // Fails in both directions: a MAC address without a line, and a line without a MAC
        // address.
        if (host.macAddress.isEmpty() != written.isEmpty())
            fuzzFailure("a host with a MAC address wrote no line");
        if (written.isEmpty())
            continue;
        QString problem;
        const HostRecord again = parseHostTextLine(written, &problem);
        if (!problem.isEmpty())
            fuzzFailure("a written line does not read back cleanly");
        if (!sameStoredFields(host, again))
            fuzzFailure("a written line reads back as another host");
    }
    return 0;
}

// Pasting any text: no crash and sound tables; hosts pasted from a text made
// by copying them come back as many as they were.
#include "fileformats/hostclipboard.h"
#include "fuzzsupport.h"

#include <cstdint>

namespace {
// One such character in any host exempts the whole input from the count comparison, but not from
// the table checks.
bool hasLineBreakingField(const HostRecord& h)
{
    for (const QString* field : {&h.ipAddress, &h.hostName, &h.macAddress, &h.subnetAddress, &h.subnetMask,
                                 &h.comment, &h.groups, &h.iconFile}) {
        for (const QChar c : *field) {
            if (c == u'\t' || c == u'\r' || c == u'\n' || c.isNull())
                return true;
        }
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TestServices& t = fuzzServices();
    HostInventory inventory;
    HostRegistry registry(inventory, t.services);
    // fromUtf8 turns invalid bytes into replacement characters, so any input yields a text to
    // paste.
    t.prompts.clipboard = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    pasteValidHostsFromClipboard(t.services, registry);
    checkTables(inventory);

    QList<qint32> all;
    bool clean = true;
    for (qint32 i = 0; i < inventory.hostCount; ++i) {
        all.append(i);
        clean = clean && !hasLineBreakingField(inventory.hostTable.at(i));
    }
    // Copying puts new text on the clipboard that held the input, so the second paste reads what
    // was written.
    copySelectedHostsToClipboard(t.services, inventory.hostTable, all);
    HostInventory copy;
    HostRegistry copyRegistry(copy, t.services);
    pasteValidHostsFromClipboard(t.services, copyRegistry);
    checkTables(copy);
    // Only the number of hosts is compared, so a changed field passes here.
    if (clean && copy.hostCount != inventory.hostCount)
        fuzzFailure("copied hosts do not paste back");
    return 0;
}

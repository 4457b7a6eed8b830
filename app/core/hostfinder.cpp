/*
 * Searches the host list by item text or by IP address and shows the outcome as a selection. The
 * two find functions only compute a Result; run() clears the old selection, takes the items in
 * display order, selects the hits and reports a failure. Text search looks at the items alone,
 * while address search walks the host table and uses the items to tell which hosts are visible.
 */
#include "core/hostfinder.h"

#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "lang/language.h"

#include <QSet>

HostFinder::Result HostFinder::findByName(const QList<HostListItem>& items, const QString& text)
{
    Result result;
    // An empty text would match any item; it finds nothing.
    if (text.isEmpty())
        return result;
    for (const HostListItem& item : items) {
        if (item.text.startsWith(text, Qt::CaseInsensitive)) {
            result.hostIndexes.append(item.hostIndex);
            result.found = true;
            break;
        }
    }
    return result;
}

HostFinder::Result HostFinder::findByAddress(const HostInventory& inventory, const QList<HostListItem>& items,
                                             const QString& address)
{
    Result result;
    QSet<qint32> listed;
    for (const HostListItem& item : items)
        listed.insert(item.hostIndex);
    bool hidden = false;
    // hostCount is 0 for the empty table, so its blank slot is not searched; the second bound
    // keeps at() inside the table.
    for (qint32 i = 0; i < inventory.hostCount && i <= inventory.hostTable.upperBound(); ++i) {
        if (inventory.hostTable.at(i).ipAddress != address)
            continue;
        if (listed.contains(i))
            result.hostIndexes.append(i);
        else
            hidden = true; // filtered out by the groups: the user cannot see it selected
    }
    // An address no host has is as much a failed search as a hidden one.
    result.found = !result.hostIndexes.isEmpty() && !hidden;
    return result;
}

bool HostFinder::run(Services& services, const HostInventory& inventory, HostListTarget& list, By by,
                     const QString& text)
{
    services.log.debug(QStringLiteral("frmFind::cmdOk_Click() ") + text);
    list.clearHostSelection();
    const QList<HostListItem> items = list.itemsInDisplayOrder();
    const Result result = by == By::Name ? findByName(items, text) : findByAddress(inventory, items, text);
    // An address search can fail and still bring indexes: if hosts 1 and 4 match and 4 is filtered
    // out, host 1 is selected and the message appears as well.
    for (const qint32 index : result.hostIndexes)
        list.selectHostItem(index);
    if (!result.found)
        services.prompts.showMessage(UserPrompts::Icon::Information, QStringLiteral("Quorvel"),
                                     services.lang.text(TextId::NotFound, QStringLiteral("Not found")));
    return result.found;
}

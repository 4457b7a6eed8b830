#pragma once

#include <QList>
#include <QString>

struct HostInventory;
struct Services;

// One item of the host list as the find dialog sees it.
struct HostListItem
{
    qint32 hostIndex; // from the item's key "HOST" + index
    QString text;
};

// What the find dialog needs of the host list.
class HostListTarget
{
public:
    virtual ~HostListTarget() = default;
    virtual QList<HostListItem> itemsInDisplayOrder() const = 0;
    virtual void clearHostSelection() = 0;
    // Selects the item of this host and scrolls it into view.
    virtual void selectHostItem(qint32 hostIndex) = 0;
};

// The find dialog's search (frmFind OK): by the start of an item's text in
// any letter case, or by an exact IP address, which selects every match.
class HostFinder
{
public:
    enum class By
    {
        Name,
        Address,
    };

    // Hosts to select, in list order; `found` is false when the search failed.
    struct Result
    {
        QList<qint32> hostIndexes;
        bool found = false;
    };

    static Result findByName(const QList<HostListItem>& items, const QString& text);
    static Result findByAddress(const HostInventory& inventory, const QList<HostListItem>& items,
                                const QString& address);

    // Clears the selection, selects what was found and says "Not found" when the search failed.
    static bool run(Services& services, const HostInventory& inventory, HostListTarget& list, By by,
                    const QString& text);
};

#pragma once

#include <QList>
#include <QStringList>

// What the registry needs of the main window's host and group lists. The
// window implements it; until it exists (headless runs, tests) a null seam
// or a recorder stands in.
class ListSeam
{
public:
    virtual ~ListSeam() = default;

    virtual void refreshHostList() = 0;
    // Rebuilds the group list from the group table, optionally keeping its selection.
    virtual void refreshGroupList(bool keepSelection) = 0;
    virtual void clearHostSelection() = 0;
    // Texts of the group list's entries, in list order.
    virtual QStringList groupEntries() const = 0;
    // Clears the group list's selection, then selects these rows.
    virtual void selectGroupEntries(const QList<int>& rows) = 0;
};

#pragma once

#include "core/hosttableobserver.h"
#include "ui/hostlist/hostrows.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>

#include <functional>
#include <optional>

class HostImageList;
struct AppSettings;
struct HostInventory;
struct Services;

// The items of the host list, one row per HostRow, seven columns (name, IP,
// MAC, state, connection, comment, last seen). Texts come from the host table; the icon
// and the state text are the ones the display pass last set, as in the list
// control the window shows. Follows the table as its observer: a removed
// host's row goes, a reset empties the list, a changed host is redrawn.
class HostListModel : public QAbstractTableModel, public HostTableObserver
{
    Q_OBJECT
public:
    enum Column
    {
        NameColumn,
        IpColumn,
        MacColumn,
        StateColumn,
        ConnectionColumn,
        CommentColumn,
        LastSeenColumn,
        ColumnCount
    };
    enum Role
    {
        HostIndexRole = Qt::UserRole + 1, // the HostTable index of the item's host
        ItemKeyRole,                      // "HOST" + that index
        SortTextRole,                     // the text the column sorts by
    };

    HostListModel(Services& services, HostInventory& inventory, const AppSettings& settings,
                  const HostImageList& images, QObject* parent = nullptr);
    ~HostListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Dragged hosts carry their HostTable indexes (one a line) under this type; a group takes them.
    static inline const QString HostsMimeType = QStringLiteral("application/x-quorvel-hosts");
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    static QList<qint32> hostsOf(const QMimeData* data);

    // Replaces every item (the rebuild); sorted when sorting is on.
    void setRows(QList<HostRow> rows);
    const QList<HostRow>& rows() const { return m_rows; }
    qint32 hostAt(int row) const { return m_rows.at(row).host; }
    // The row whose item stands for the host (as owner or merged), -1 when none.
    int rowOfHost(qint32 host) const;

    // Sorting by one column as text; while on, a rebuild keeps the order.
    void setSortingEnabled(bool on) { m_sortingOn = on; }
    bool sortingEnabled() const { return m_sortingOn; }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The column and order the next setRows() sorts by (a sort restored from the settings).
    void setSortKey(int column, Qt::SortOrder order);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    void setHeaderCaptions(const QStringList& captions);
    // When a host was last seen online, from the history; unset or none: the run keeps no history,
    // and the column and the tooltip say nothing.
    struct Seen
    {
        bool now = false;           // online now
        std::optional<qint64> last; // else when last online (ms since the epoch); none: never
    };
    using LastSeen = std::function<std::optional<Seen>(const QString& host)>;
    void setLastSeen(LastSeen lastSeen) { m_lastSeen = std::move(lastSeen); }
    void setShowTooltips(bool on) { m_showTooltips = on; }

    // The display pass's requests: recompute the icon of the host's item (the
    // item of its owner when merged) and set the state text of the host's own item.
    void refreshHostIcon(qint32 host);
    void setStateText(qint32 host, const QString& text);
    // Tells the views about every item changed since the last flush, in a few ranges.
    void flushChanges();

    void hostsInserted(qsizetype first, qsizetype last) override;
    void hostsRemoved(qsizetype first, qsizetype last) override;
    void hostChanged(qsizetype index) override;
    void tableReset() override;

private:
    QString columnText(int row, int column) const;
    QString tooltip(int row) const;
    QString lastSeenText(const QString& host, bool sortable) const;
    void rebuildHostMap();
    void markChanged(int row);
    void sortRows();

    Services& m_services;
    HostInventory& m_inventory;
    const AppSettings& m_settings;
    const HostImageList& m_images;
    QList<HostRow> m_rows;
    QList<QString> m_iconKeys;   // per row
    QList<QString> m_stateTexts; // per row
    QList<qint32> m_rowOfHost;   // per host index
    QStringList m_captions;
    LastSeen m_lastSeen;
    QSet<int> m_changedRows;
    bool m_flushQueued = false;
    bool m_sortingOn = true;
    bool m_showTooltips = true;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

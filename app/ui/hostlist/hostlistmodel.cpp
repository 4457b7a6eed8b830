#include "ui/hostlist/hostlistmodel.h"

#include <QMimeData>

#include "core/hostinventory.h"
#include "core/services.h"
#include "core/statetexts.h"
#include "lang/language.h"
#include "settings/appsettings.h"
#include "status/statustexts.h"
#include "ui/icons/hostimagelist.h"

#include <QDateTime>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace {
IconDisplay iconDisplayOf(const AppSettings& settings)
{
    return {settings.showOnlineState, settings.showActiveTimer, settings.showConnectionType};
}

// Host texts are shown as they are: escaped, so "<b>" in a name is never markup.
QString escapedLines(const QString& text)
{
    // Escaping comes first, or the line-break tags added below would be escaped as well. Trailing
    // newlines are dropped so that no empty lines end the text.
    QString html = text.toHtmlEscaped();
    while (html.endsWith(QLatin1Char('\n')))
        html.chop(1);
    return html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
}
} // namespace

HostListModel::HostListModel(Services& services, HostInventory& inventory, const AppSettings& settings,
                             const HostImageList& images, QObject* parent)
    : QAbstractTableModel(parent), m_services(services), m_inventory(inventory), m_settings(settings),
      m_images(images), m_captions{QStringLiteral("Name"),        QStringLiteral("Ip Address"),
                                   QStringLiteral("Mac Address"), QStringLiteral("State"),
                                   QStringLiteral("Connection"),  QStringLiteral("Comment")}
{
    m_inventory.hostTable.setObserver(this);
    rebuildHostMap();
}

HostListModel::~HostListModel()
{
    // Another observer may have taken the place since; that one stays registered.
    if (m_inventory.hostTable.observer() == this)
        m_inventory.hostTable.setObserver(nullptr);
}

int HostListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int HostListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString HostListModel::columnText(int row, int column) const
{
    const HostRecord& host = m_inventory.hostTable.at(m_rows.at(row).host);
    switch (column) {
    case NameColumn:
        return host.hostName;
    case IpColumn:
        return host.ipAddress;
    case MacColumn:
        return host.macAddress;
    case StateColumn:
        return m_stateTexts.at(row);
    case ConnectionColumn:
        return connectionTypeText(m_services, host.connectionType);
    case CommentColumn:
        return host.comment;
    case LastSeenColumn:
        return lastSeenText(host.hostName, false);
    default:
        return {};
    }
}

QString HostListModel::lastSeenText(const QString& host, bool sortable) const
{
    const std::optional<Seen> seen = m_lastSeen ? m_lastSeen(host) : std::nullopt;
    if (!seen)
        return {};
    // Sorted as text: now after every time, never before.
    if (seen->now)
        return sortable ? QStringLiteral("9")
                        : m_services.lang.text(TextId::HistoryLastSeenNow, QStringLiteral("now"));
    if (!seen->last)
        return sortable ? QStringLiteral("0")
                        : m_services.lang.text(TextId::HistoryNeverSeen, QStringLiteral("never"));
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(*seen->last);
    return sortable ? QStringLiteral("1") + time.toUTC().toString(Qt::ISODate)
                    : QLocale().toString(time, QLocale::ShortFormat);
}

QString HostListModel::tooltip(int row) const
{
    const qint32 owner = m_rows.at(row).host;
    const HostTable& hosts = m_inventory.hostTable;
    const HostRecord& host = hosts.at(owner);
    QString title = host.hostName + QLatin1Char(' ');
    if (host.sharesListItem)
        title += QLatin1Char('(') +
                 m_services.lang.text(TextId::MultipleConnections, QStringLiteral("Multiple connections")) +
                 QLatin1Char(')');
    // Built now rather than taken from TooltipText, so an item follows every host it stands for.
    QString text = buildTooltip(m_services, hosts, owner, m_inventory.wakeOnDemandWatched);
    if (const QString seen = lastSeenText(host.hostName, false); !seen.isEmpty())
        text += QLatin1Char('\n') +
                m_services.lang.text(TextId::HistoryLastSeenLine, QStringLiteral("Last seen: ")) + seen;
    // Lines are kept whole: a tooltip that wraps an address in two is hard to read.
    return QStringLiteral("<p style=\"white-space:pre\"><b>") + escapedLines(title) +
           QStringLiteral("</b><br>") + escapedLines(text) + QStringLiteral("</p>");
}

QVariant HostListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    // Guards columnText and tooltip, which read the table by this index unchecked: a row whose
    // host lies past the table's end shows nothing.
    if (m_rows.at(row).host > m_inventory.hostTable.upperBound())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case SortTextRole:
        return columnText(row, index.column());
    case Qt::DecorationRole:
        if (index.column() == NameColumn && !m_iconKeys.at(row).isEmpty())
            return m_images.icon(m_iconKeys.at(row));
        return {};
    case Qt::ToolTipRole:
        return m_showTooltips ? QVariant(tooltip(row)) : QVariant();
    case HostIndexRole:
        return m_rows.at(row).host;
    case ItemKeyRole:
        return QString(QStringLiteral("HOST") + QString::number(m_rows.at(row).host));
    default:
        return {};
    }
}

QVariant HostListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole) {
        // The window's captions come from the language file's list of six.
        if (section == LastSeenColumn && m_captions.value(section).isEmpty())
            return m_services.lang.text(TextId::HistoryLastSeenColumn, QStringLiteral("Last seen"));
        return m_captions.value(section);
    }
    return {};
}

Qt::ItemFlags HostListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every item can be dragged onto a group; in the icon views with free placement also to a new place.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
}

QStringList HostListModel::mimeTypes() const
{
    return {HostsMimeType};
}

QMimeData* HostListModel::mimeData(const QModelIndexList& indexes) const
{
    QList<qint32> hosts;
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && index.row() < rowCount() && !hosts.contains(hostAt(index.row())))
            hosts.append(hostAt(index.row()));
    }
    QByteArray lines;
    for (const qint32 host : std::as_const(hosts))
        lines += QByteArray::number(host) + '\n';
    auto* data = new QMimeData;
    data->setData(HostsMimeType, lines);
    return data;
}

QList<qint32> HostListModel::hostsOf(const QMimeData* data)
{
    QList<qint32> hosts;
    if (!data)
        return hosts;
    for (const QByteArray& line : data->data(HostsMimeType).split('\n')) {
        bool ok = false;
        const qint32 host = line.toInt(&ok);
        if (ok && host >= 0)
            hosts.append(host);
    }
    return hosts;
}

void HostListModel::setHeaderCaptions(const QStringList& captions)
{
    m_captions = captions;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void HostListModel::setRows(QList<HostRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_changedRows.clear();
    const IconDisplay display = iconDisplayOf(m_settings);
    const HostTable& hosts = m_inventory.hostTable;
    m_iconKeys.resize(m_rows.size());
    m_stateTexts.resize(m_rows.size());
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        const qint32 host = m_rows.at(row).host;
        m_iconKeys[row] = m_images.hostIcon(hosts, host, display, false);
        m_stateTexts[row] = hostStateText(m_services, hosts.at(host), m_inventory.wakeOnDemandWatched);
    }
    if (m_sortingOn)
        sortRows();
    rebuildHostMap();
    endResetModel();
}

void HostListModel::rebuildHostMap()
{
    // Merged hosts lead to their owner's row: if row 2 has host 5 with 7 and 8 merged, entries 5,
    // 7 and 8 hold 2. Hosts without an item stay at -1.
    m_rowOfHost.fill(-1, m_inventory.hostTable.size());
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        const HostRow& item = m_rows.at(row);
        if (item.host >= 0 && item.host < m_rowOfHost.size())
            m_rowOfHost[item.host] = static_cast<qint32>(row);
        for (const qint32 merged : item.merged) {
            if (merged >= 0 && merged < m_rowOfHost.size())
                m_rowOfHost[merged] = static_cast<qint32>(row);
        }
    }
}

int HostListModel::rowOfHost(qint32 host) const
{
    return host >= 0 && host < m_rowOfHost.size() ? m_rowOfHost.at(host) : -1;
}

void HostListModel::sortRows()
{
    // Every column sorts as text, so addresses compare character by character.
    QList<QString> keys(m_rows.size());
    for (qsizetype row = 0; row < m_rows.size(); ++row)
        keys[row] = m_sortColumn == LastSeenColumn
                        ? lastSeenText(m_inventory.hostTable.at(m_rows.at(row).host).hostName, true)
                        : columnText(static_cast<int>(row), m_sortColumn);
    QList<qsizetype> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    std::stable_sort(order.begin(), order.end(), [&keys, descending](qsizetype a, qsizetype b) {
        const int c = QString::compare(keys.at(a), keys.at(b), Qt::CaseInsensitive);
        return descending ? c > 0 : c < 0;
    });
    QList<HostRow> rows;
    QList<QString> icons;
    QList<QString> states;
    rows.reserve(order.size());
    icons.reserve(order.size());
    states.reserve(order.size());
    for (const qsizetype from : std::as_const(order)) {
        rows.append(std::move(m_rows[from]));
        icons.append(std::move(m_iconKeys[from]));
        states.append(std::move(m_stateTexts[from]));
    }
    m_rows = std::move(rows);
    m_iconKeys = std::move(icons);
    m_stateTexts = std::move(states);
}

void HostListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    m_sortingOn = true;
    // Has to be sent before the persistent indexes are collected: selection models answer it by
    // saving their ranges as persistent indexes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<qint32> hostsBefore;
    hostsBefore.reserve(before.size());
    // Remembered by host, since row numbers lose their meaning in sortRows. If host 4 moves from
    // row 0 to row 3, its indexes are sent to row 3 with their columns unchanged, and the
    // selection follows the host.
    for (const QModelIndex& index : before)
        hostsBefore.append(m_rows.at(index.row()).host);
    sortRows();
    rebuildHostMap();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(rowOfHost(hostsBefore.at(i)), before.at(i).column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void HostListModel::setSortKey(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
}

void HostListModel::refreshHostIcon(qint32 host)
{
    const int row = rowOfHost(host);
    if (row < 0)
        return;
    const QString key =
        m_images.hostIcon(m_inventory.hostTable, m_rows.at(row).host, iconDisplayOf(m_settings), false);
    if (key != m_iconKeys.at(row)) {
        m_iconKeys[row] = key;
        markChanged(row);
    }
    // A merged host's state shows in its item's tooltip; the views ask for it anew.
}

void HostListModel::setStateText(qint32 host, const QString& text)
{
    const int row = rowOfHost(host);
    // A merged host must not overwrite the state text of its owner's item, and an equal text
    // causes no repaint.
    if (row < 0 || m_rows.at(row).host != host || m_stateTexts.at(row) == text)
        return;
    m_stateTexts[row] = text;
    markChanged(row);
}

void HostListModel::markChanged(int row)
{
    // A row marked several times counts once, and further marks before the flush start no new
    // timer.
    m_changedRows.insert(row);
    if (m_flushQueued)
        return;
    // Changes of one display pass reach the views together.
    m_flushQueued = true;
    QTimer::singleShot(0, this, &HostListModel::flushChanges);
}

void HostListModel::flushChanges()
{
    m_flushQueued = false;
    // A direct call may leave a timer shot pending; with no rows marked since, that one returns
    // here.
    if (m_changedRows.isEmpty())
        return;
    QList<int> rows(m_changedRows.cbegin(), m_changedRows.cend());
    // Emptied before the signals go out, so a row marked by a slot they reach waits for the next
    // flush instead of being lost.
    m_changedRows.clear();
    std::sort(rows.begin(), rows.end());
    int first = rows.first();
    int last = first;
    // Row numbers past the end are cut off: with five rows, a range 3 to 6 is reported as 3 to 4.
    const auto emitRange = [this](int from, int to) {
        if (from < rowCount())
            emit dataChanged(index(from, 0), index(std::min(to, rowCount() - 1), ColumnCount - 1));
    };
    // Neighbouring rows join into one range: 2, 3, 4 and 7 give the signals 2 to 4 and 7 to 7.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (rows.at(i) == last + 1) {
            last = rows.at(i);
            continue;
        }
        emitRange(first, last);
        first = last = rows.at(i);
    }
    emitRange(first, last);
}

// Entries already there keep their rows, which fits hosts added at the end of the table; the new
// ones get -1.
void HostListModel::hostsInserted(qsizetype, qsizetype)
{
    // New hosts join the list with the rebuild that follows every addition.
    m_rowOfHost.resize(m_inventory.hostTable.size(), -1);
}

void HostListModel::hostsRemoved(qsizetype first, qsizetype last)
{
    const qint32 count = static_cast<qint32>(last - first + 1);
    const auto gone = [first, last](qint32 host) {
        return host >= first && host <= last;
    };
    // With hosts 2 and 3 removed, count is 2: host 5 becomes 3 and host 1 stays.
    const auto shifted = [last, count](qint32 host) {
        return host > last ? host - count : host;
    };
    beginResetModel();
    QList<HostRow> rows;
    QList<QString> icons;
    QList<QString> states;
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        HostRow item = m_rows.at(row);
        if (gone(item.host))
            continue; // its merged hosts come back with the next rebuild
        item.host = shifted(item.host);
        // Removed hosts are taken out while the numbers are still the old ones; after shifting,
        // host 5 would be 3 and be dropped by mistake.
        item.merged.removeIf(gone);
        for (qint32& merged : item.merged)
            merged = shifted(merged);
        rows.append(item);
        icons.append(m_iconKeys.at(row));
        states.append(m_stateTexts.at(row));
    }
    m_rows = std::move(rows);
    m_iconKeys = std::move(icons);
    m_stateTexts = std::move(states);
    m_changedRows.clear();
    rebuildHostMap();
    endResetModel();
}

void HostListModel::hostChanged(qsizetype index)
{
    // Repaints the item, also for a merged host. The stored icon key and state text are not
    // recomputed here; refreshHostIcon and setStateText do that.
    const int row = rowOfHost(static_cast<qint32>(index));
    if (row >= 0)
        markChanged(row);
}

void HostListModel::tableReset()
{
    beginResetModel();
    m_rows.clear();
    m_iconKeys.clear();
    m_stateTexts.clear();
    m_changedRows.clear();
    rebuildHostMap();
    endResetModel();
}

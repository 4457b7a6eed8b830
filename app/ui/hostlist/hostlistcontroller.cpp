#include "ui/hostlist/hostlistcontroller.h"

#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/statetexts.h"
#include "settings/appsettings.h"
#include "ui/hostlist/columnchoice.h"
#include "ui/hostlist/hosticonview.h"
#include "ui/hostlist/hostlistmodel.h"
#include "ui/hostlist/hostlistview.h"
#include "ui/hostlist/selectionstatus.h"

#include <algorithm>
#include <numeric>

namespace {
// Positions are stored in twips, as signed 16-bit values.
qint16 toTwips16(int pixels)
{
    // Saturates instead of wrapping: a product of 40000 is stored as 32767, while a plain cast
    // would turn it into a negative position.
    return static_cast<qint16>(std::clamp(qRound(pixels * TwipsPerPixel), -32768, 32767));
}

int toPixels(qint16 twips)
{
    return qRound(twips / TwipsPerPixel);
}
} // namespace

HostListController::HostListController(Services& services, HostInventory& inventory, AppSettings& settings,
                                       const HostImageList& images, HostListView& view, QObject* parent)
    : QObject(parent), m_services(services), m_inventory(inventory), m_settings(settings), m_view(view),
      m_model(new HostListModel(services, inventory, settings, images, this)),
      m_tags(HostListModel::ColumnCount)
{
    m_view.setModel(m_model);
    m_view.applyListType(m_settings.listType, !m_settings.autoArrangeIcons);
    connect(&m_view, &HostListView::selectionChanged, this, &HostListController::onSelectionChanged);
    connect(&m_view, &HostListView::columnClicked, this, &HostListController::columnClicked);
    connect(&m_view, &HostListView::openPropertiesRequested, this,
            &HostListController::openPropertiesRequested);
    connect(&m_view, &HostListView::contextMenuRequested, this, &HostListController::editMenuRequested);
    connect(&m_view, &HostListView::wakeRequested, this, [this] {
        m_services.log.debug(QStringLiteral("frmWake::ListView1_KeyPress() KeyAscii = 87"));
        emit wakeRequested(selectedHostIndexes());
    });
    connect(&m_view, &HostListView::itemsMoved, this, [this] { storePositions(m_view.selectedRows()); });
    connect(&m_view, &HostListView::hiddenColumnsChanged, this,
            [this] { m_settings.hostListHiddenColumns = hiddenColumnsText(m_view.hiddenColumns()); });
}

HostListController::~HostListController() = default;

void HostListController::refreshHostList()
{
    m_services.log.debug(QStringLiteral("modMain::RefreshHostList"));
    const bool timerWasRunning = m_hooks.pauseStatusTimer && m_hooks.pauseStatusTimer();

    const int listType = std::clamp<int>(m_settings.listType, 0, 3);
    const bool iconView = listType == HostListView::LargeIcons || listType == HostListView::SmallIcons;
    m_view.applyListType(listType, !m_settings.autoArrangeIcons);
    applyStoredColumns();
    m_model->setSortingEnabled(!iconView || m_settings.autoArrangeIcons);
    m_model->setShowTooltips(m_settings.showTooltipsInListView);
    m_view.setSortIndicator(m_model->sortColumn(), m_model->sortOrder());

    const GroupFilter filter = m_hooks.groupFilter ? m_hooks.groupFilter() : GroupFilter{true, {}};
    // The rebuild drops every item, so no host stays selected.
    m_inventory.selectedHost = -1;
    m_model->setRows(buildHostRows(m_inventory.hostTable, m_inventory.groupTable, filter,
                                   m_settings.oneIconPerHost, m_search));
    if (iconView && !m_settings.autoArrangeIcons)
        applyPositions();

    if (m_hooks.refreshStatusQuietly)
        m_hooks.refreshStatusQuietly();
    m_model->flushChanges();
    if (m_hooks.restoreStatusTimer)
        m_hooks.restoreStatusTimer(timerWasRunning);
}

void HostListController::applyStoredColumns()
{
    const int column = m_settings.hostListSortColumn;
    const Qt::SortOrder order = m_settings.hostListSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
    if (column >= 0 && column < HostListModel::ColumnCount &&
        (column != m_model->sortColumn() || order != m_model->sortOrder())) {
        m_model->setSortKey(column, order);
        m_tags.restore(column, order);
    }
    m_view.setHiddenColumns(
        hiddenColumnsFromText(m_settings.hostListHiddenColumns, HostListModel::ColumnCount));
}

void HostListController::setSearch(const HostSearch& search)
{
    m_search = search;
    refreshHostList();
}

void HostListController::applyPositions()
{
    // A layout pass gives items their flow positions, so it has to come before the stored ones are
    // applied.
    m_view.iconView()->doItemsLayout();
    const HostTable& hosts = m_inventory.hostTable;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const HostRecord& host = hosts.at(m_model->hostAt(row));
        // (0, 0) is a host that was never placed: it keeps its place in the flow
        // instead of piling up with all the others in the corner.
        if (host.gridPositionX == 0 && host.gridPositionY == 0)
            continue;
        m_view.placeRow(row, QPoint(toPixels(host.gridPositionX), toPixels(host.gridPositionY)));
    }
}

void HostListController::storePositions(const QList<int>& rows)
{
    m_services.log.debug(QStringLiteral("frmWake::ListView1_MouseUp()"));
    // Positions count only under free placement without sorting; otherwise the layout chose them,
    // and storing them would overwrite what the user arranged.
    if (m_model->sortingEnabled() || !m_view.freePlacement())
        return;
    HostTable& hosts = m_inventory.hostTable;
    for (const int row : rows) {
        const qint32 index = m_model->hostAt(row);
        if (index < 0 || index > hosts.upperBound())
            continue;
        const QPoint position = m_view.rowPosition(row);
        // The record is copied, changed and stored back as a whole, so its other fields keep their
        // values.
        HostRecord host = hosts.at(index);
        host.gridPositionX = toTwips16(position.x());
        host.gridPositionY = toTwips16(position.y());
        hosts.store(index, host);
    }
}

void HostListController::clearItems()
{
    m_model->setRows({});
}

void HostListController::clearSelection()
{
    m_view.clearSelection();
}

QList<qint32> HostListController::selectedHostIndexes() const
{
    // An item that stands for several hosts yields its owner's index; the merged hosts are not
    // added.
    QList<qint32> hosts;
    for (const int row : m_view.selectedRows())
        hosts.append(m_model->hostAt(row));
    return hosts;
}

void HostListController::showHostState(qint32 host)
{
    if (host < 0 || host > m_inventory.hostTable.upperBound())
        return;
    m_model->refreshHostIcon(host);
    m_model->setStateText(
        host, hostStateText(m_services, m_inventory.hostTable.at(host), m_inventory.wakeOnDemandWatched));
    m_model->flushChanges();
}

void HostListController::onSelectionChanged()
{
    const SelectionStatus status = selectionStatus(m_services, m_inventory.hostTable, selectedHostIndexes());
    m_inventory.selectedHost = status.selectedHost;
    emit statusLineChanged(status.line);
}

void HostListController::columnClicked(int column)
{
    m_services.log.debug(QStringLiteral("frmWake::ListView1_ColumnClick()"));
    const Qt::SortOrder order = m_tags.click(column);
    m_services.log.debug(QStringLiteral("frmWake::SortColumn() ColumnIndex = ") +
                         QString::number(column + 1));
    m_model->sort(column, order);
    m_view.setSortIndicator(column, order);
    m_settings.hostListSortColumn = static_cast<qint16>(column);
    m_settings.hostListSortDescending = order == Qt::DescendingOrder;
}

void HostListController::setListType(int listType)
{
    // Out-of-range values are stored clamped: 7 becomes 3.
    m_settings.listType = static_cast<qint16>(std::clamp(listType, 0, 3));
    refreshHostList();
    emit listTypeChanged();
}

void HostListController::toggleAutoArrange()
{
    m_settings.autoArrangeIcons = !m_settings.autoArrangeIcons;
    refreshHostList();
}

void HostListController::toggleOneIconPerHost()
{
    m_settings.oneIconPerHost = !m_settings.oneIconPerHost;
    refreshHostList();
}

void HostListController::arrangeIcons()
{
    m_services.log.debug(QStringLiteral("frmWake::mnuViewArrangeIcons_Click()"));
    if (m_model->rowCount() <= 1 || m_settings.autoArrangeIcons || !m_view.freePlacement())
        return;
    m_view.arrangeOnce();
    // Positions are read back after the layout, for all rows rather than the selected ones: with
    // three items the list is 0, 1, 2.
    QList<int> rows(m_model->rowCount());
    std::iota(rows.begin(), rows.end(), 0);
    storePositions(rows);
}

void HostListController::setColumnCaptions(const QStringList& captions)
{
    m_model->setHeaderCaptions(captions);
}

#include "ui/grouplist/grouplistwidget.h"

#include "ui/hostlist/hostlistmodel.h"
#include "ui/icons/hostimagelist.h"

#include <QMimeData>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <algorithm>

GroupListWidget::GroupListWidget(const HostImageList& images, QWidget* parent)
    : QListWidget(parent), m_images(images)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setIconSize(QSize(16, 16));
    setUniformItemSizes(true);
    setSpacing(1);
    // Hosts dropped on a group move into it; the list's own rows are not dragged.
    setDragDropMode(QAbstractItemView::DropOnly);
    // A list view that does not move its rows keeps its viewport closed to drops otherwise.
    viewport()->setAcceptDrops(true);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_quiet)
            emit groupSelectionChanged();
    });
}

void GroupListWidget::setRows(const QList<GroupRow>& rows, bool keepSelection)
{
    // Read before clear(), which removes the items and their selection with them.
    const QList<int> before = selectedRowNumbers();
    m_quiet = true;
    clear();
    for (const GroupRow& row : rows) {
        auto* item = new QListWidgetItem(m_images.groupIcon(row.timerActive), row.text, this);
        if (row.bold) {
            QFont bold = font();
            bold.setBold(true);
            item->setFont(bold);
        }
    }
    m_quiet = false;
    if (keepSelection) {
        selectRows(before);
        return;
    }
    selectRows({0});
    // NoUpdate moves only the current row for the keyboard and leaves the selection just made
    // untouched.
    setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

void GroupListWidget::selectRows(const QList<int>& rows)
{
    m_quiet = true;
    clearSelection();
    for (const int row : rows) {
        // item() gives null for a row beyond the end, so positions kept from a longer list are
        // dropped.
        if (QListWidgetItem* entry = item(row))
            entry->setSelected(true);
    }
    m_quiet = false;
    emit groupSelectionChanged();
}

QList<int> GroupListWidget::selectedRowNumbers() const
{
    QList<int> rows;
    for (int row = 0; row < count(); ++row) {
        if (item(row)->isSelected())
            rows.append(row);
    }
    return rows;
}

QStringList GroupListWidget::entries() const
{
    QStringList texts;
    for (int row = 0; row < count(); ++row)
        texts.append(item(row)->text());
    return texts;
}

QStringList GroupListWidget::selectedEntries() const
{
    QStringList texts;
    for (const int row : selectedRowNumbers())
        texts.append(item(row)->text());
    return texts;
}

GroupFilter GroupListWidget::filter() const
{
    GroupFilter filter;
    for (const int row : selectedRowNumbers()) {
        // Both parts can be set together: rows 0 and 2 give allSelected and the one group of row
        // 2.
        if (row == 0)
            filter.allSelected = true;
        else
            filter.selectedGroups.append(item(row)->text());
    }
    return filter;
}

void GroupListWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton)
        emit contextMenuRequested(event->globalPosition().toPoint());
}

int GroupListWidget::dropRow(const QDropEvent* event) const
{
    if (!event->mimeData()->hasFormat(HostListModel::HostsMimeType))
        return -1;
    const int row = indexAt(event->position().toPoint()).row();
    return row >= 1 ? row : -1; // row 0 is "All", no group
}

void GroupListWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(HostListModel::HostsMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GroupListWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (dropRow(event) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void GroupListWidget::dropEvent(QDropEvent* event)
{
    const int row = dropRow(event);
    const QList<qint32> hosts = HostListModel::hostsOf(event->mimeData());
    if (row < 0 || hosts.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit hostsDropped(hosts, item(row)->text());
}

#include "ui/hostlist/hosticonview.h"

#include <QDropEvent>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {
// In the list layouts an item's place is its grid cell: a longer name is elided to it instead of
// running over the next item. The icon layout keeps its text inside the cell by itself.
class GridCellDelegate : public QStyledItemDelegate
{
public:
    explicit GridCellDelegate(QListView* view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QSize grid = m_view->gridSize();
        if (m_view->viewMode() == QListView::ListMode && grid.isValid())
            size.setWidth(std::min(size.width(), grid.width() - 2 * m_view->spacing()));
        return size;
    }

private:
    QListView* m_view;
};
} // namespace

HostIconView::HostIconView(QWidget* parent) : QListView(parent)
{
    setItemDelegate(new GridCellDelegate(this));
}

void HostIconView::dropEvent(QDropEvent* event)
{
    QListView::dropEvent(event);
    if (event->source() == this)
        emit itemsMoved();
}

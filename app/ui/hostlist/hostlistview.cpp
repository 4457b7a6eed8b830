#include "ui/hostlist/hostlistview.h"

#include "ui/hostlist/hosticonview.h"
#include "ui/hostlist/hostlistmodel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

HostListView::HostListView(QWidget* parent)
    : QWidget(parent), m_stack(new QStackedWidget(this)), m_iconView(new HostIconView(m_stack)),
      m_detailsView(new QTreeView(m_stack))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_stack->addWidget(m_iconView);
    m_stack->addWidget(m_detailsView);

    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_iconView), static_cast<QAbstractItemView*>(m_detailsView)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, [this] {
            if (m_model && m_model->rowCount() > 0)
                emit openPropertiesRequested();
        });
    }
    m_iconView->setLayoutMode(QListView::Batched);
    m_iconView->setBatchSize(500);
    m_iconView->setTextElideMode(Qt::ElideRight);
    connect(m_iconView, &HostIconView::itemsMoved, this, &HostListView::itemsMoved);

    // Full-row selection, no tree decoration: a plain table of hosts.
    m_detailsView->setRootIsDecorated(false);
    m_detailsView->setItemsExpandable(false);
    m_detailsView->setUniformRowHeights(true);
    m_detailsView->setAllColumnsShowFocus(true);
    m_detailsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_detailsView->setIconSize(QSize(16, 16));
    m_detailsView->setAlternatingRowColors(true);
    m_detailsView->setDragEnabled(true);
    m_detailsView->setDragDropMode(QAbstractItemView::DragOnly);
    m_detailsView->header()->setSectionsClickable(true);
    m_detailsView->header()->setSortIndicatorShown(true);
    m_detailsView->header()->setStretchLastSection(true);
    connect(m_detailsView->header(), &QHeaderView::sectionClicked, this, &HostListView::columnClicked);
    m_detailsView->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_detailsView->header(), &QHeaderView::customContextMenuRequested, this,
            &HostListView::showColumnMenu);
    // A width set by hand stays as it is.
    connect(m_detailsView->header(), &QHeaderView::sectionResized, this, [this](int column) {
        if (!m_fitting)
            m_fittedColumns.removeAll(column);
    });
}

void HostListView::setModel(HostListModel* model)
{
    m_model = model;
    m_iconView->setModel(model);
    m_detailsView->setModel(model);
    // One selection for both views: switching views keeps what is selected.
    QItemSelectionModel* previous = m_detailsView->selectionModel();
    m_selection = m_iconView->selectionModel();
    m_detailsView->setSelectionModel(m_selection);
    delete previous;
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, &HostListView::selectionChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &HostListView::selectionChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &HostListView::fitColumns);
    connect(model, &QAbstractItemModel::rowsInserted, this, &HostListView::fitColumns);
}

QAbstractItemView* HostListView::currentView() const
{
    return m_listType == Details ? static_cast<QAbstractItemView*>(m_detailsView)
                                 : static_cast<QAbstractItemView*>(m_iconView);
}

void HostListView::applyListType(int listType, bool freePlacement)
{
    listType = std::clamp(listType, 0, 3);
    freePlacement = freePlacement && (listType == LargeIcons || listType == SmallIcons);
    m_listType = listType;
    m_freePlacement = freePlacement;
    if (listType == Details) {
        m_stack->setCurrentWidget(m_detailsView);
        return;
    }
    HostIconView* view = m_iconView;
    const bool large = listType == LargeIcons;
    if (large || freePlacement) {
        // Free placement needs the icon mode; small icons then keep their text below.
        view->setViewMode(QListView::IconMode);
        // Below an icon a name takes two lines; in one row of a list it would grow into the next row.
        view->setWordWrap(true);
        view->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
        view->setGridSize(large ? QSize(108, 68) : QSize(108, 44));
        view->setFlow(QListView::LeftToRight);
        view->setWrapping(true);
        view->setMovement(freePlacement ? QListView::Free : QListView::Static);
        view->setResizeMode(freePlacement ? QListView::Fixed : QListView::Adjust);
    } else {
        view->setViewMode(QListView::ListMode);
        view->setWordWrap(false);
        view->setIconSize(QSize(16, 16));
        view->setGridSize(QSize(listType == SmallIcons ? 170 : 190, 22));
        view->setFlow(listType == SmallIcons ? QListView::LeftToRight : QListView::TopToBottom);
        view->setWrapping(true);
        view->setMovement(QListView::Static);
        view->setResizeMode(QListView::Adjust);
    }
    // Static views too: hosts are dragged onto a group of the group list.
    view->setDragEnabled(true);
    m_stack->setCurrentWidget(view);
}

QList<int> HostListView::selectedRows() const
{
    QList<int> rows;
    if (!m_selection)
        return rows;
    for (const QItemSelectionRange& range : m_selection->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    // Selected ranges can cover a row more than once: 4 to 5 and 2 to 4 give 2, 3, 4, 5.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void HostListView::clearSelection()
{
    if (m_selection)
        m_selection->clearSelection();
}

void HostListView::placeRow(int row, const QPoint& position)
{
    m_iconView->placeItem(m_model->index(row, 0), position);
}

QPoint HostListView::rowPosition(int row) const
{
    return m_iconView->itemPosition(m_model->index(row, 0));
}

void HostListView::arrangeOnce()
{
    const QListView::Movement movement = m_iconView->movement();
    // Static movement makes the layout line the items up in the grid; the former movement is put
    // back so dragging works again.
    m_iconView->setMovement(QListView::Static);
    m_iconView->doItemsLayout();
    m_iconView->setMovement(movement);
}

void HostListView::setColumnWidths(const QList<int>& pixels)
{
    for (int column = 0; column < pixels.size(); ++column) {
        const int width = std::max(pixels.at(column), 20);
        if (m_detailsView->isColumnHidden(column))
            m_hiddenWidths.insert(column, width);
        else
            m_detailsView->setColumnWidth(column, width);
    }
}

void HostListView::fitColumnsToContents(const QList<int>& columns)
{
    m_fittedColumns = columns;
    fitColumns();
}

void HostListView::fitColumns()
{
    if (m_fittedColumns.isEmpty() || !m_model)
        return;
    // The widest address of each kind, so that an empty list still has room for one.
    const QFontMetrics metrics(m_detailsView->font());
    const int margin = 2 * m_detailsView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
    const QHash<int, int> widest{
        {1, metrics.horizontalAdvance(QStringLiteral("888.888.888.888")) + margin},
        {2, metrics.horizontalAdvance(QStringLiteral("88:88:88:88:88:88")) + margin}};
    m_fitting = true;
    for (const int column : std::as_const(m_fittedColumns)) {
        if (m_detailsView->isColumnHidden(column))
            continue; // its width waits until it shows again
        // The header's precision bounds the rows measured in a large list.
        const int content = static_cast<const QAbstractItemView*>(m_detailsView)->sizeHintForColumn(column);
        const int width =
            std::min(std::max({m_detailsView->columnWidth(column), content, widest.value(column)}), 400);
        m_detailsView->setColumnWidth(column, width);
    }
    m_fitting = false;
}

QList<int> HostListView::columnWidths() const
{
    QList<int> widths;
    for (int column = 0; column < HostListModel::ColumnCount; ++column)
        widths.append(m_detailsView->isColumnHidden(column) ? m_hiddenWidths.value(column)
                                                            : m_detailsView->columnWidth(column));
    return widths;
}

void HostListView::setSortIndicator(int column, Qt::SortOrder order)
{
    m_detailsView->header()->setSortIndicator(column, order);
}

void HostListView::setHiddenColumns(const QList<int>& columns)
{
    for (int column = 0; column < HostListModel::ColumnCount; ++column)
        hideColumn(column, column != HostListModel::NameColumn && columns.contains(column));
}

void HostListView::hideColumn(int column, bool hidden)
{
    if (hidden == m_detailsView->isColumnHidden(column))
        return;
    if (hidden) {
        m_hiddenWidths.insert(column, m_detailsView->columnWidth(column));
        m_detailsView->setColumnHidden(column, true);
        return;
    }
    m_detailsView->setColumnHidden(column, false);
    const int width = m_hiddenWidths.take(column);
    if (width > 0)
        m_detailsView->setColumnWidth(column, width);
}

QList<int> HostListView::hiddenColumns() const
{
    QList<int> columns;
    for (int column = 0; column < HostListModel::ColumnCount; ++column) {
        if (m_detailsView->isColumnHidden(column))
            columns.append(column);
    }
    return columns;
}

void HostListView::showColumnMenu(const QPoint& position)
{
    if (!m_model)
        return;
    // Shown with popup(), not exec(): the window's events go on while it is open.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("columnMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int column = 0; column < HostListModel::ColumnCount; ++column) {
        QAction* action = menu->addAction(m_model->headerData(column, Qt::Horizontal).toString());
        action->setCheckable(true);
        action->setChecked(!m_detailsView->isColumnHidden(column));
        // Without the name no row says which host it is.
        action->setEnabled(column != HostListModel::NameColumn);
        connect(action, &QAction::toggled, this, [this, column](bool shown) {
            hideColumn(column, !shown);
            emit hiddenColumnsChanged();
        });
    }
    menu->popup(m_detailsView->header()->mapToGlobal(position));
}

bool HostListView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Returning true keeps the key from the view, which would otherwise use Enter to activate
        // an item and letters to search by name.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            emit openPropertiesRequested();
            return true;
        }
        // Only the capital letter wakes: a stray lower-case w must not send packets.
        if (key->text() == QLatin1String("W")) {
            emit wakeRequested();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease && watched != m_iconView &&
               watched != m_detailsView) {
        // A release the viewport doesn't accept goes on to the view, so the condition above skips
        // the views to send one request per click. By the release, the press has already updated
        // the selection the menu applies to.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton)
            emit contextMenuRequested(mouse->globalPosition().toPoint());
    }
    return QWidget::eventFilter(watched, event);
}

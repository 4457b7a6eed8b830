#pragma once

#include <QHash>
#include <QWidget>

class HostIconView;
class QAbstractItemView;
class QItemSelectionModel;
class QStackedWidget;
class QTreeView;
class HostListModel;

// The host list (ListView1) on screen: one model shown by an icon/list view
// or by a details view, both sharing one selection. Turns keys and clicks
// into requests; what they do is decided by its owner.
class HostListView : public QWidget
{
    Q_OBJECT
public:
    enum ListType
    {
        LargeIcons = 0,
        SmallIcons = 1,
        List = 2,
        Details = 3
    };

    explicit HostListView(QWidget* parent = nullptr);

    void setModel(HostListModel* model);
    // Switches the view; in the icon views freePlacement lets items stay where they are put.
    void applyListType(int listType, bool freePlacement);
    int listType() const { return m_listType; }
    bool freePlacement() const { return m_freePlacement; }

    // Rows of the selected items, in list order.
    QList<int> selectedRows() const;
    void clearSelection();
    QItemSelectionModel* selectionModel() const { return m_selection; }

    // Item positions in the icon views, in pixels.
    void placeRow(int row, const QPoint& position);
    QPoint rowPosition(int row) const;
    // Lays the icon view's items out afresh, left to right.
    void arrangeOnce();

    void setColumnWidths(const QList<int>& pixels);
    // These columns of the details view grow to show their longest text whole (an IP or MAC address
    // always fits), after every rebuild, until the user sets their width by hand.
    void fitColumnsToContents(const QList<int>& columns);
    QList<int> columnWidths() const;
    void setSortIndicator(int column, Qt::SortOrder order);
    // Columns of the details view left out; the name column always shows.
    void setHiddenColumns(const QList<int>& columns);
    QList<int> hiddenColumns() const;

    HostIconView* iconView() const { return m_iconView; }
    QTreeView* detailsView() const { return m_detailsView; }
    QAbstractItemView* currentView() const;

signals:
    void selectionChanged();
    // Enter, or a double click on a list that holds items: the host properties.
    void openPropertiesRequested();
    // Upper-case W: wake the selected hosts.
    void wakeRequested();
    void columnClicked(int column);
    // The user dragged items to new places in an icon view.
    void itemsMoved();
    // The user showed or hid a column from the header's menu.
    void hiddenColumnsChanged();
    // The right mouse button was released over the list (the Edit menu).
    void contextMenuRequested(const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitColumns();
    // The column chooser: a check box per column, on the details view's header.
    void showColumnMenu(const QPoint& position);
    void hideColumn(int column, bool hidden);

    HostListModel* m_model = nullptr;
    QList<int> m_fittedColumns;
    // A hidden section measures 0: the widths the hidden columns had, to save and to show them again.
    QHash<int, int> m_hiddenWidths;
    bool m_fitting = false;
    QStackedWidget* m_stack;
    HostIconView* m_iconView;
    QTreeView* m_detailsView;
    QItemSelectionModel* m_selection = nullptr;
    int m_listType = -1;
    bool m_freePlacement = false;
};

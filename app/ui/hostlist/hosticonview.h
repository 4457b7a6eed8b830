#pragma once

#include <QListView>

// The host list in its three non-detail views (large icons, small icons,
// list). Lets the window place items where the user left them and tells when
// the user has dragged some.
class HostIconView : public QListView
{
    Q_OBJECT
public:
    explicit HostIconView(QWidget* parent = nullptr);

    // Top-left of the item in content coordinates (pixels, independent of scrolling).
    QPoint itemPosition(const QModelIndex& index) const { return rectForIndex(index).topLeft(); }
    void placeItem(const QModelIndex& index, const QPoint& position) { setPositionForIndex(position, index); }

signals:
    // Items were dropped at new places inside the view.
    void itemsMoved();

protected:
    void dropEvent(QDropEvent* event) override;
};

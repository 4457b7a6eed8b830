#pragma once

#include "ui/grouplist/grouprows.h"
#include "ui/hostlist/hostrows.h"

#include <QListWidget>

class HostImageList;

// The group list (lstGroups) left of the host list: "All" first in bold, then
// the groups, several selectable. Its selection is the host list's filter.
// Texts are shown as plain text: "&" and "<b>" in a group name stay as typed.
class GroupListWidget : public QListWidget
{
    Q_OBJECT
public:
    GroupListWidget(const HostImageList& images, QWidget* parent = nullptr);

    // Fills the list; keepSelection restores the selected rows by position,
    // otherwise only "All" is selected. Tells of the new selection once.
    void setRows(const QList<GroupRow>& rows, bool keepSelection);
    // Clears the selection, then selects these rows; tells of it once.
    void selectRows(const QList<int>& rows);

    QStringList entries() const;
    // Texts of the selected rows, in list order.
    QStringList selectedEntries() const;
    GroupFilter filter() const;

signals:
    // The selection changed, by the user or by a rebuild: the host list follows.
    void groupSelectionChanged();
    // The right mouse button was released over the list (the group context menu).
    void contextMenuRequested(const QPoint& globalPos);
    // Hosts of the host list were dropped on the group of this row (never "All").
    void hostsDropped(const QList<qint32>& hosts, const QString& group);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QList<int> selectedRowNumbers() const;
    // The row of a group under the point that takes the hosts being dragged; -1 when none.
    int dropRow(const QDropEvent* event) const;

    const HostImageList& m_images;
    bool m_quiet = false;
};

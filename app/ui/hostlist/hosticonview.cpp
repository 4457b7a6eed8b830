#include "ui/hostlist/hosticonview.h"

#include <QDropEvent>

void HostIconView::dropEvent(QDropEvent* event)
{
    QListView::dropEvent(event);
    if (event->source() == this)
        emit itemsMoved();
}

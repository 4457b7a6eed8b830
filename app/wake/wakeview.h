#pragma once

#include <QList>
#include <QString>

// What the wake operations need of the main window. A run without a window
// passes none, and then nothing is shown.
class WakeView
{
public:
    virtual ~WakeView() = default;

    // The first panel of the status bar.
    virtual void showStatusText(const QString& text) = 0;
    // Host indexes of the selected host-list items, in list order.
    virtual QList<qint32> selectedHostIndexes() const = 0;
    // The host's list item takes the icons of the host's current state.
    virtual void showHostState(qint32 hostIndex) = 0;
};

#pragma once

#include <QtGlobal>

// Told about every change of a HostTable's slots, so that a list model can
// follow the table without rescanning it. Calls come on the thread that
// changes the table (the user-interface thread) after the change is made.
class HostTableObserver
{
public:
    virtual ~HostTableObserver() = default;

    // Slots first..last were appended.
    virtual void hostsInserted(qsizetype first, qsizetype last) = 0;
    // Slots first..last went; later slots moved down by their count.
    virtual void hostsRemoved(qsizetype first, qsizetype last) = 0;
    // The record in the slot was rewritten.
    virtual void hostChanged(qsizetype index) = 0;
    // The whole table was replaced.
    virtual void tableReset() = 0;
};

#include "shell/terminationsignals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <windows.h>

namespace {
std::function<void()> terminate;

// Runs on a thread of its own; the request is handed to the event loop.
BOOL WINAPI onConsoleEvent(DWORD)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { terminate(); }, Qt::QueuedConnection);
    return TRUE;
}
} // namespace

void watchTerminationSignals(std::function<void()> onTerminate)
{
    terminate = std::move(onTerminate);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

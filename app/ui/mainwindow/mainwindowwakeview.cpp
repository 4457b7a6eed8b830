/*
 * Passes wake status texts to the window's first status panel, and selection and host state calls
 * to the host list controller.
 */
#include "ui/mainwindow/mainwindowwakeview.h"

#include "ui/hostlist/hostlistcontroller.h"
#include "ui/mainwindow/mainwindow.h"

void MainWindowWakeView::showStatusText(const QString& text)
{
    m_window.setStatusPanelText(1, text);
}

QList<qint32> MainWindowWakeView::selectedHostIndexes() const
{
    return m_hosts.selectedHostIndexes();
}

void MainWindowWakeView::showHostState(qint32 hostIndex)
{
    m_hosts.showHostState(hostIndex);
}

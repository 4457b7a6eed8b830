/*
 * Passes the address to Qt's desktop services and returns their result.
 */
#include "ui/desktopurlopener.h"

#include <QDesktopServices>
#include <QUrl>

bool DesktopUrlOpener::openUrl(const QUrl& address)
{
    return QDesktopServices::openUrl(address);
}

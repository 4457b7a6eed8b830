/*
 * Draws the dialogs' pictures from a shared HostImageList in two steps: hostIcon turns a host
 * record and display options into a key, and icon turns the key into an icon, from which the large
 * pixmap is taken. The list and the settings are held by reference, so both must outlive this
 * object.
 */
#include "ui/dialogs/common/imagelistpictures.h"

#include "core/records.h"
#include "settings/appsettings.h"
#include "ui/icons/hostimagelist.h"

ImageListPictures::ImageListPictures(const HostImageList& images, const AppSettings& settings)
    : m_images(images), m_settings(settings)
{}

QStringList ImageListPictures::iconNames() const
{
    return m_images.iconNames();
}

QPixmap ImageListPictures::iconPicture(const QString& iconName) const
{
    // hostIcon wants a host, so a temporary record that is online carries the bare icon name.
    HostRecord host;
    host.iconFile = iconName;
    host.state = StateOnline;
    const QString key = m_images.hostIcon(host, IconDisplay{true, false, false}, false);
    return m_images.icon(key).pixmap(HostImageList::LargeSize);
}

QPixmap ImageListPictures::hostPicture(const HostRecord& host, bool allOverlays) const
{
    // Read from the settings at each call, so a changed option shows with the next picture.
    const IconDisplay display{m_settings.showOnlineState, m_settings.showActiveTimer,
                              m_settings.showConnectionType};
    return m_images.icon(m_images.hostIcon(host, display, allOverlays)).pixmap(HostImageList::LargeSize);
}

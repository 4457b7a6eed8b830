#include "ui/dialogs/common/imagelistpictures.h"

#include "core/records.h"
#include "persist/appsettings.h"
#include "ui/icons/hostimagelist.h"

ImageListPictures::ImageListPictures(const HostImageList& images, const AppSettings& settings)
    : m_images(images), m_settings(settings)
{}

QStringList ImageListPictures::iconNames() const
{
    return m_images.IconNames();
}

QPixmap ImageListPictures::iconPicture(const QString& iconName) const
{
    HostRecord host;
    host.IconFile = iconName;
    host.State = StateOnline;
    const QString key = m_images.GetHostIcon(host, IconDisplay{true, false, false}, false);
    return m_images.icon(key).pixmap(HostImageList::LargeSize);
}

QPixmap ImageListPictures::hostPicture(const HostRecord& host, bool allOverlays) const
{
    const IconDisplay display{m_settings.ShowOnlineState, m_settings.ShowActiveTimer,
                              m_settings.ShowConnectionType};
    return m_images.icon(m_images.GetHostIcon(host, display, allOverlays)).pixmap(HostImageList::LargeSize);
}

#pragma once

#include <QPixmap>
#include <QStringList>

struct HostRecord;

// What the dialogs need of the host icons: the loaded icon names (iconNames,
// in loading order), the picture of one name, and a host's list picture.
class HostPictures
{
public:
    virtual ~HostPictures() = default;

    virtual QStringList iconNames() const = 0;
    // The online picture of an icon; a null pixmap when it cannot be read.
    virtual QPixmap iconPicture(const QString& iconName) const = 0;
    // hostIcon: the picture of a host as the list shows it; with `allOverlays` every overlay the
    // record asks for, whatever the display settings.
    virtual QPixmap hostPicture(const HostRecord& host, bool allOverlays) const = 0;
};

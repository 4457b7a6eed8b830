#pragma once

#include "ui/dialogs/common/hostpictures.h"

struct AppSettings;
class HostImageList;

// The dialogs' pictures taken from the main window's image list, so that a
// host's picture and the options preview carry the same overlays as the list.
class ImageListPictures : public HostPictures
{
public:
    ImageListPictures(const HostImageList& images, const AppSettings& settings);

    QStringList iconNames() const override;
    QPixmap iconPicture(const QString& iconName) const override;
    QPixmap hostPicture(const HostRecord& host, bool allOverlays) const override;

private:
    const HostImageList& m_images;
    const AppSettings& m_settings;
};

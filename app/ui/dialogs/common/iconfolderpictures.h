#pragma once

#include "ui/dialogs/common/hostpictures.h"

#include <QString>

// Host pictures read from an icon folder ("ListIcons"): every "*.ico" file,
// named in lower case, a "_off" file belonging to its "_on" partner. A host
// shows its icon's picture, or the offline one while it is not online.
class IconFolderPictures : public HostPictures
{
public:
    explicit IconFolderPictures(QString folder);

    QStringList iconNames() const override { return m_names; }
    QPixmap iconPicture(const QString& iconName) const override;
    QPixmap hostPicture(const HostRecord& host, bool allOverlays) const override;

    // The icon folder beside the program, then in the installed share folder; empty when none exists.
    static QString defaultFolder();

private:
    QString m_folder;
    QStringList m_names;
};

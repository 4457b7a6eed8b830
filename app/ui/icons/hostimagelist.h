#pragma once

#include "ui/icons/hosticonkeys.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

class HostTable;
class LogWriter;

// The host pictures of the main window (imgLstIcons): the four built-in
// pictures, the eight overlays and, for every loaded host icon, its 32
// composed pictures, each at 32 and 16 pixels and kept under its key.
// Filled once at start-up; after that an icon is a hash lookup.
class HostImageList
{
public:
    static constexpr int LargeSize = 32;
    static constexpr int SmallSize = 16;

    explicit HostImageList(LogWriter& log);

    // Loads the eight overlays from DIR/Overlays; true when all eight were loaded.
    bool loadOverlays(const QString& listIconsDir);
    // Loads every host icon (*.ico, *.png) of the folder and composes its pictures.
    void loadIcons(const QString& listIconsDir);
    // Adds the two state pictures of one icon and all their composites.
    // With an off picture, path is the file name without "_on.ext"/"_off.ext".
    bool addNewIcon(const QString& iconName, const QString& path, bool hasOffPicture,
                    const QString& extension = QStringLiteral(".ico"));

    bool contains(const QString& key) const { return m_pictures.contains(key); }
    QIcon icon(const QString& key) const { return m_pictures.value(key); }
    qsizetype pictureCount() const { return m_pictures.size(); }

    // The key of the picture for host `index`, falling back to a built-in picture;
    // empty when there is none.
    QString hostIcon(const HostTable& hosts, qsizetype index, const IconDisplay& display,
                     bool allOverlays) const;
    // The same for a record outside the table (the options dialog's preview).
    QString hostIcon(const HostRecord& host, const IconDisplay& display, bool allOverlays) const;

    // Loaded icon names, in loading order.
    const QStringList& iconNames() const { return m_iconNames; }
    // 1-based position of the name in iconNames, 0 when it is not there.
    qint16 hostIconIndex(const QString& iconName) const;

    // The group list's two pictures: a group, and a group with an active timer.
    QIcon groupIcon(bool timerActive) const { return timerActive ? m_groupTimerIcon : m_groupIcon; }

private:
    struct Picture
    {
        QImage large;
        QImage small;
    };

    bool addPicture(const QString& key, const Picture& picture);
    bool addOverlays(const QString& key, int level);
    QString addOverlay(const QString& key, const QString& overlayKey);
    static Picture compose(const Picture& base, const Picture& overlay);
    static QIcon iconOf(const Picture& picture);

    LogWriter& m_log;
    QHash<QString, QIcon> m_pictures;
    QHash<QString, Picture> m_images; // the sources of composition: state pictures and overlays
    QStringList m_iconNames;
    QIcon m_groupIcon;
    QIcon m_groupTimerIcon;
};

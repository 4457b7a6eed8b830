/*
 * Prepares host pictures ahead of time so that drawing a host needs only a key lookup. The
 * constructor renders the built-in pictures, loadOverlays reads the overlay files, and loadIcons
 * then passes each icon to addNewIcon, which composes it with the overlays already in memory.
 * Overlays must therefore be loaded before icons, because an icon added earlier is not composed
 * again. hostIcon asks hostIconKey for the wanted key and uses a built-in picture when that key is
 * not stored.
 */
#include "ui/icons/hostimagelist.h"

#include "core/formattext.h"
#include "core/hosttable.h"
#include "core/logwriter.h"
#include "ui/icons/picturefile.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

namespace {
// Load order of the overlay files.
const char* const OverlayKeys[] = {"overlay_timer", "overlay_group", "overlay_bt",  "overlay_lan",
                                   "overlay_other", "overlay_usb",   "overlay_vpn", "overlay_wlan"};
// Composition order of the connection and group overlays.
const char* const LevelOneOverlays[] = {"overlay_wlan", "overlay_usb",   "overlay_bt",   "overlay_lan",
                                        "overlay_vpn",  "overlay_other", "overlay_group"};

const QString BuiltinDir = QStringLiteral(":/zuvo/icons/");

// "overlay_bt" gives "_bt". The overlay names thus supply the suffixes that hostIconKey appends,
// so a name changed on one side must change on the other.
QString suffixOf(const QString& overlayKey)
{
    return overlayKey.mid(overlayKey.indexOf(QLatin1Char('_')));
}

// "_on"/"_off" only as the very end of the name before its extension.
bool endsWithMarker(const QString& name, const QString& marker, const QString& extension)
{
    return name.endsWith(marker + extension);
}
} // namespace

HostImageList::HostImageList(LogWriter& log) : m_log(log)
{
    const auto builtin = [](const QString& file) {
        return Picture{renderSvgAt(BuiltinDir + file, LargeSize), renderSvgAt(BuiltinDir + file, SmallSize)};
    };
    const Picture online = builtin(QStringLiteral("host_online.svg"));
    const Picture offline = builtin(QStringLiteral("host_offline.svg"));
    const Picture timer = builtin(QStringLiteral("overlay_timer.svg"));
    const Picture group = builtin(QStringLiteral("group.svg"));
    addPicture(BuiltinPictures::OfflineTimer, compose(offline, timer));
    addPicture(BuiltinPictures::Online, online);
    addPicture(BuiltinPictures::OnlineTimer, compose(online, timer));
    addPicture(BuiltinPictures::Offline, offline);
    // The group pictures are not stored under a key; groupIcon hands them out directly.
    m_groupIcon = iconOf(group);
    m_groupTimerIcon = iconOf(compose(group, timer));
}

// The first picture under a key wins, and both sizes must be present. Both maps are filled
// together: m_pictures serves the display, while m_images keeps the raw images that further
// overlays are painted on. Timer composites need to be there as well, since the connection and
// group overlays are drawn on top of them.
bool HostImageList::addPicture(const QString& key, const Picture& picture)
{
    if (m_pictures.contains(key) || picture.large.isNull() || picture.small.isNull())
        return false;
    m_pictures.insert(key, iconOf(picture));
    m_images.insert(key, picture);
    return true;
}

QIcon HostImageList::iconOf(const Picture& picture)
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(picture.large));
    icon.addPixmap(QPixmap::fromImage(picture.small));
    return icon;
}

HostImageList::Picture HostImageList::compose(const Picture& base, const Picture& overlay)
{
    const auto draw = [](const QImage& under, const QImage& over) {
        // The conversion yields a separate image with an alpha channel, so painting leaves the
        // base picture unchanged and it can be reused for the next overlay. The overlay is
        // stretched to cover the whole base.
        QImage result = under.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&result);
        painter.drawImage(QRect(QPoint(0, 0), result.size()), over);
        return result;
    };
    return {draw(base.large, overlay.large), draw(base.small, overlay.small)};
}

// Stops at the first overlay that is unreadable or already stored. Those loaded before it stay,
// and icons are then composed with just these. A second call after a full load returns false,
// because the first key is already taken.
bool HostImageList::loadOverlays(const QString& listIconsDir)
{
    m_log.debug(QStringLiteral("modMain::fLoadOverlays()"));
    const QDir dir(QDir(listIconsDir).filePath(QStringLiteral("Overlays")));
    for (const char* key : OverlayKeys) {
        const QString path = dir.filePath(QLatin1String(key) + QLatin1String(".ico"));
        const Picture picture{readPictureAt(path, LargeSize), readPictureAt(path, SmallSize)};
        if (!addPicture(QLatin1String(key), picture))
            return false;
    }
    return true;
}

void HostImageList::loadIcons(const QString& listIconsDir)
{
    m_log.debug(QStringLiteral("modMain::fLoadIcons()"));
    const QDir dir(listIconsDir);
    m_log.debug(QStringLiteral("fLoadIcons: Trying to load list icons from: ") +
                QDir::toNativeSeparators(dir.path()) + QDir::separator());
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("*.ico"), QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    if (entries.isEmpty()) {
        m_log.debug(QStringLiteral("fLoadIcons: Failed! (No Icons)"));
        return;
    }
    // Lower-case names of the folder's files, for finding the partner of a pair.
    QHash<QString, QString> byLowerName;
    // File names that differ only in letter case share one entry here, and the later one replaces
    // the earlier.
    for (const QFileInfo& entry : entries)
        byLowerName.insert(entry.fileName().toLower(), entry.filePath());

    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName().toLower();
        const QString extension = name.mid(name.lastIndexOf(QLatin1Char('.')));
        const QString on = QStringLiteral("_on");
        const QString off = QStringLiteral("_off");
        if (endsWithMarker(name, on, extension)) {
            // For "PC_on.png" the name is "pc_on.png", the base "pc" and the partner looked up
            // "pc_off.png". The icon is registered under the "_on" name.
            const QString base = name.chopped(on.size() + extension.size());
            const QString partner = byLowerName.value(base + off + extension);
            if (!partner.isEmpty()) {
                // Both files by their real names: the path up to the marker, as written on disk.
                const QString onPath = entry.filePath();
                // Chopping "_on" and ".png" removes 7 characters, so "/icons/PC_on.png" is passed
                // on as "/icons/PC".
                addNewIcon(name, onPath.chopped(on.size() + extension.size()), true, extension);
                continue;
            }
            // Without a partner the file is an ordinary icon, and its one picture serves for both
            // online and offline.
            addNewIcon(name, entry.filePath(), false);
        } else if (endsWithMarker(name, off, extension) &&
                   byLowerName.contains(name.chopped(off.size() + extension.size()) + on + extension)) {
            continue; // the offline picture of a pair
        } else {
            // This also takes an "_off" file that has no "_on" partner, so it is not lost.
            addNewIcon(name, entry.filePath(), false);
        }
    }
    m_log.debug(
        fillPlaceholders(QStringLiteral("fLoadIcons: Found %1 icons."), QVariantList{m_iconNames.size()}));
}

bool HostImageList::addNewIcon(const QString& iconName, const QString& path, bool hasOffPicture,
                               const QString& extension)
{
    m_log.debug(QStringLiteral("modMain::AddNewIcon() sIconName = ") + iconName);
    const auto load = [](const QString& file) {
        return Picture{readPictureAt(file, LargeSize), readPictureAt(file, SmallSize)};
    };
    QString onFile = path;
    QString offFile = path;
    if (hasOffPicture) {
        // The pair's files may differ in letter case from the icon name; find them as written.
        const QFileInfo info(path);
        const QDir dir = info.dir();
        const QString stem = info.fileName().toLower();
        // The directory is searched because the two files may be written differently, as in
        // "PC_on.png" and "pc_off.png". The extension must come in lower case, since it is
        // compared with lower-cased names. A file that is not found leaves the bare stem as its
        // path.
        for (const QString& file : dir.entryList(QDir::Files)) {
            const QString lower = file.toLower();
            if (lower == stem + QStringLiteral("_on") + extension)
                onFile = dir.filePath(file);
            else if (lower == stem + QStringLiteral("_off") + extension)
                offFile = dir.filePath(file);
        }
    }
    const Picture online = load(onFile);
    const Picture offline = load(offFile);
    const QString onlineKey = iconName + QStringLiteral("_online");
    const QString offlineKey = iconName + QStringLiteral("_offline");
    QString failure;
    // All checks come before the first addPicture, so a refused icon leaves neither pictures nor a
    // name behind.
    if (online.large.isNull() || offline.large.isNull())
        failure = QStringLiteral("The picture cannot be read");
    else if (m_pictures.contains(onlineKey) || m_pictures.contains(offlineKey))
        failure = QStringLiteral("Key is not unique in collection");
    if (!failure.isEmpty()) {
        m_log.debug(fillPlaceholders(QStringLiteral("AddNewIcon(%1): Failed! Error:%2"),
                                     QVariantList{path, failure}));
        return false;
    }
    // Each state picture must be stored before its overlays are added, because addOverlay looks up
    // its base by key.
    addPicture(onlineKey, online);
    addOverlays(onlineKey, 0);
    addPicture(offlineKey, offline);
    addOverlays(offlineKey, 0);
    // Only icons that were stored get a name here, as the position in this list is the number
    // hostIconIndex reports.
    m_iconNames.append(iconName);
    return true;
}

// Level 0 handles a plain state picture: it adds the level 1 overlays, then the timer, then the
// level 1 overlays on the timer picture. With all overlays loaded, one state yields 1 + 7 + 1 + 7
// = 16 pictures, and both states of an icon 32.
bool HostImageList::addOverlays(const QString& key, int level)
{
    m_log.debug(QStringLiteral("modMain::AddOverlays() sIconName = ") + key);
    if (level == 0) {
        addOverlays(key, 1);
        const QString timerKey = addOverlay(key, QStringLiteral("overlay_timer"));
        if (!timerKey.isEmpty())
            addOverlays(timerKey, 1);
    } else if (level == 1) {
        // These overlays are alternatives: each is painted on the same base, never on top of one
        // another.
        for (const char* overlay : LevelOneOverlays)
            addOverlay(key, QLatin1String(overlay));
    }
    return true;
}

QString HostImageList::addOverlay(const QString& key, const QString& overlayKey)
{
    m_log.debug(QStringLiteral("modMain::AddOverlay() sIcon = ") + key + QStringLiteral("; sOverlay = ") +
                overlayKey);
    const auto base = m_images.constFind(key);
    const auto overlay = m_images.constFind(overlayKey);
    // An empty key tells addOverlays that there is no timer picture to build on.
    if (base == m_images.cend() || overlay == m_images.cend())
        return {};
    const QString newKey = key + suffixOf(overlayKey);
    // The composite is finished before addPicture inserts it; the insertion may invalidate both
    // iterators, so neither may be used afterwards.
    addPicture(newKey, compose(*base, *overlay));
    m_log.debug(QStringLiteral("AddOverlay: ") + overlayKey + QStringLiteral(" to ") + key +
                QStringLiteral(". New icon: ") + newKey);
    return newKey;
}

QString HostImageList::hostIcon(const HostTable& hosts, qsizetype index, const IconDisplay& display,
                                bool allOverlays) const
{
    // upperBound is itself a valid index, hence the > comparison.
    if (index < 0 || index > hosts.upperBound())
        return {};
    const QString key = hostIconKey(hosts, index, display, allOverlays);
    // The key can be absent when the icon was not loaded or when one of its overlays was missing
    // during composition.
    if (m_pictures.contains(key))
        return key;
    return fallbackIconKey(hosts.at(index));
}

QString HostImageList::hostIcon(const HostRecord& host, const IconDisplay& display, bool allOverlays) const
{
    HostRecord alone = host;
    // sharesListItem is left as it is, so the preview of a shared item still gets the "_group"
    // suffix.
    alone.mergedHosts.reset(); // its merged hosts' indexes mean nothing outside the table
    HostTable table;
    table.store(0, alone);
    return hostIcon(table, 0, display, allOverlays);
}

qint16 HostImageList::hostIconIndex(const QString& iconName) const
{
    m_log.debug(QStringLiteral("modMain::GetHostIconIndex() sIcon = ") + iconName);
    // The match is case-sensitive, and loadIcons registers names in lower case: "PC.ico" on disk
    // is found as "pc.ico".
    const qsizetype position = m_iconNames.indexOf(iconName);
    if (position < 0) {
        m_log.debug(QStringLiteral("GetHostIconIndex: Icon not found: ") + iconName);
        return 0;
    }
    return static_cast<qint16>(position + 1);
}

#pragma once

#include "core/hosttable.h"
#include "fileformats/xmlhostsfile.h"

#include <QString>
#include <QStringList>

#include <functional>

class HostRegistry;
struct HostInventory;
struct Services;

// Loads and saves hosts files; the extension chooses the format (".xml" or ".mp").
class HostsFile
{
public:
    // What a load needs of the rest of the program. Unset hooks are skipped.
    struct Hooks
    {
        // Wait for a running probe pass, remember whether the status timer ran, stop it.
        std::function<void()> pauseStatusCycle;
        // One probe pass on the calling thread, one display pass without notifications,
        // then restart the status timer if it ran before.
        std::function<void()> resumeStatusCycle;
        // Remove every item of the host list view.
        std::function<void()> clearHostListView;
        // The main window's caption, e.g. "Quorvel: hosts.xml".
        std::function<void(const QString&)> setWindowCaption;
        // Texts of the group list's selected entries, in list order. Unset (no
        // window): ActiveGroups is saved as it stands.
        std::function<QStringList()> selectedGroupEntries;
    };

    HostsFile(Services& services, HostRegistry& registry, HostInventory& inventory);

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The largest file that is read, and so the largest that may be saved: a save that would
    // be larger fails and keeps the old file. 1 GiB; tests set a small one.
    void setSizeLimit(qint64 bytes) { m_sizeLimit = bytes; }

    // Reads a hosts file into the tables: emptied first, or merged with import.
    // A file that cannot be read leaves CurrentHostsFile empty (unless importing),
    // so that nothing is ever saved over it. False when the file was not read whole.
    bool loadFile(const QString& fileName, bool import);
    // Writes the file in one step: a failed save leaves the old file as it was.
    // True only when the file has been written. The program's own tables are
    // written into the frame of the XML file last loaded (its comments and
    // foreign elements), so an unedited file is written back byte for byte.
    bool saveHostsList(const QString& fileName, const HostTable& hosts, const GroupTable& groups);

    HostInventory& inventory() { return m_inventory; }

private:
    bool loadXml(const QString& fileName, bool import, int& step);
    bool loadMp(const QString& fileName, int& step);
    bool saveXml(const QString& fileName, const HostTable& hosts, const GroupTable& groups, int& step);
    bool saveMp(const QString& fileName, const HostTable& hosts, int& step);
    void reportUnreadable(const QString& fileName, const QString& reason);
    void reportLoaded(const QString& fileName, const QString& wasLoaded);
    void reportSaved(const QString& fileName);
    QString activeGroupsText() const;

    Services& m_services;
    HostRegistry& m_registry;
    HostInventory& m_inventory;
    Hooks m_hooks;
    qint64 m_sizeLimit;
    // What the loaded XML file holds around its hosts and groups; saves of the tables write it back.
    XmlHostsFile::Frame m_frame;
};

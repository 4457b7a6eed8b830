#pragma once

#include "core/hosttable.h"
#include "scanner/scanresultline.h"

#include <QList>
#include <QString>

class HostsFile;
struct Services;

// Save File of the scanner: the accepted result lines become a new XML hosts
// file, each from the host it was found as (only lines the user typed are read
// from their text). Lines whose MAC is not of the usual length are asked about
// (default No); typed lines that cannot be split are skipped with a log line.
// An existing file, the current hosts file included, is only replaced after a
// Yes; a symbolic link is never written through.
class ScanSave
{
public:
    enum class Outcome
    {
        Saved,
        NothingToSave,
        Cancelled, // no name given, or the user kept the existing file
        Refused,   // a name with a folder separator, or a symbolic link as the target
        Failed,    // the file could not be written (logged by the hosts file)
    };

    ScanSave(Services& services, HostsFile& hostsFile, const GroupTable& groups);

    // Asks for a name (proposing "NO_NAME") and saves to `folder`/name.xml.
    Outcome saveInFolder(const QList<ScanEntry>& entries, const QString& folder,
                         const QString& fallbackNetwork, QString* savedPath = nullptr);
    // Saves to the path given.
    Outcome saveToPath(const QList<ScanEntry>& entries, const QString& path, const QString& fallbackNetwork);

    // The records of the entries kept, in order (ScanHostTable).
    HostTable recordsOf(const QList<ScanEntry>& entries, const QString& fallbackNetwork);

private:
    Services& m_services;
    HostsFile& m_hostsFile;
    const GroupTable& m_groups;
};

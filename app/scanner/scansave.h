#pragma once

#include "core/hosttable.h"

#include <QString>
#include <QStringList>

class HostsFile;
struct Services;

// Save File of the scanner: the accepted result lines become a new XML hosts
// file. Lines whose MAC is not of the usual length are asked about (default
// No); lines that cannot be split are skipped with a log line. An existing
// file, the current hosts file included, is only replaced after a Yes.
class ScanSave
{
public:
    enum class Outcome
    {
        Saved,
        NothingToSave,
        Cancelled, // no name given, or the user kept the existing file
        Refused,   // a name with a folder separator
        Failed,    // the file could not be written (logged by the hosts file)
    };

    ScanSave(Services& services, HostsFile& hostsFile, const GroupTable& groups);

    // Asks for a name (proposing "NO_NAME") and saves to `folder`/name.xml.
    Outcome saveInFolder(const QStringList& lines, const QString& folder, const QString& fallbackNetwork,
                         QString* savedPath = nullptr);
    // Saves to the path given.
    Outcome saveToPath(const QStringList& lines, const QString& path, const QString& fallbackNetwork);

    // The records of the lines kept, in order (ScanHostTable).
    HostTable recordsOf(const QStringList& lines, const QString& fallbackNetwork);

private:
    Services& m_services;
    HostsFile& m_hostsFile;
    const GroupTable& m_groups;
};

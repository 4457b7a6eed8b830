#pragma once

class HostsFile;
struct Services;

enum class HostsFileFormat
{
    Mp,
    Xml,
};

// "Save as *.MP" and "Save as *.XML": proposes the current hosts file's name
// with the new extension, asks for a file and saves both tables to it; the
// chosen name's extension decides the format, and a name without ".mp" or
// ".xml" gets the extension of the format chosen. True when saved, and the file
// is then CurrentHostsFile; the window caption keeps the name of the file
// loaded last. Without a current file with an extension nothing happens.
bool saveHostsFileAs(Services& services, HostsFile& hostsFile, HostsFileFormat format);

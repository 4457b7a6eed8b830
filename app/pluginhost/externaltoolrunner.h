#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class ExternalToolTable;
struct HostInventory;
struct HostRecord;
struct Services;

// Runs the user's external tools for the selected hosts. The command is
// split into program and arguments first; the placeholders are filled
// inside each argument afterwards, so a host's values never add, split or
// quote arguments. Started detached, never through a shell, with no window
// of its own (a terminal program opens one: "x-terminal-emulator -e ...").
class ExternalToolRunner
{
public:
    ExternalToolRunner(Services& services, const HostInventory& inventory, const ExternalToolTable& tools);

    struct Invocation
    {
        QStringList words; // program and arguments
        QString refusal;   // why the tool must not run for this host; empty when it may
    };

    // Program and arguments of a tool command for one host. A word whose leading "-" came from a
    // host's value ("%name%" for a host named "-oProxyCommand=...") would be read as an option
    // and is refused; a "-" the command itself writes ("--host=%name%") is the user's own.
    static Invocation commandForHost(const QString& toolCommand, const HostRecord& host);

    // Tool toolIndex once per selected host, in list order; a host whose values are refused is
    // logged and left out. Always false.
    bool executeExternalTool(qint16 toolIndex, const QList<qint32>& selectedHosts);

private:
    Services& m_services;
    const HostInventory& m_inventory;
    const ExternalToolTable& m_tools;
};

#pragma once

#include "sshinvocation.h"
#include "sshpoweroptions.h"

#include <QStringList>

// The host keys a host offers, fetched for the user to check before they
// are trusted.
struct HostKeyScan
{
    // The name the known-hosts file gives the host: its key alias (SshTarget::keyAlias).
    QString name;
    // Where the keys were fetched.
    QString address;
    // Lines for a known-hosts file: name, key type, key.
    QStringList entries;
    // One per key: "ED25519 SHA256:…".
    QStringList fingerprints;
    // Why no key can be shown; empty when `entries` holds at least one.
    QString failure;
};

class ProgramRunner;

// Asks the target's address (on the options' port, within their time limit) for its host keys
// with ssh-keyscan, without blocking, and has ssh-keygen print their fingerprints; `done` gets
// them. Deleting `runner` drops the scan.
void scanHostKeys(const SshPowerOptions& options, const SshTarget& target, ProgramRunner& runner,
                  std::function<void(const HostKeyScan& scan)> done);

// Replaces what `knownHostsFile` knew of the scanned host by the scanned
// keys; the file is created (readable by its owner only) when missing.
bool trustHostKeys(const QString& knownHostsFile, const HostKeyScan& scan, QString& failure);

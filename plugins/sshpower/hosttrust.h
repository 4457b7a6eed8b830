#pragma once

#include "sshpoweroptions.h"

#include <QStringList>

// The host keys a host offers, fetched for the user to check before they
// are trusted.
struct HostKeyScan
{
    // The name the known-hosts file gives the host ("nas", "[nas]:2222").
    QString name;
    // Lines for a known-hosts file: name, key type, key.
    QStringList entries;
    // One per key: "ED25519 SHA256:…".
    QStringList fingerprints;
    // Why no key can be shown; empty when `entries` holds at least one.
    QString failure;
};

// Asks `host` (on the options' port, within their time limit) for its host
// keys with ssh-keyscan and has ssh-keygen print their fingerprints.
HostKeyScan scanHostKeys(const SshPowerOptions& options, const QString& host);

// Replaces what `knownHostsFile` knew of the scanned host by the scanned
// keys; the file is created (readable by its owner only) when missing.
bool trustHostKeys(const QString& knownHostsFile, const HostKeyScan& scan, QString& failure);

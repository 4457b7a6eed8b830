/*
 * Gives each hosts file test its own set of tables and recorded messages, plus helpers to find
 * fixtures and to read and write raw bytes.
 */
#pragma once

#include "core/hostinventory.h"
#include "core/hostregistry.h"
#include "fileformats/hostsfile.h"
#include "support/testservices.h"

#include <QFile>
#include <QString>

// The tables, the registry and the hosts file of one test, on recording services.
struct HostsFileFixture
{
    // The order matters: members are built top down, and the later ones take references to the
    // earlier ones.
    TestServices t;
    HostInventory inventory;
    HostRegistry registry{inventory, t.services};
    HostsFile hostsFile{t.services, registry, inventory};

    bool reported(const QString& marker) const
    {
        for (const RecordingPrompts::Message& m : t.prompts.messages) {
            if (m.text.contains(QStringLiteral(" in the function ") + marker))
                return true;
        }
        return false;
    }
};

inline QString hostsFixture(const QString& name)
{
    return QStringLiteral(ZUVO_TEST_DATA_DIR "/hosts/") + name;
}

inline QByteArray fileBytes(const QString& path)
{
    // A file that can't be opened gives the same empty result as an empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

#pragma once

#include "core/hostinventory.h"
#include "core/hostregistry.h"
#include "support/testservices.h"

#include <QSet>

#include <cstdio>
#include <cstdlib>

// One set of services for the whole run; every input gets fresh tables.
inline TestServices& fuzzServices()
{
    static TestServices* t = [] {
        auto* services = new TestServices;
        services->lines.reserve(0);
        return services;
    }();
    // The recorded lines would grow without end.
    t->lines.clear();
    t->prompts.messages.clear();
    return *t;
}

[[noreturn]] inline void fuzzFailure(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// The invariants of the tables that every reader must keep.
inline void checkTables(const HostInventory& inventory)
{
    const HostTable& hosts = inventory.hostTable;
    if (hosts.size() < 1)
        fuzzFailure("the host table is empty");
    if (inventory.hostCount != (hosts.size() == 1 && hosts.at(0).isBlank() ? 0 : hosts.size()))
        fuzzFailure("HostCount does not match the table");
    QSet<QString> macs;
    for (const HostRecord& host : hosts) {
        if (hosts.size() > 1 && host.isBlank())
            fuzzFailure("a blank slot beside hosts");
        const QString key = host.macAddress.toLower();
        if (!host.isBlank() && macs.contains(key))
            fuzzFailure("two hosts with one MAC address");
        macs.insert(key);
        if (host.timer[0] != WakeDay{})
            fuzzFailure("schedule slot 0 is not zero");
    }
    if (inventory.groupTable.isEmpty() || !inventory.groupTable.constLast().groupName.isEmpty())
        fuzzFailure("the group table has no empty spare");
}

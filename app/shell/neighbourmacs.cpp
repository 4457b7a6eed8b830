/*
 * Turns the neighbour table into an address-to-MAC map, reading the table anew on each call; the
 * two functions differ only in which entries they let through.
 */
#include "shell/neighbourmacs.h"

#include "scanner/neighbourtable.h"

NeighbourMacs readNeighbourMacs()
{
    NeighbourMacs macs;
    for (const NeighbourEntry& entry : readNeighbourTable()) {
        if (entry.complete())
            macs.insert(entry.address, entry.macAddress);
    }
    return macs;
}

NeighbourMacs readPresentNeighbourMacs()
{
    NeighbourMacs macs;
    for (const NeighbourEntry& entry : readNeighbourTable()) {
        if (entry.confirmsPresence())
            macs.insert(entry.address, entry.macAddress);
    }
    return macs;
}

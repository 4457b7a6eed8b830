#pragma once

#include "status/probepass.h"

// The complete entries of the system's neighbour table now, for the checks of who answered.
NeighbourMacs readNeighbourMacs();
// Only the entries confirmed lately (the neighbour answered the kernel's own query), for following
// hosts to new addresses: older entries may name an address the card left long ago.
NeighbourMacs readPresentNeighbourMacs();

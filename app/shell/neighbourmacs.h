#pragma once

#include "status/probepass.h"

// The complete entries of the system's neighbour table now, for the checks of who answered.
NeighbourMacs readNeighbourMacs();

#include "core/memorytuning.h"

// The Windows heap needs no tuning for this.
void tuneMemoryAllocator() {}

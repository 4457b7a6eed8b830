/*
 * Asks malloc for mmap and trim thresholds of 256 MiB each.
 */
#include "core/memorytuning.h"

#include <malloc.h>

void tuneMemoryAllocator()
{
    constexpr int Limit = 256 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, Limit);
    mallopt(M_TRIM_THRESHOLD, Limit);
}

#pragma once

// Keeps large, often regrown buffers (host tables of tens of thousands of
// hosts) in the heap instead of fresh memory mappings, whose page faults are
// costly on some kernels and sandboxes. Call once at program start.
void tuneMemoryAllocator();

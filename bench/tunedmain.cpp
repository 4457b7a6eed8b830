// The main of benchmarks that measure memory-heavy work: the allocator is
// tuned as zuvo tunes it at start.
#include "core/memorytuning.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    tuneMemoryAllocator();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

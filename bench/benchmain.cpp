// main() of the benchmark programs that need no setup of their own: the sandbox, then the benchmarks.
#include "benchsandbox.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    if (!enterBenchSandbox(argc > 0 ? argv[0] : "benchmark"))
        return RefusedExitCode;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

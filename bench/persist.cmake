zuvo_add_bench(bench_hostsfile SOURCES bench_hostsfile.cpp LIBS zuvo_persist)

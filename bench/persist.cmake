zuvo_add_bench(bench_hostsfile SOURCES bench_hostsfile.cpp tunedmain.cpp LIBS zuvo_persist)

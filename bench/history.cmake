# The history file: a realistic year of 1,000 hosts written through the store, its size and the write rate.
zuvo_add_bench(bench_historysize SOURCES bench_historysize.cpp LIBS zuvo_history zuvo_benchmain)

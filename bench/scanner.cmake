# The network scanner's sweep against arp-scan, on the virtual LAN of tests/lan.
zuvo_add_bench(bench_scan SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_scan.cpp LIBS zuvo_scanner zuvo_testlan)

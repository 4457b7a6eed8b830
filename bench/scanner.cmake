# The network scanner's sweep, and zuvo --scan against arp-scan as whole processes, on the virtual LAN of tests/lan.
zuvo_add_bench(bench_scan SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_scan.cpp LIBS zuvo_scanner zuvo_testlan Qt6::Test)
target_compile_definitions(bench_scan PRIVATE ZUVO_BIN_DIR="${ZUVO_BIN_DIR}")
add_dependencies(bench_scan zuvo)

# Waking 1,000 hosts, side by side with Debian's wakeonlan sending the same number of packets.
zuvo_add_bench(bench_wake SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_wake.cpp LIBS zuvo_wake Qt6::Network Qt6::Test)
target_compile_definitions(bench_wake PRIVATE ZUVO_BIN_DIR="${ZUVO_BIN_DIR}")
add_dependencies(bench_wake zuvo)

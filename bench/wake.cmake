# Waking 1,000 hosts, side by side with Debian's wakeonlan sending the same number of packets.
zuvo_add_bench(bench_wake SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_wake.cpp LIBS zuvo_wake Qt6::Network)

# Wake on demand in proxy mode on the virtual LAN: a client's first SYN to its connection established,
# the sleeping host's simulated boot subtracted (root only; needs curl and tests/ondemand's peer).
zuvo_add_bench(bench_ondemand SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_ondemand.cpp
               LIBS zuvo_ondemand zuvo_wake zuvo_testlan Qt6::Network)
target_compile_definitions(bench_ondemand PRIVATE ZUVO_ONDEMAND_PEER="$<TARGET_FILE:ondemandpeer>")
add_dependencies(bench_ondemand ondemandpeer)

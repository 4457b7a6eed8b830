# The status monitor's probe pass, and zuvo --status against fping as whole processes, on the virtual LAN of tests/lan.
zuvo_add_bench(bench_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_probe.cpp LIBS zuvo_status zuvo_testlan Qt6::Test)
target_compile_definitions(bench_probe PRIVATE ZUVO_BIN_DIR="${ZUVO_BIN_DIR}")
add_dependencies(bench_probe zuvo)
zuvo_add_bench(bench_probe_scale SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_probe_scale.cpp LIBS zuvo_status zuvo_testlan Qt6::Test)
target_compile_definitions(bench_probe_scale PRIVATE ZUVO_BIN_DIR="${ZUVO_BIN_DIR}")
add_dependencies(bench_probe_scale zuvo)
# A pass with two TCP check ports per host against nmap -sn -PS22,3389.
zuvo_add_bench(bench_portcheck SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_portcheck.cpp LIBS zuvo_status zuvo_testlan)
# 20 hosts that were Online among 5,000 silent on-link addresses: how soon a pass reconfirms them.
zuvo_add_bench(bench_probe_order SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_probe_order.cpp LIBS zuvo_status zuvo_scanner zuvo_testlan)

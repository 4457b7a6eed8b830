# The main window's host list with 10,000 hosts, on the offscreen platform.
zuvo_add_bench(bench_hostlist SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_hostlist.cpp LIBS zuvo_ui)
target_compile_definitions(bench_hostlist PRIVATE ZUVO_BIN_DIR="${ZUVO_BIN_DIR}")

# The search box and state filter of the main window's host list, keystroke by keystroke, 10,000 hosts.
zuvo_add_bench(bench_hostfilter SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_hostfilter.cpp LIBS zuvo_ui zuvo_testlan)
target_compile_definitions(bench_hostfilter PRIVATE ZUVO_BIN_DIR="${ZUVO_BIN_DIR}")

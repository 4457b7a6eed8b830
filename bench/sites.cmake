# Sites through a real mosquitto in a network namespace: 100,000 relay states applied by the central
# program against mosquitto_sub reading the same retained stream; wake command to packet latency.
zuvo_add_bench(bench_sites SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_sites.cpp LIBS zuvo_sites zuvo_testlan)

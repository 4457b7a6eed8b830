zuvo_add_bench(bench_macresolver SOURCES bench_macresolver.cpp
    LIBS zuvo_fileformats zuvo_pluginhost zuvo_ouiindex zuvo_benchmain)
target_compile_definitions(bench_macresolver PRIVATE ZUVO_PLUGIN_DIR="${ZUVO_BIN_DIR}/PlugIns")
add_dependencies(bench_macresolver zuvo_macresolver)

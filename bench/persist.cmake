zuvo_add_bench(bench_hostsfile SOURCES bench_hostsfile.cpp LIBS zuvo_fileformats zuvo_benchmain)

# The XML readers side by side.
find_package(PkgConfig REQUIRED)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
find_package(pugixml REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Xml)
zuvo_add_bench(bench_xmlreaders SOURCES bench_xmlreaders.cpp
               LIBS zuvo_fileformats pugixml::pugixml PkgConfig::EXPAT Qt6::Xml zuvo_benchmain)

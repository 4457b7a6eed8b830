# What keeps a fresh build short on a small machine, applied to every target that links zuvo_options
# once all targets exist (zuvo_tune_build at the end of the top-level CMakeLists.txt).
#
# Precompiled Qt headers. Parsing Qt's headers is most of the compile time of a small file, so two
# precompiled headers are built once and reused by every target that links zuvo_options: one with
# QtCore for the layers without widgets, one that adds QtGui and QtWidgets for those that link
# Qt6::Widgets anyway, so no target sees more of Qt than its link list gives it.
# GCC checks a precompiled header against the macros of each compile and falls back to the plain
# header when they differ (-Winvalid-pch says so), so a mismatch costs time, never correctness.
option(ZUVO_PCH "Build with precompiled Qt headers" ON)

# Unity build of the libraries: compiling the same Qt templates and inline functions once per batch of
# eight files instead of once per file halves the libraries' compile time even with the precompiled
# headers. The tests (one or two files each) are left alone.
option(ZUVO_UNITY "Compile the libraries' sources in batches (unity build)" ON)
# Files compiled on their own: each has a file-local helper named like one of another file of its
# library, which in one batch would be defined twice or hide the name the file means; menuwiring.cpp
# gives a class of a header a member of a file-local type, which GCC warns about in an included file.
set(ZUVO_UNITY_ALONE
    app/persist/hosttextline.cpp
    app/pluginhost/pluginhost.cpp
    app/pluginhost/shutdowndispatch.cpp
    app/serve/program/tokencommands.cpp
    app/shell/statusreport.cpp
    app/ui/mainwindow/menuwiring.cpp)

set(ZUVO_PCH_CORE_HEADERS
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject>
    <QPointer> <QProcess> <QRegularExpression> <QSet> <QSettings> <QString> <QStringList> <QTemporaryDir>
    <QTimer> <QVariant> <algorithm> <functional> <memory> <optional>)
set(ZUVO_PCH_WIDGETS_HEADERS
    <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox> <QFormLayout>
    <QGroupBox> <QHBoxLayout> <QIcon> <QLabel> <QLineEdit> <QListWidget> <QMenu> <QPainter> <QPushButton>
    <QSpinBox> <QTabWidget> <QVBoxLayout> <QWidget>)

# The first of `libraries` that target links, directly or through the libraries it links; empty when
# it links none of them.
function(zuvo_links_any target libraries out)
    set(seen "")
    set(queue ${target})
    set(found "")
    while(queue)
        list(POP_FRONT queue current)
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        if(current IN_LIST libraries)
            set(found ${current})
            break()
        endif()
        if(NOT TARGET ${current})
            continue()
        endif()
        get_target_property(imported ${current} IMPORTED)
        if(imported)
            continue()
        endif()
        get_target_property(type ${current} TYPE)
        set(links "")
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${current} LINK_LIBRARIES)
            if(direct)
                list(APPEND links ${direct})
            endif()
        endif()
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND links ${interface})
        endif()
        foreach(link ${links})
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(NOT link MATCHES "^\\$<")
                list(APPEND queue ${link})
            endif()
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every target defined in dir and below it.
function(zuvo_collect_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        zuvo_collect_targets(${subdir} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# AUTOMOC is on for every target, but a target with nothing for moc still pays for it: a moc pass over
# its files and the compile of an empty mocs_compilation.cpp with the precompiled header, about a second
# and a half each. Turns it off where none of the files AUTOMOC would read (the sources and the headers
# beside them) has a Qt meta-object macro or includes a .moc file.
function(zuvo_skip_needless_moc)
    zuvo_collect_targets(${PROJECT_SOURCE_DIR} targets)
    foreach(target ${targets})
        get_target_property(automoc ${target} AUTOMOC)
        get_target_property(type ${target} TYPE)
        if(NOT automoc OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(dir ${target} SOURCE_DIR)
        get_target_property(sources ${target} SOURCES)
        set(needed FALSE)
        foreach(source ${sources})
            if(source MATCHES "^\\$<")
                set(needed TRUE) # known only at generate time: leave it to AUTOMOC
                break()
            endif()
            get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
            get_filename_component(stem ${path} NAME_WLE)
            get_filename_component(folder ${path} DIRECTORY)
            foreach(file ${path} ${folder}/${stem}.h)
                if(EXISTS ${file} AND NOT IS_DIRECTORY ${file})
                    file(STRINGS ${file} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|#include [\"<][^\">]*\\.moc[\">]|#include [\"<]moc_")
                    if(hits)
                        set(needed TRUE)
                        break()
                    endif()
                endif()
            endforeach()
            if(needed)
                break()
            endif()
        endforeach()
        if(NOT needed)
            set_target_properties(${target} PROPERTIES AUTOMOC OFF)
        endif()
    endforeach()
endfunction()

# Called once every target exists.
function(zuvo_tune_build)
    zuvo_skip_needless_moc()
    if(ZUVO_UNITY)
        zuvo_collect_targets(${PROJECT_SOURCE_DIR} targets)
        foreach(target ${targets})
            get_target_property(type ${target} TYPE)
            get_target_property(links ${target} LINK_LIBRARIES)
            if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$" AND links AND "zuvo_options" IN_LIST links)
                set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
            endif()
        endforeach()
        foreach(file ${ZUVO_UNITY_ALONE})
            get_filename_component(folder ${PROJECT_SOURCE_DIR}/${file} DIRECTORY)
            while(NOT EXISTS ${folder}/CMakeLists.txt)
                get_filename_component(folder ${folder} DIRECTORY)
            endwhile()
            set_source_files_properties(${PROJECT_SOURCE_DIR}/${file} DIRECTORY ${folder}
                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endforeach()
    endif()
    if(ZUVO_PCH)
        zuvo_use_precompiled_headers()
    endif()
endfunction()

# Gives each compiled target that links zuvo_options the matching precompiled header.
function(zuvo_use_precompiled_headers)
    set(stub ${CMAKE_BINARY_DIR}/generated/zuvo_pch_stub.cpp)
    # Written only when it changes, so that configuring again rebuilds nothing.
    file(CONFIGURE OUTPUT ${stub} CONTENT "// The translation unit that builds a precompiled header.\n")
    add_library(zuvo_pch_core OBJECT ${stub})
    target_link_libraries(zuvo_pch_core PRIVATE zuvo_options Qt6::Core)
    target_precompile_headers(zuvo_pch_core PRIVATE ${ZUVO_PCH_CORE_HEADERS})
    add_library(zuvo_pch_widgets OBJECT ${stub})
    target_link_libraries(zuvo_pch_widgets PRIVATE zuvo_options Qt6::Widgets)
    target_precompile_headers(zuvo_pch_widgets PRIVATE ${ZUVO_PCH_CORE_HEADERS} ${ZUVO_PCH_WIDGETS_HEADERS})
    set_target_properties(zuvo_pch_core zuvo_pch_widgets PROPERTIES AUTOMOC OFF)

    zuvo_collect_targets(${PROJECT_SOURCE_DIR} targets)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
           OR target MATCHES "^zuvo_pch_")
            continue()
        endif()
        get_target_property(links ${target} LINK_LIBRARIES)
        if(NOT links OR NOT "zuvo_options" IN_LIST links)
            continue()
        endif()
        zuvo_links_any(${target} Qt6::Widgets widgets)
        if(widgets)
            target_precompile_headers(${target} REUSE_FROM zuvo_pch_widgets)
        else()
            target_precompile_headers(${target} REUSE_FROM zuvo_pch_core)
        endif()
    endforeach()
endfunction()

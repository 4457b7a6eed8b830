# Options shared by every target of the project.
add_library(zuvo_options INTERFACE)
target_compile_features(zuvo_options INTERFACE cxx_std_20)
target_compile_options(zuvo_options INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(zuvo_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
    QT_USE_QSTRINGBUILDER
    ZUVO_VERSION="${PROJECT_VERSION}")
# No include root for app/ here: each library of app/ brings its own folder (ZuvoLayers.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/ZuvoLayers.cmake)

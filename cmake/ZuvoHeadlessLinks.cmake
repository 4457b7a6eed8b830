# zuvo_check_headless_links(<target>...)
#
# Stops the configuration when one of the targets links Qt Gui or Widgets, directly or through any
# library it links: the layers below the window, zuvod and the plug-ins (without their dialogs parts)
# must run on a server that has no graphics stack at all. Needs cmake/ZuvoBuildTime.cmake.
function(zuvo_check_headless_links)
    foreach(target ${ARGN})
        zuvo_links_any(${target} "Qt6::Gui;Qt6::Widgets;Qt6::GuiPrivate;Qt6::WidgetsPrivate;Qt6::Svg" linked)
        if(linked)
            message(FATAL_ERROR "${target} links ${linked}: what runs without a window must not need Qt Gui or "
                                "Widgets (see docs/ARCHITECTURE.md).")
        endif()
    endforeach()
endfunction()

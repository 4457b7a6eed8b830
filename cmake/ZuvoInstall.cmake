# Installing the deliverables (`cmake --install build [--prefix P]`, or DESTDIR) and the
# Debian package (`make package`). Included last, when every deliverable's target exists.
include(GNUInstallDirs)

# The programs. zuvo finds its read-only files in ../share/quorvel beside its folder.
install(TARGETS zuvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET pellnor)
    install(TARGETS pellnor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The plug-ins, once they are part of the build.
set(ZUVO_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/quorvel/PlugIns)
foreach(plugin zuvo_wmishutdown zuvo_winshutdown zuvo_sshpower zuvo_macresolver)
    if(TARGET ${plugin})
        install(TARGETS ${plugin} LIBRARY DESTINATION ${ZUVO_INSTALL_PLUGINDIR})
    endif()
endforeach()

# Debian package. dpkg-shlibdeps finds the Qt libraries the programs link; the platform
# plug-ins Qt loads at run time are named here, since no linked library shows them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Tessvan")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Manage the computers of a network and wake them with Wake-on-LAN")
set(CPACK_PACKAGE_DESCRIPTION "Quorvel keeps a list of the hosts of a network, shows which are online, \
and wakes them by hand, by weekly timer or from the command line with the Wake-on-LAN magic packet.")
set(CPACK_PACKAGE_CONTACT "Quorvel team <quorvel@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqrencode4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, openssh-client")
# libmosquitto1 comes through the shared-library dependencies; the broker of the sites is the user's choice.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mosquitto")
include(CPack)

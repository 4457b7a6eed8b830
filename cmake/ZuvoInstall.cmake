# Installing the deliverables (`cmake --install build [--prefix P]`, or DESTDIR) and the Debian
# packages (`make package`). Included last, when every deliverable's target exists.
#
# Three packages, one component each:
#   quorvel-headless  zuvod, the language files, the plug-ins without dialogs, the systemd units, the
#                     manual page, completion, example settings: all a server or a relay needs
#   quorvel           the window program zuvo, the plug-ins with dialogs, its icons, menu entry and
#                     AppStream metainfo; it needs quorvel-headless for the files both read
#   pellnor           the console tool that shuts Windows computers down
include(GNUInstallDirs)

set(ZUVO_RELEASE_DATE 2027-01-05)
set(ZUVO_RELEASE_DATE_RFC2822 "Tue, 05 Jan 2027 00:00:00 +0000")
set(ZUVO_DEBIAN_VERSION ${PROJECT_VERSION}-1)
set(ZUVO_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/quorvel/PlugIns)

# The programs.
install(TARGETS zuvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)
install(TARGETS zuvod RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT headless)
if(TARGET pellnor)
    install(TARGETS pellnor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT pellnor)
endif()
# A plug-in's dialogs part (it links Qt Widgets) belongs to the window's package; the plug-ins serve zuvod too.
foreach(plugin zuvo_wmishutdown zuvo_wmishutdown_dialogs zuvo_winshutdown zuvo_winshutdown_dialogs zuvo_sshpower
               zuvo_sshpower_dialogs zuvo_macresolver)
    if(TARGET ${plugin})
        get_target_property(links ${plugin} LINK_LIBRARIES)
        if(Qt6::Widgets IN_LIST links)
            set(component window)
        else()
            set(component headless)
        endif()
        install(TARGETS ${plugin} LIBRARY DESTINATION ${ZUVO_INSTALL_PLUGINDIR} COMPONENT ${component})
    endif()
endforeach()

# The manual pages, made from the programs' own --help so that the two cannot drift apart.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ZUVO_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(ZUVO_MAN_PAGES)
foreach(program zuvo zuvod pellnor)
    if(TARGET ${program})
        set(page ${ZUVO_MAN_DIR}/${program}.1.gz)
        add_custom_command(OUTPUT ${page}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${ZUVO_MAN_DIR}
            COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/data/man/make-manpage.py
                    $<TARGET_FILE:${program}> ${program} ${PROJECT_VERSION} ${page}
            DEPENDS ${program} ${PROJECT_SOURCE_DIR}/data/man/make-manpage.py
            COMMENT "Writing the manual page of ${program}")
        list(APPEND ZUVO_MAN_PAGES ${page})
    endif()
endforeach()
add_custom_target(zuvo_manpages ALL DEPENDS ${ZUVO_MAN_PAGES})
install(FILES ${ZUVO_MAN_DIR}/zuvo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT window)
install(FILES ${ZUVO_MAN_DIR}/zuvod.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT headless)
if(TARGET pellnor)
    install(FILES ${ZUVO_MAN_DIR}/pellnor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT pellnor)
endif()

# What an admin reads and uses beside zuvod.
install(FILES ${PROJECT_SOURCE_DIR}/data/completion/zuvo.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME zuvod COMPONENT headless)
install(FILES ${PROJECT_SOURCE_DIR}/data/completion/zuvo.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME zuvo COMPONENT window)
install(FILES ${PROJECT_SOURCE_DIR}/data/completion/_zuvo DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions
    COMPONENT headless)
install(FILES ${PROJECT_SOURCE_DIR}/data/examples/server.conf ${PROJECT_SOURCE_DIR}/data/examples/relay.conf
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvel-headless/examples COMPONENT headless)

# The services: zuvod --serve for the system and for a user, and one relay per site.
install(FILES ${PROJECT_SOURCE_DIR}/data/systemd/zuvod.service ${PROJECT_SOURCE_DIR}/data/systemd/zuvod-relay@.service
    DESTINATION lib/systemd/system COMPONENT headless)
install(FILES ${PROJECT_SOURCE_DIR}/data/systemd/zuvod-user.service DESTINATION lib/systemd/user
    RENAME zuvod.service COMPONENT headless)
# Their user, made by systemd-sysusers at install and at boot.
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/sysusers.conf DESTINATION lib/sysusers.d RENAME quorvel.conf
    COMPONENT headless)

# The window's desktop parts.
configure_file(${PROJECT_SOURCE_DIR}/data/metainfo/org.tessvan.Quorvel.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/metainfo/org.tessvan.Quorvel.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/metainfo/org.tessvan.Quorvel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
    COMPONENT window)

# Each package's copyright and change log, where Debian looks for them.
configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog.Debian @ONLY)
set(ZUVO_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(OUTPUT ${ZUVO_CHANGELOG_GZ}
    COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/debian/changelog.Debian > ${ZUVO_CHANGELOG_GZ}
    DEPENDS ${PROJECT_SOURCE_DIR}/data/debian/changelog.in
    COMMENT "Packing the Debian change log")
add_custom_target(zuvo_changelog ALL DEPENDS ${ZUVO_CHANGELOG_GZ})
foreach(pair "window;quorvel" "headless;quorvel-headless" "pellnor;pellnor")
    list(GET pair 0 component)
    list(GET pair 1 package)
    install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright ${ZUVO_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

# Debian packages. dpkg-shlibdeps finds the libraries the programs link; the platform plug-ins Qt
# loads at run time are named here, since no linked library shows them.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL window headless pellnor)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Tessvan")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_CONTACT "Quorvel team <quorvel@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quorvel.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Stripped programs; their debug symbols go to the -dbgsym packages.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME quorvel)
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "quorvel-headless (= ${ZUVO_DEBIAN_VERSION}), qt6-qpa-plugins, libqrencode4")
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "xdg-utils, openssh-client, pellnor")
set(CPACK_COMPONENT_WINDOW_DESCRIPTION "manage the computers of a network and wake them with Wake-on-LAN
Quorvel keeps a list of the hosts of a network, shows which are online, and
wakes them by hand, by weekly timer or from the command line with the
Wake-on-LAN magic packet. This package holds the window program zuvo, its
plug-ins with their dialogs, the menu entry and the icons.")

set(CPACK_DEBIAN_HEADLESS_PACKAGE_NAME quorvel-headless)
set(CPACK_DEBIAN_HEADLESS_PACKAGE_RECOMMENDS "openssh-client")
# libmosquitto1 comes through the shared-library dependencies; the broker of the sites is the user's choice.
set(CPACK_DEBIAN_HEADLESS_PACKAGE_SUGGESTS "mosquitto")
set(CPACK_DEBIAN_HEADLESS_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/data/debian/headless/postinst ${PROJECT_SOURCE_DIR}/data/debian/headless/prerm
    ${PROJECT_SOURCE_DIR}/data/debian/headless/postrm)
set(CPACK_DEBIAN_HEADLESS_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_HEADLESS_DESCRIPTION "Wake-on-LAN host manager for servers, without a window
zuvod does what Quorvel's window program does wherever no window is needed:
wakes and shutdowns from cron or ssh, host states on the console, a network
scan, the web page and REST API as a service, and the relays of remote sites
over MQTT. It needs no display and no graphics libraries. systemd units for
the web server and for one relay per site are included.")

set(CPACK_DEBIAN_PELLNOR_PACKAGE_NAME pellnor)
set(CPACK_DEBIAN_PELLNOR_PACKAGE_SECTION admin)
set(CPACK_COMPONENT_PELLNOR_DESCRIPTION "shut Windows computers down over WS-Management
pellnor asks a Windows computer to log off, shut down, reboot or power off
through WS-Management over https, with Basic credentials or a Kerberos
ticket. Quorvel's WMI shutdown plug-in runs it.")
include(CPack)

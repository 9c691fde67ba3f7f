# Installation and the .deb: the executable, the desktop entry, the AppStream metainfo, the
# hicolor icons, and the Debian changelog and copyright that every package carries. The icon files are named here once: icons/<size>.png, drawn with the
# page's logo; data/placeholder-icons stands in for a size that is not there yet.
set(TARNWICK_ICON_SIZES 32 128 256 512)
set(TARNWICK_ICON_FILES)
foreach(size IN LISTS TARNWICK_ICON_SIZES)
  if(EXISTS ${PROJECT_SOURCE_DIR}/icons/${size}.png)
    list(APPEND TARNWICK_ICON_FILES ${PROJECT_SOURCE_DIR}/icons/${size}.png)
  else()
    list(APPEND TARNWICK_ICON_FILES ${PROJECT_SOURCE_DIR}/data/placeholder-icons/${size}.png)
  endif()
endforeach()
set(app_id com.tarnwick.Launcher)

install(TARGETS tarnwick-launcher RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/${app_id}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/${app_id}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The changelog and the manual page go in compressed the way Debian's tools do it (maximum,
# no name or time).
set(packaged_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
set(packaged_manual ${CMAKE_CURRENT_BINARY_DIR}/tarnwick-launcher.1.gz)
foreach(pair IN ITEMS "debian/changelog|${packaged_changelog}"
                      "tarnwick-launcher.1|${packaged_manual}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/data/${source} ${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/data/${source}
    VERBATIM)
endforeach()
add_custom_target(tarnwick_packaged_docs ALL DEPENDS ${packaged_changelog} ${packaged_manual})
install(FILES ${packaged_changelog} ${PROJECT_SOURCE_DIR}/data/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnwick-launcher)
install(FILES ${packaged_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
foreach(size icon IN ZIP_LISTS TARNWICK_ICON_SIZES TARNWICK_ICON_FILES)
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${app_id}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick-launcher)
set(CPACK_PACKAGE_VENDOR tarnwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "TarnwickLauncher: launcher front end for the Tarnwick community")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "launcher front end for the Tarnwick community
Players sign in, pick a citizen profile and a sector, tune the launch
options and follow the game's download and start in one window. The
downloads and the game itself are handled by the community's launcher
runtime service, which this program talks to over HTTP.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "tarnwick <launcher@tarnwick.invalid>")
# Not "games": the package holds no game, only the front end of the service that runs one.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Only the launcher's own files go into the package: the development service (component
# devservice) and test or tool targets stay out. One package made of the listed components.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified)
include(CPack)

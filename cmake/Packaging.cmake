# Where `cmake --install` puts the program and its files (FHS and freedesktop layout); the
# Debian package in debian/ is built from these same rules. The Windows build has neither the
# program's Qt nor these conventions; without the program, the menu entry and manual page
# would describe something that is not there.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT TORVANE_BUILD_GUI)
  return()
endif()

include(GNUInstallDirs)

set(torvane_dist_dir ${PROJECT_SOURCE_DIR}/src/app/dist)

install(TARGETS torvane-copia RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window module, in the program's private library folder where its RUNPATH looks.
install(TARGETS torvane-copia-dialog LIBRARY DESTINATION ${torvane_private_libdir})
install(FILES ${torvane_dist_dir}/torvane-copia.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${torvane_dist_dir}/torvane-copia.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${torvane_dist_dir}/torvane-copia.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${torvane_dist_dir}/torvane-copia.es.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/es/man1
  RENAME torvane-copia.1)
install(FILES ${TORVANE_GUIDE_HTML} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${TORVANE_GUIDE_DIR}/imagenes DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The package takes its version from debian/changelog: a version moved on here without a new
# entry there would be packaged under the old number.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog)
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog torvane_changelog_top LIMIT_COUNT 1)
if(NOT torvane_changelog_top MATCHES "^torvane-copia \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "debian/changelog has no entry for ${PROJECT_VERSION} on top")
endif()

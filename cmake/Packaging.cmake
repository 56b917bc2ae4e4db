# Where `cmake --install` puts the program and its files (FHS and freedesktop layout), and the
# Debian package that CPack builds from the same rules. The Windows build has neither the
# program's Qt nor these conventions; without the program, the menu entry, manual page and
# package would describe something that is not there.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT TORVANE_BUILD_GUI)
  return()
endif()

include(GNUInstallDirs)

set(torvane_dist_dir ${PROJECT_SOURCE_DIR}/src/app/dist)
set(torvane_dist_build_dir ${PROJECT_BINARY_DIR}/dist)
set(torvane_install_component torvane-copia)

find_program(TORVANE_GZIP gzip REQUIRED)

# Manual pages and changelogs go compressed, without the file name and time stamp that gzip
# would store, so that two builds of the same sources give the same package.
function(torvane_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${TORVANE_GZIP} ${source} ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
endfunction()

file(MAKE_DIRECTORY ${torvane_dist_build_dir})
torvane_gzip(${torvane_dist_dir}/torvane-copia.1 ${torvane_dist_build_dir}/torvane-copia.1.gz)
torvane_gzip(${torvane_dist_dir}/debian/changelog ${torvane_dist_build_dir}/changelog.gz)
add_custom_target(torvane_dist_files ALL
  DEPENDS ${torvane_dist_build_dir}/torvane-copia.1.gz ${torvane_dist_build_dir}/changelog.gz)

install(TARGETS torvane-copia
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${torvane_install_component})
# The window module, in the program's private library folder where its RUNPATH looks.
install(TARGETS torvane-copia-dialog
  LIBRARY DESTINATION ${torvane_private_libdir} COMPONENT ${torvane_install_component})

install(FILES ${torvane_dist_dir}/torvane-copia.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT ${torvane_install_component})
install(FILES ${torvane_dist_dir}/torvane-copia.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  COMPONENT ${torvane_install_component})
install(FILES ${torvane_dist_build_dir}/torvane-copia.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${torvane_install_component})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${torvane_dist_dir}/debian/copyright
  ${torvane_dist_build_dir}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT ${torvane_install_component})
install(DIRECTORY ${torvane_dist_dir}/examples/
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT ${torvane_install_component})

set(TORVANE_PACKAGE_MAINTAINER "Equipo de torvane-copia <torvane-copia@example.org>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvane-copia)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TORVANE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Only our own install rules end up in the package, whatever else the build installs.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};${torvane_install_component};/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dated full backups of the Torvane 2000 SQL Server database")
# CPack keeps the line breaks of the long description; Debian wants its lines under 80.
set(CPACK_PACKAGE_DESCRIPTION [[
torvane-copia has a Microsoft SQL Server write a full backup of the Torvane
2000 database into a file named after the date and time of the run, in a folder
that the operator chooses. Its Spanish dialog lists the SQL Servers of the
network and finds the application's database. The word EJECUCIONAUTOMATICA
runs the backup unattended, for cron or a systemd timer, with an exit status
that tells the outcome.

The machine-wide settings live in /var/lib/torvane2000, writable by the members
of the group torvane.]])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TORVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# adduser for the maintainer scripts; Qt's Spanish texts for the window's standard buttons and
# the folder dialog; the metric-compatible fonts the window is laid out for. The FreeTDS ODBC
# driver is what reaches SQL Server here, but another SQL Server ODBC driver serves as well.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, qt6-translations-l10n, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "tdsodbc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${torvane_dist_dir}/debian/postinst ${torvane_dist_dir}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The changelog in the package must speak of the version being packaged; nothing else would
# notice when the project's version moves on without it.
file(CONFIGURE OUTPUT ${torvane_dist_build_dir}/CheckChangelog.cmake CONTENT [[
file(STRINGS "@torvane_dist_dir@/debian/changelog" top LIMIT_COUNT 1)
if(NOT top MATCHES "^torvane-copia \\(@PROJECT_VERSION@\\) ")
  message(FATAL_ERROR "src/app/dist/debian/changelog has no entry for @PROJECT_VERSION@ on top")
endif()
]] @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${torvane_dist_build_dir}/CheckChangelog.cmake)

include(CPack)

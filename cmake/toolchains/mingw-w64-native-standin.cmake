# The stand-in server is a Linux program. The Windows tests start it on the host through Wine
# and reach it over loopback (Wine's odbc32 hands ODBC calls to the host's unixODBC and the
# FreeTDS driver), so the cross build builds it natively, in a build tree of its own, and
# offers it as the imported program tds-standin.
include(ExternalProject)

set(torvane_native_dir ${CMAKE_BINARY_DIR}/native)
ExternalProject_Add(native-standin
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${torvane_native_dir}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_BUILD_TESTS=OFF -DTORVANE_BUILD_STANDIN=ON
             -DTORVANE_BUILD_GUI=OFF -DTORVANE_WARNINGS_AS_ERRORS=${TORVANE_WARNINGS_AS_ERRORS}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${torvane_native_dir} --target tds-standin
  BUILD_BYPRODUCTS ${torvane_native_dir}/bin/tds-standin
  BUILD_ALWAYS TRUE
  INSTALL_COMMAND "")

add_executable(tds-standin IMPORTED GLOBAL)
set_target_properties(tds-standin PROPERTIES IMPORTED_LOCATION ${torvane_native_dir}/bin/tds-standin)
add_dependencies(tds-standin native-standin)

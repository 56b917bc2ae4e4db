# Answers find_package() in the cross build for the packages that Debian ships for the build
# machine only: GoogleTest is compiled from the sources of the googletest package (they define
# the same GTest:: targets as the installed package), and the header-only nlohmann JSON is
# taken from the host's headers, through a folder that holds nothing else, so that no other
# host header can shadow one of MinGW's.
set(TORVANE_GOOGLETEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest sources to compile for the cross build")
set(TORVANE_NLOHMANN_JSON_INCLUDE_DIR /usr/include/nlohmann
    CACHE PATH "The host's nlohmann JSON headers, for the cross build")

macro(torvane_provide_host_package method package)
  if("${package}" STREQUAL "GTest")
    if(NOT TARGET GTest::gtest)
      set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
      add_subdirectory(${TORVANE_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/_deps/googletest
                       EXCLUDE_FROM_ALL SYSTEM)
    endif()
    set(GTest_FOUND TRUE)
  elseif("${package}" STREQUAL "nlohmann_json" AND EXISTS ${TORVANE_NLOHMANN_JSON_INCLUDE_DIR})
    if(NOT TARGET nlohmann_json::nlohmann_json)
      set(torvane_json_include ${CMAKE_BINARY_DIR}/_deps/nlohmann_json/include)
      file(MAKE_DIRECTORY ${torvane_json_include})
      file(CREATE_LINK ${TORVANE_NLOHMANN_JSON_INCLUDE_DIR} ${torvane_json_include}/nlohmann
           SYMBOLIC)
      add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
      set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${torvane_json_include})
    endif()
    set(nlohmann_json_FOUND TRUE)
  endif()
endmacro()

cmake_language(SET_DEPENDENCY_PROVIDER torvane_provide_host_package
               SUPPORTED_METHODS FIND_PACKAGE)

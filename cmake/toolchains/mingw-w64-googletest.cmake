# Answers find_package(GTest) in the cross build by compiling GoogleTest from the sources
# that Debian's googletest package installs; they define the same GTest:: targets as the
# installed package.
set(TORVANE_GOOGLETEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest sources to compile for the cross build")

macro(torvane_provide_googletest method package)
  if("${package}" STREQUAL "GTest")
    if(NOT TARGET GTest::gtest)
      set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
      add_subdirectory(${TORVANE_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/_deps/googletest
                       EXCLUDE_FROM_ALL SYSTEM)
    endif()
    set(GTest_FOUND TRUE)
  endif()
endmacro()

cmake_language(SET_DEPENDENCY_PROVIDER torvane_provide_googletest SUPPORTED_METHODS FIND_PACKAGE)

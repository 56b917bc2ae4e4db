# What a library lets its users include, enforced by the compiler: no target sees `src/`.
#
#   torvane_library_headers(<target> [PRIVATE <header>...])
#
# called in the library's own folder. The folder's headers are linked into
# `<build>/include/<target>/<folder>/`, exported, so `#include "<folder>/X.h"` keeps working for
# the library and for whatever links it, directly or through a PUBLIC link. The PRIVATE ones
# (those that bring in a platform header: windows.h, sql.h, ...) go to
# `<build>/include-private/<target>/<folder>/` instead, which only the library's own sources
# see, and its tests through the INTERFACE target `<target>_private`. The `layers.includes` test
# fails when an exported header reaches a platform header.
function(torvane_library_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "PRIVATE")
  get_filename_component(folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  foreach(header IN LISTS ARG_PRIVATE)
    if(NOT header IN_LIST headers)
      message(FATAL_ERROR "${target}: no header ${folder}/${header} to keep private")
    endif()
  endforeach()
  list(REMOVE_ITEM headers ${ARG_PRIVATE})

  get_target_property(type ${target} TYPE)
  set(public_dir "${CMAKE_BINARY_DIR}/include/${target}")
  _torvane_link_headers("${public_dir}/${folder}" ${headers})
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${public_dir}")
  else()
    target_include_directories(${target} PUBLIC "${public_dir}")
  endif()

  set(private_dir "${CMAKE_BINARY_DIR}/include-private/${target}")
  _torvane_link_headers("${private_dir}/${folder}" ${ARG_PRIVATE})
  if(ARG_PRIVATE)
    target_include_directories(${target} PRIVATE "${private_dir}")
    add_library(${target}_private INTERFACE)
    target_include_directories(${target}_private INTERFACE "${private_dir}")
    target_link_libraries(${target}_private INTERFACE ${target})
  endif()
endfunction()

# Links (copies where the file system has none) to the current folder's headers, and no other
# entry: a header removed or made private leaves no stale way in.
function(_torvane_link_headers into)
  set(headers ${ARGN})
  file(GLOB present RELATIVE "${into}" "${into}/*")
  foreach(entry IN LISTS present)
    if(NOT entry IN_LIST headers)
      file(REMOVE "${into}/${entry}")
    endif()
  endforeach()
  foreach(header IN LISTS headers)
    file(MAKE_DIRECTORY "${into}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${header}" "${into}/${header}"
         RESULT failed SYMBOLIC)
    if(failed)
      # A copy is refreshed, and the build configured again, whenever its header changes.
      configure_file("${CMAKE_CURRENT_SOURCE_DIR}/${header}" "${into}/${header}" COPYONLY)
    endif()
  endforeach()
endfunction()

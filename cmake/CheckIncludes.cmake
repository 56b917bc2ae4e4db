# Fails when an include runs against the layers (see docs/architecture.md):
#   cmake -DSOURCE_DIR=<tree> -P cmake/CheckIncludes.cmake
# - a core library includes only the libraries below it;
# - no core library includes Qt;
# - a header that brings in a platform header (windows.h, sql.h, ...), directly or through
#   another such header, is private to its library: only that library and its own tests
#   include it, so the platform's names never reach a library's users.
# - the form apart from any window (form/) is free of Qt and of any platform header, includes
#   only the core libraries listed for it, and no core library includes it;
# - the two windows (dialog/ with Qt, win32dialog/) stand side by side on the form and the
#   core: neither includes the other;
# - the stand-in shares no code with the product.
# A folder of src/ not listed below is a window or the program: it may include any core
# library and the form, and no core library may include it.

cmake_minimum_required(VERSION 3.25)

set(core_layers common settings dbaccess backup startup discovery)
set(allowed_common "")
set(allowed_settings common)
set(allowed_dbaccess common)
set(allowed_backup common settings dbaccess)
set(allowed_startup common settings)
set(allowed_discovery common dbaccess)
set(form_layer form)
set(allowed_form common settings dbaccess backup discovery)
set(window_layers dialog win32dialog)

set(platform_header_regex
    "^(windows|winsock2|ws2tcpip|shlobj|shellapi|commctrl|sql|sqlext|sqltypes|odbcinst)\\.h$")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp"
     "${SOURCE_DIR}/tests/*.h" "${SOURCE_DIR}/tests/*.cpp"
     "${SOURCE_DIR}/bench/*.h" "${SOURCE_DIR}/bench/*.cpp"
     "${SOURCE_DIR}/standin/*.h" "${SOURCE_DIR}/standin/*.cpp")
file(GLOB product_layers LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*")

# Each file's includes, as "q:<path>" for quoted ones and "a:<path>" for angled ones.
foreach(file IN LISTS sources)
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(includes "")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      list(APPEND includes "q:${CMAKE_MATCH_1}")
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      list(APPEND includes "a:${CMAKE_MATCH_1}")
    endif()
  endforeach()
  string(MAKE_C_IDENTIFIER "${file}" id)
  set("includes_${id}" "${includes}")
endforeach()

# The private headers: those reaching a platform header, until no more are found.
set(private "")
set(changed TRUE)
while(changed)
  set(changed FALSE)
  foreach(file IN LISTS sources)
    if(NOT file MATCHES "^src/.*\\.h$")
      continue()
    endif()
    string(REGEX REPLACE "^src/" "" name "${file}")
    if(name IN_LIST private)
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${file}" id)
    foreach(include IN LISTS "includes_${id}")
      string(SUBSTRING "${include}" 2 -1 target)
      if((include MATCHES "^a:" AND target MATCHES "${platform_header_regex}")
         OR (include MATCHES "^q:" AND target IN_LIST private))
        list(APPEND private "${name}")
        set(changed TRUE)
        break()
      endif()
    endforeach()
  endforeach()
endwhile()

set(faults "")
foreach(file IN LISTS sources)
  string(REGEX MATCH "^(src|tests|bench|standin)/([^/]+)/" _ "${file}")
  set(tree "${CMAKE_MATCH_1}")
  set(folder "${CMAKE_MATCH_2}")
  string(MAKE_C_IDENTIFIER "${file}" id)
  foreach(include IN LISTS "includes_${id}")
    string(SUBSTRING "${include}" 2 -1 target)
    if(tree STREQUAL "src" AND (folder IN_LIST core_layers OR folder STREQUAL form_layer))
      if(include MATCHES "^a:Q")
        list(APPEND faults "${file}: ${folder} includes no Qt (<${target}>)")
      endif()
      if(include MATCHES "^q:([^/]+)/" AND NOT CMAKE_MATCH_1 STREQUAL folder)
        set(layer "${CMAKE_MATCH_1}")
        if(NOT layer IN_LIST allowed_${folder})
          list(APPEND faults "${file}: ${folder} may not include ${target}")
        endif()
      endif()
    endif()
    if(tree STREQUAL "src" AND folder STREQUAL form_layer AND include MATCHES "^a:"
       AND target MATCHES "${platform_header_regex}")
      list(APPEND faults "${file}: the form includes no platform header (<${target}>)")
    endif()
    if(tree STREQUAL "src" AND folder IN_LIST window_layers AND include MATCHES "^q:([^/]+)/")
      set(layer "${CMAKE_MATCH_1}")
      if(layer IN_LIST window_layers AND NOT layer STREQUAL folder)
        list(APPEND faults "${file}: the windows stand side by side (${target})")
      endif()
    endif()
    if(file MATCHES "^standin/" AND include MATCHES "^q:([^/]+)/" AND CMAKE_MATCH_1 IN_LIST product_layers)
      list(APPEND faults "${file}: the stand-in shares no code with the product (${target})")
    endif()
    if(include MATCHES "^q:" AND target IN_LIST private)
      string(REGEX MATCH "^[^/]+" owner "${target}")
      if(NOT folder STREQUAL owner)
        list(APPEND faults "${file}: ${target} is private to ${owner}")
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Includes against the layers:\n${text}")
endif()
list(LENGTH sources checked)
message(STATUS "${checked} files checked, no include against the layers")

# What the compiler cannot see about the includes (see docs/architecture.md):
#   cmake -DSOURCE_DIR=<tree> -DBUILD_DIR=<build tree> -P cmake/CheckIncludes.cmake
# The compiler holds the layers themselves: a library exports only its own headers
# (cmake/LibraryHeaders.cmake), so including a library it does not link, or a header another
# library keeps private, fails to compile. What is left:
# - neither the core nor the form apart from any window (form/) includes Qt, even if a link
#   ever brought Qt's headers within reach;
# - a header that brings in a platform header (windows.h, sql.h, ...), directly or through
#   another such header, is not exported: its library names it PRIVATE, so the platform's
#   names never reach the library's users;
# - the stand-in shares no code with the product.

cmake_minimum_required(VERSION 3.25)

# The libraries under both windows.
set(qt_free_layers common settings dbaccess backup startup discovery form)

set(platform_header_regex
    "^(windows|winsock2|ws2tcpip|shlobj|shellapi|commctrl|sql|sqlext|sqltypes|odbcinst)\\.h$")

if(NOT SOURCE_DIR OR NOT BUILD_DIR)
  message(FATAL_ERROR "SOURCE_DIR or BUILD_DIR is not set")
endif()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp"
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
  string(REGEX MATCH "^(src|standin)/([^/]+)/" _ "${file}")
  set(folder "${CMAKE_MATCH_2}")
  string(MAKE_C_IDENTIFIER "${file}" id)
  foreach(include IN LISTS "includes_${id}")
    string(SUBSTRING "${include}" 2 -1 target)
    if(file MATCHES "^src/" AND folder IN_LIST qt_free_layers AND include MATCHES "^a:Q")
      list(APPEND faults "${file}: ${folder} includes no Qt (<${target}>)")
    endif()
    if(file MATCHES "^standin/" AND include MATCHES "^q:([^/]+)/" AND CMAKE_MATCH_1 IN_LIST product_layers)
      list(APPEND faults "${file}: the stand-in shares no code with the product (${target})")
    endif()
  endforeach()
endforeach()

# The exported headers: <build>/include/<target>/<folder>/<header>.
file(GLOB exported RELATIVE "${BUILD_DIR}/include" "${BUILD_DIR}/include/*/*/*.h")
if(NOT exported)
  message(FATAL_ERROR "${BUILD_DIR}/include holds no exported headers")
endif()
foreach(header IN LISTS exported)
  string(REGEX MATCH "[^/]+/[^/]+$" name "${header}")
  if(name IN_LIST private)
    string(REGEX MATCH "^[^/]+" owner "${name}")
    list(APPEND faults
      "src/${name} brings in a platform header and is exported: name it PRIVATE in src/${owner}/CMakeLists.txt")
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Includes against the layers:\n${text}")
endif()
list(LENGTH sources checked)
message(STATUS "${checked} files checked, no include against the layers")

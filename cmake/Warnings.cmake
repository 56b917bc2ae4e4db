# One INTERFACE target carries the warning flags; every library and program links it.
add_library(torvane_warnings INTERFACE)
target_compile_options(torvane_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual>
  $<$<BOOL:${TORVANE_WARNINGS_AS_ERRORS}>:-Werror>)

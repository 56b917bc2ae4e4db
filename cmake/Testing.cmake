include(GoogleTest)

# Server discovery broadcasts unless told otherwise; no test may ever do that.
set(TORVANE_TEST_ENVIRONMENT "TORVANE_SSRP_TARGETS=127.0.0.1:1")

# A GoogleTest executable whose cases CTest runs one by one; cases that share something no
# two may use at once (a display that tests search by window title) name it as RESOURCE_LOCK.
function(torvane_gtest target)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "LABELS;ENVIRONMENT" ${ARGN})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main torvane_warnings)
  set(lock)
  if(ARG_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${TORVANE_TEST_ENVIRONMENT};${ARG_ENVIRONMENT}" LABELS "${ARG_LABELS}"
               SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" ${lock})
endfunction()

# Any other test command, with the same guarded environment. An entry whose cases were all
# skipped shows as skipped: a GoogleTest executable linked with gtest_skip_main ends with
# status 77, and QtTest's totals say that nothing passed or failed.
function(torvane_add_test name)
  cmake_parse_arguments(ARG "" "" "COMMAND;LABELS;ENVIRONMENT" ${ARGN})
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${TORVANE_TEST_ENVIRONMENT};${ARG_ENVIRONMENT}" LABELS "${ARG_LABELS}"
    SKIP_RETURN_CODE 77
    SKIP_REGULAR_EXPRESSION "Totals: 0 passed, 0 failed, [1-9][0-9]* skipped")
endfunction()

# A libFuzzer target, built only in the clang "fuzz" preset; scripts/fuzz runs each briefly.
function(torvane_fuzzer name)
  if(NOT TORVANE_BUILD_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} torvane_warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

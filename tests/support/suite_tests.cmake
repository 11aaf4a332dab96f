# Runs at ctest time, included from a test program's include file (see
# kestrovane_add_suite_tests in tests/CMakeLists.txt): lists the program's
# tests and adds one ctest entry per test suite, which runs that suite's tests
# in one process (--gtest_filter=Suite.*). The list is made again whenever the
# program or this script is newer than it.
#
# Set by the include file: SUITE_CMAKE (the cmake program), SUITE_PROGRAM, SUITE_LIST (the file written),
# SUITE_LAUNCHER (a command put before the program, may be empty),
# SUITE_ENVIRONMENT, SUITE_BASE_TIMEOUT and SUITE_TEST_TIMEOUT (seconds: a
# suite gets the base plus this much per test). A suite's cost is its number
# of tests, so that a cold run starts the large suites first and no long one
# is left to run alone at the end.

if(NOT EXISTS "${SUITE_PROGRAM}")
  add_test("${SUITE_PROGRAM}_NOT_BUILT" "${SUITE_PROGRAM}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${SUITE_LIST}" OR "${SUITE_PROGRAM}" IS_NEWER_THAN "${SUITE_LIST}"
    OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${SUITE_LIST}")
  execute_process(
    COMMAND "${SUITE_CMAKE}" -E env ${SUITE_ENVIRONMENT} ${SUITE_LAUNCHER} "${SUITE_PROGRAM}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE listed
    TIMEOUT 120)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "Cannot list the tests of ${SUITE_PROGRAM} (${listed}):\n${listing}\n${listing_errors}")
  endif()
  # A suite line is "Suite." (with a comment on typed suites); its tests
  # follow, indented.
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites)
  set(counts)
  set(current "")
  set(count 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
      if(current)
        list(APPEND suites "${current}")
        list(APPEND counts ${count})
      endif()
      set(current "${CMAKE_MATCH_1}")
      set(count 0)
    elseif(line MATCHES "^  [A-Za-z_]")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(current)
    list(APPEND suites "${current}")
    list(APPEND counts ${count})
  endif()
  set(content "")
  foreach(suite count IN ZIP_LISTS suites counts)
    math(EXPR timeout "${SUITE_BASE_TIMEOUT} + ${SUITE_TEST_TIMEOUT} * ${count}")
    string(APPEND content
      "add_test([==[${suite}]==] ${SUITE_LAUNCHER} [==[${SUITE_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES ENVIRONMENT [==[${SUITE_ENVIRONMENT}]==] TIMEOUT ${timeout}"
      " COST ${count})\n")
  endforeach()
  file(WRITE "${SUITE_LIST}" "${content}")
endif()
include("${SUITE_LIST}")

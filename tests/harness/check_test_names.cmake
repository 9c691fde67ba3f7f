# Fails when a registered test's name is not stable from one listing to the next: a printed
# parameter ("GetParam() = …", "<n>-byte object <…>" with heap addresses) or a blank in it.
# Every parameterised suite names its cases (INSTANTIATE_TEST_SUITE_P's name generator).
#   cmake -DCTEST=<ctest> -DBUILD_DIR=<build> -P check_test_names.cmake
execute_process(COMMAND ${CTEST} --test-dir ${BUILD_DIR} -N
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest -N failed (${status})")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" names "${listing}")
list(LENGTH names count)
if(count EQUAL 0)
  message(FATAL_ERROR "ctest -N listed no tests")
endif()
set(unstable "")
foreach(line IN LISTS names)
  string(REGEX REPLACE "^Test +#[0-9]+: " "" name "${line}")
  if(name MATCHES "GetParam|-byte object| ")
    string(APPEND unstable "\n  ${name}")
  endif()
endforeach()
if(unstable)
  message(FATAL_ERROR "test names that carry a parameter's printed value or a blank:${unstable}")
endif()
message(STATUS "${count} test names, none with a printed parameter")

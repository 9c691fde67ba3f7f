# tarnwick_add_test(<name> SOURCES ... [LIBS ...] LABELS ... TIMEOUT <seconds>)
# One GoogleTest executable per module, registered as one CTest test.
function(tarnwick_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    message(FATAL_ERROR "tarnwick_add_test(${name}): TIMEOUT is required")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE tarnwick_core GTest::gtest_main ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  # The thread sanitizer reads only its own variable; elsewhere this has no effect.
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan.supp")
endfunction()

include(GoogleTest)

# tarnwick_register_cases(<target> LABELS ... TIMEOUT <seconds> [ENVIRONMENT ...])
# Registers every case of a GoogleTest executable as its own CTest test, named
# "<target>.<Suite>.<Case>", so a failure names the case and a label filter picks cases.
# A parameterised case keeps GoogleTest's own name ("<Instance>/<Suite>.<Case>/<name>",
# the name from the suite's name generator): NO_PRETTY_VALUES leaves out the printed
# parameter, which for a struct is its bytes, heap addresses included, and would make two
# listings differ. check_test_names.cmake fails on a name that still carries one.
# The cases are listed after each build; their labels, time-out and environment are set by
# a second script that CTest reads after the list, because the discovery step would split a
# list value such as "native;concurrency" into separate arguments.
function(tarnwick_register_cases target)
  cmake_parse_arguments(T "" "TIMEOUT" "LABELS;ENVIRONMENT" ${ARGN})
  if(NOT T_TIMEOUT)
    message(FATAL_ERROR "tarnwick_register_cases(${target}): TIMEOUT is required")
  endif()
  # Cross-built cases run under Wine (CMAKE_CROSSCOMPILING_EMULATOR) and carry one label.
  if(WIN32)
    set(T_LABELS windows)
  endif()
  # The thread sanitizer reads only its own variable; elsewhere this has no effect.
  list(APPEND T_ENVIRONMENT "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/harness/tsan.supp")
  gtest_discover_tests(${target} TEST_PREFIX "${target}." TEST_LIST ${target}_cases
                       NO_PRETTY_VALUES DISCOVERY_TIMEOUT 120)
  set(properties "${CMAKE_CURRENT_BINARY_DIR}/${target}_case_properties.cmake")
  file(WRITE "${properties}"
       "if(${target}_cases)\n"
       "  set_tests_properties(\${${target}_cases} PROPERTIES\n"
       "    LABELS [==[${T_LABELS}]==] TIMEOUT ${T_TIMEOUT}\n"
       "    ENVIRONMENT [==[${T_ENVIRONMENT}]==])\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${properties}")
endfunction()

# tarnwick_add_test(<name> SOURCES ... [LIBS ...] LABELS ... TIMEOUT <seconds> [ENVIRONMENT ...])
# One GoogleTest executable per module, linked with the core library; each case is a test.
function(tarnwick_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE tarnwick_core GTest::gtest_main ${T_LIBS})
  tarnwick_register_cases(${name} LABELS ${T_LABELS} TIMEOUT ${T_TIMEOUT}
                          ENVIRONMENT ${T_ENVIRONMENT})
endfunction()

# Sets `out` to TRUE when a test can run against a real Secret Service on a private bus
# (tests/harness/with_keyring.sh): the libsecret side is built and dbus-run-session,
# gnome-keyring-daemon and secret-tool are found (DBUS_RUN_SESSION and the others are left
# in the cache for the tests' commands). Otherwise FALSE, with one warning naming `what`.
function(tarnwick_find_keyring_tools out what)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT TARGET tarnwick_keyring_secret)
    return()
  endif()
  find_program(DBUS_RUN_SESSION dbus-run-session)
  find_program(GNOME_KEYRING_DAEMON gnome-keyring-daemon)
  find_program(SECRET_TOOL secret-tool)
  if(NOT DBUS_RUN_SESSION OR NOT GNOME_KEYRING_DAEMON OR NOT SECRET_TOOL)
    message(WARNING "${what} skipped: dbus-run-session, gnome-keyring-daemon or secret-tool missing")
    return()
  endif()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# The Windows launcher's executable and window (label windows): its resources read back
# with pefile, and the window run under Wine on a private Xvfb screen with a window manager
# (window.test.mjs, through run_wine_window_tests.sh), against the recording peer and the
# development service (a Linux program, TARNWICK_LINUX_DEVSERVICE).
if(NOT TARGET TarnwickLauncher)
  return()
endif()

# The system's Python, which has Debian's pefile (python3-pefile).
find_program(TARNWICK_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
add_test(NAME windows_resources
         COMMAND ${TARNWICK_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/check_resources.py
                 $<TARGET_FILE:TarnwickLauncher> ${PROJECT_VERSION})
set_tests_properties(windows_resources PROPERTIES LABELS windows TIMEOUT 60)

# What another program or the system does to the window, and what Win32 says of it.
add_executable(window_poke window_poke.cpp)
target_compile_definitions(window_poke PRIVATE UNICODE _UNICODE)
target_link_libraries(window_poke PRIVATE user32 gdi32)
target_link_options(window_poke PRIVATE -static)

# The launcher with the scripted web view in place of WebView2's: same main, window and host.
add_executable(tarnwick-window-scripted WIN32 ${PROJECT_SOURCE_DIR}/src/main.cpp
               scripted_web_view.cpp ${PROJECT_SOURCE_DIR}/src/host_gtk/no_embedded_ui.cpp)
target_link_libraries(tarnwick-window-scripted PRIVATE tarnwick_win_resources tarnwick_win_host)
target_compile_definitions(tarnwick-window-scripted PRIVATE TARNWICK_DEV_SERVER=0)
target_link_options(tarnwick-window-scripted PRIVATE -static)

find_program(NODE_EXECUTABLE node)
find_program(XVFB_RUN xvfb-run)
find_program(MUTTER mutter)
find_program(XDOTOOL xdotool)
if(NOT NODE_EXECUTABLE OR NOT XVFB_RUN OR NOT MUTTER OR NOT XDOTOOL OR NOT TARNWICK_LINUX_DEVSERVICE)
  message(WARNING "Windows window tests skipped: node, xvfb-run, mutter, xdotool or the Linux development service missing")
  return()
endif()
add_test(NAME windows_window
         COMMAND ${PROJECT_SOURCE_DIR}/tests/harness/run_wine_window_tests.sh
                 ${CMAKE_CURRENT_SOURCE_DIR}/window.test.mjs)
set_tests_properties(windows_window PROPERTIES
  LABELS windows
  TIMEOUT 600
  ENVIRONMENT "TARNWICK_WINDOW_POKE=$<TARGET_FILE:window_poke>;TARNWICK_WINDOW_LAUNCHER=$<TARGET_FILE:tarnwick-window-scripted>;TARNWICK_LAUNCHER_EXE=$<TARGET_FILE:TarnwickLauncher>;TARNWICK_DEVSERVICE=${TARNWICK_LINUX_DEVSERVICE}")

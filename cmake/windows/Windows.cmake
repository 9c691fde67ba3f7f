# Everything the Windows cross build does differently, in one place: its libraries in the
# build tree's cross root, the Linux build of the tools that run during the build, and the
# Wine prefix that CTest runs the .exe tests in (label `windows`). Included by the top
# CMakeLists.txt when the toolchain file cmake/windows/mingw-w64.cmake is in use.
include(${CMAKE_CURRENT_LIST_DIR}/Dependencies.cmake)

# Wine: one prefix inside the build tree; `wine-run` runs a program in it and CTest puts
# it before every cross-built test program.
set(TARNWICK_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
set(TARNWICK_WINE_RUN "${CMAKE_BINARY_DIR}/wine-run")
set(CMAKE_CROSSCOMPILING_EMULATOR "${TARNWICK_WINE_RUN}")

# The tools that run during the build (the asset embedder) and the Linux test programs that
# drive Windows programs from outside come from a Linux build of this same tree, made in
# the build tree's linux-tools/ and rebuilt as their sources change.
include(ExternalProject)
set(TARNWICK_LINUX_TOOLS_DIR "${CMAKE_BINARY_DIR}/linux-tools")
set(linux_tools embed_assets bridge_test tarnwick-devservice)
ExternalProject_Add(linux_tools
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${TARNWICK_LINUX_TOOLS_DIR}"
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_BUILD_HOST=OFF
             -DTARNWICK_BUILD_UI=OFF -DTARNWICK_BUILD_BENCH=OFF
             -DTARNWICK_BUILD_TESTS=ON
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${linux_tools}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS "${TARNWICK_LINUX_TOOLS_DIR}/tools/embed_assets/embed_assets"
                   "${TARNWICK_LINUX_TOOLS_DIR}/tests/integration/bridge_test"
                   "${TARNWICK_LINUX_TOOLS_DIR}/devservice/tarnwick-devservice")
add_executable(embed_assets IMPORTED GLOBAL)
set_target_properties(embed_assets PROPERTIES
  IMPORTED_LOCATION "${TARNWICK_LINUX_TOOLS_DIR}/tools/embed_assets/embed_assets")
add_dependencies(embed_assets linux_tools)
# The development service, a Linux program, for the tests that drive the Windows launcher.
set(TARNWICK_LINUX_DEVSERVICE "${TARNWICK_LINUX_TOOLS_DIR}/devservice/tarnwick-devservice")

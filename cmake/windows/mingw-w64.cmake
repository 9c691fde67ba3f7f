# Cross-compiling for Windows x64 with Debian's mingw-w64 (posix threads) on Linux.
# Libraries come only from the cross root in the build tree (cmake/windows/Dependencies.cmake
# builds them there), never from the Linux system: find_package and find_library search
# only it, and pkg-config reads only its .pc files.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The build tree's cross root; try_compile projects get the same one.
if(NOT TARNWICK_CROSS_ROOT)
  set(TARNWICK_CROSS_ROOT "${CMAKE_BINARY_DIR}/cross-root")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARNWICK_CROSS_ROOT)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${TARNWICK_CROSS_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_LIBDIR} "${TARNWICK_CROSS_ROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Every program is linked statically: Wine (and a player's machine) has no mingw runtime
# DLLs, and a program missing one ends with status 53 before printing anything.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

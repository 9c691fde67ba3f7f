# The Windows build's libraries, made once per build tree into its cross root
# (${TARNWICK_CROSS_ROOT}) before the project looks for them. Debian ships no mingw builds of
# them, so each is built here with the same toolchain from Debian's own sources:
#   googletest      from /usr/src/googletest (the googletest package)
#   brotli, curl    from their Debian source packages (apt-get source; needs the deb-src
#                   entries scripts/install-deps adds); curl with Schannel, HTTP only
#   nlohmann-json   its header and CMake files copied from the Linux package, alone: the
#                   whole of /usr/include would bring glibc's headers into the cross build
# A library is rebuilt only when its stamp (source folder and options) changes, so a second
# configure of the same tree builds nothing. Logs: ${deps_dir}/<name>.log.

set(deps_dir "${CMAKE_BINARY_DIR}/cross-deps")
file(MAKE_DIRECTORY "${deps_dir}/src" "${TARNWICK_CROSS_ROOT}")

# The source folder of Debian source package `package`, fetched with apt-get source on
# first use; its path in `out_var`.
function(tarnwick_debian_source package out_var)
  file(GLOB found LIST_DIRECTORIES true "${deps_dir}/src/${package}-[0-9]*")
  list(FILTER found EXCLUDE REGEX "\\.(tar|dsc|asc|xz|gz)")
  if(NOT found)
    message(STATUS "Windows dependencies: apt-get source ${package}")
    execute_process(COMMAND apt-get source -q ${package}
                    WORKING_DIRECTORY "${deps_dir}/src"
                    RESULT_VARIABLE status
                    OUTPUT_FILE "${deps_dir}/${package}-source.log"
                    ERROR_FILE "${deps_dir}/${package}-source.log")
    file(GLOB found LIST_DIRECTORIES true "${deps_dir}/src/${package}-[0-9]*")
    list(FILTER found EXCLUDE REGEX "\\.(tar|dsc|asc|xz|gz)")
    if(NOT status EQUAL 0 OR NOT found)
      message(FATAL_ERROR
        "apt-get source ${package} failed (see ${deps_dir}/${package}-source.log); it needs "
        "the deb-src entries that scripts/install-deps adds, then apt-get update")
    endif()
  endif()
  list(GET found 0 dir)
  set(${out_var} "${dir}" PARENT_SCOPE)
endfunction()

# Configures, builds and installs one CMake project into the cross root unless its stamp
# says the same source and options are there already.
#   tarnwick_cross_build(<name> SOURCE <dir> [TARGETS <t>...] [ARGS <cache args>...])
# With TARGETS only those are built and nothing is installed (the caller copies files).
function(tarnwick_cross_build name)
  cmake_parse_arguments(D "" "SOURCE" "TARGETS;ARGS" ${ARGN})
  set(stamp_text "${D_SOURCE}|${D_TARGETS}|${D_ARGS}|${CMAKE_TOOLCHAIN_FILE}")
  set(stamp "${deps_dir}/${name}.stamp")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" previous)
    if(previous STREQUAL stamp_text)
      return()
    endif()
  endif()
  message(STATUS "Windows dependencies: building ${name} (log: ${deps_dir}/${name}.log)")
  set(build "${deps_dir}/build/${name}")
  file(REMOVE_RECURSE "${build}")
  set(log "${deps_dir}/${name}.log")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${D_SOURCE}" -B "${build}" -G Ninja
            "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}"
            "-DTARNWICK_CROSS_ROOT=${TARNWICK_CROSS_ROOT}"
            "-DCMAKE_INSTALL_PREFIX=${TARNWICK_CROSS_ROOT}"
            -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF ${D_ARGS}
    RESULT_VARIABLE status OUTPUT_FILE "${log}" ERROR_FILE "${log}")
  if(status EQUAL 0)
    set(targets)
    if(D_TARGETS)
      set(targets --target ${D_TARGETS})
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} --build "${build}" ${targets}
                    RESULT_VARIABLE status OUTPUT_FILE "${log}.build" ERROR_FILE "${log}.build")
    file(READ "${log}.build" build_log)
    file(APPEND "${log}" "${build_log}")
    file(REMOVE "${log}.build")
  endif()
  if(status EQUAL 0 AND NOT D_TARGETS)
    execute_process(COMMAND ${CMAKE_COMMAND} --install "${build}"
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "building ${name} for Windows failed; its log: ${log}")
  endif()
  file(WRITE "${stamp}" "${stamp_text}")
endfunction()

# nlohmann-json: header only.
if(NOT EXISTS "${TARNWICK_CROSS_ROOT}/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake")
  file(COPY /usr/include/nlohmann DESTINATION "${TARNWICK_CROSS_ROOT}/include")
  file(COPY /usr/share/cmake/nlohmann_json DESTINATION "${TARNWICK_CROSS_ROOT}/share/cmake")
endif()

if(TARNWICK_BUILD_TESTS)
  tarnwick_cross_build(googletest SOURCE /usr/src/googletest)
endif()

# brotli: its static libraries under the names its .pc files give (-lbrotlidec), since a
# static link looks for libbrotlidec.a; the shared ones are not built. With static libraries
# only, the .pc files' private requirement (libbrotlicommon) must be linked by everyone.
tarnwick_debian_source(brotli brotli_source)
tarnwick_cross_build(brotli SOURCE "${brotli_source}" ARGS -DBROTLI_DISABLE_TESTS=ON
                     TARGETS brotlicommon-static brotlidec-static brotlienc-static)
if(NOT EXISTS "${TARNWICK_CROSS_ROOT}/lib/libbrotlidec.a"
   OR "${deps_dir}/brotli.stamp" IS_NEWER_THAN "${TARNWICK_CROSS_ROOT}/lib/libbrotlidec.a")
  file(COPY "${brotli_source}/c/include/brotli" DESTINATION "${TARNWICK_CROSS_ROOT}/include")
  foreach(part common dec enc)
    file(COPY_FILE "${deps_dir}/build/brotli/libbrotli${part}-static.a"
         "${TARNWICK_CROSS_ROOT}/lib/libbrotli${part}.a")
    file(READ "${deps_dir}/build/brotli/libbrotli${part}.pc" pc_text)
    string(REPLACE "Requires.private:" "Requires:" pc_text "${pc_text}")
    file(WRITE "${TARNWICK_CROSS_ROOT}/lib/pkgconfig/libbrotli${part}.pc" "${pc_text}")
  endforeach()
endif()

# curl: HTTP over Windows' own TLS (Schannel); no other protocol, and no library beside
# the system's.
tarnwick_debian_source(curl curl_source)
tarnwick_cross_build(curl SOURCE "${curl_source}" ARGS
  -DCURL_USE_SCHANNEL=ON -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF
  -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF
  -DENABLE_MANUAL=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_DISABLE_LDAP=ON)

# tarnwick_embedded_page(<out_var>): the page built with `npm run build` in ui/ into
# ${CMAKE_BINARY_DIR}/ui-dist when its sources change (target tarnwick_ui_dist), then the
# asset table generated from that output by the embedder; the table's source file in
# <out_var>, for the launcher executable of either host. Without TARNWICK_BUILD_UI the
# table is empty (no_embedded_ui.cpp). Call it in the folder of the executable that
# compiles the table. The page is the same on every platform: the Windows build makes it
# with Linux's npm and embeds it with the Linux build of the embedder.
function(tarnwick_embedded_page out_var)
  if(TARNWICK_BUILD_UI)
    find_program(NPM_EXECUTABLE npm REQUIRED)
    set(ui_dir ${PROJECT_SOURCE_DIR}/ui)
    set(TARNWICK_UI_DIST ${CMAKE_BINARY_DIR}/ui-dist CACHE INTERNAL "UI build output")
    set(ui_stamp ${CMAKE_BINARY_DIR}/ui-dist.stamp)
    file(GLOB ui_entries CONFIGURE_DEPENDS LIST_DIRECTORIES true ${ui_dir}/*)
    set(ui_inputs)
    foreach(entry IN LISTS ui_entries)
      get_filename_component(name ${entry} NAME)
      if(name MATCHES "^(node_modules|dist|coverage|tests|test-results|playwright-report|\\..*)$")
        continue()
      endif()
      if(IS_DIRECTORY ${entry})
        file(GLOB_RECURSE files CONFIGURE_DEPENDS ${entry}/*)
        list(APPEND ui_inputs ${files})
      else()
        list(APPEND ui_inputs ${entry})
      endif()
    endforeach()
    # The page's build-time settings are taken from the environment when configuring and
    # handed to the page build from here, so the page is rebuilt whenever a configure sees
    # different values (an unchanged source tree would otherwise keep the old ones).
    set(ui_settings_env)
    set(ui_settings_text)
    foreach(name IN ITEMS TARNWICK_SITE_URL TARNWICK_INVITE_URL TARNWICK_KEY_LABEL
                          TARNWICK_ORIGIN_FALLBACK TARNWICK_AGENT_FALLBACK)
      list(APPEND ui_settings_env "${name}=$ENV{${name}}")
      string(APPEND ui_settings_text "${name}=$ENV{${name}}\n")
    endforeach()
    set(ui_settings_file ${CMAKE_BINARY_DIR}/ui-settings.txt)
    file(CONFIGURE OUTPUT ${ui_settings_file} CONTENT "${ui_settings_text}" @ONLY)
    if("$ENV{TARNWICK_SITE_URL}$ENV{TARNWICK_INVITE_URL}$ENV{TARNWICK_KEY_LABEL}" STREQUAL "")
      message(STATUS "Page settings: the demo defaults (set TARNWICK_* when configuring a build for players)")
    else()
      message(STATUS "Page settings: site '$ENV{TARNWICK_SITE_URL}', invite '$ENV{TARNWICK_INVITE_URL}'")
    endif()
    add_custom_command(
      OUTPUT ${ui_stamp}
      COMMAND ${CMAKE_COMMAND} -E env ${ui_settings_env}
              ${NPM_EXECUTABLE} run build -- --outDir ${TARNWICK_UI_DIST} --emptyOutDir
      COMMAND ${CMAKE_COMMAND} -E touch ${ui_stamp}
      WORKING_DIRECTORY ${ui_dir}
      DEPENDS ${ui_inputs} ${ui_settings_file}
      COMMENT "Building the page (npm run build)"
      VERBATIM)
    add_custom_target(tarnwick_ui_dist DEPENDS ${ui_stamp})
    set(assets ${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_ui_assets.cpp)
    add_custom_command(
      OUTPUT ${assets}
      COMMAND embed_assets ${TARNWICK_UI_DIST} ${assets} embedded_ui_assets
      DEPENDS ${ui_stamp} embed_assets
      COMMENT "Embedding the page"
      VERBATIM)
    set(${out_var} ${assets} PARENT_SCOPE)
  else()
    set(${out_var} ${PROJECT_SOURCE_DIR}/src/host_gtk/no_embedded_ui.cpp PARENT_SCOPE)
  endif()
endfunction()

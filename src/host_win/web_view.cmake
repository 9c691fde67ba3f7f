# tarnwick_web_view: the WebView2 web view behind host_win/web_view.h, built against the SDK
# header restored into the build tree (cmake/webview2). Without the SDK it is the stand-in
# that stops the launcher with the set-up failure, and the web view tests say they are
# skipped. tarnwick_place_webview2_loader(<target>) copies the SDK's WebView2Loader.dll
# beside a program that hosts the web view: the host loads it from its own folder.
include(${PROJECT_SOURCE_DIR}/cmake/webview2/WebView2Sdk.cmake)
include(${PROJECT_SOURCE_DIR}/src/host_gtk/embed_scripts.cmake)

set(web_view_generated ${CMAKE_CURRENT_BINARY_DIR}/generated)
tarnwick_embed_scripts(${web_view_generated}/host_win/host_win_scripts.h
  kPageChannelScript=${PROJECT_SOURCE_DIR}/src/host_gtk/page_channel.js
  kPageChannelRelayWebView2Script=${CMAKE_CURRENT_LIST_DIR}/page_channel_relay_webview2.js
  kLinkClickScript=${PROJECT_SOURCE_DIR}/src/host_gtk/link_click.js)

if(TARNWICK_WEBVIEW2_FOUND)
  add_library(tarnwick_web_view STATIC
    ${CMAKE_CURRENT_LIST_DIR}/web_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/webview2_loader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/opener_win.cpp)
  # The SDK's header as a system header: it is MSVC's, with pragmas GCC warns about.
  target_include_directories(tarnwick_web_view SYSTEM PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/sdk_shim ${TARNWICK_WEBVIEW2_INCLUDE_DIR})
  target_include_directories(tarnwick_web_view PRIVATE ${web_view_generated})
  # SHCreateMemStream (shlwapi), ShellExecuteExW (shell32), CoTaskMemFree (ole32).
  target_link_libraries(tarnwick_web_view PUBLIC tarnwick_host_logic tarnwick_keyring tarnwick_core
                        shlwapi shell32 ole32 uuid)
else()
  add_library(tarnwick_web_view STATIC ${CMAKE_CURRENT_LIST_DIR}/no_web_view.cpp)
  target_link_libraries(tarnwick_web_view PUBLIC tarnwick_core)
endif()
target_include_directories(tarnwick_web_view PUBLIC ${PROJECT_SOURCE_DIR}/src)

function(tarnwick_place_webview2_loader target)
  if(TARNWICK_WEBVIEW2_FOUND)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TARNWICK_WEBVIEW2_LOADER_DLL}
              $<TARGET_FILE_DIR:${target}>/WebView2Loader.dll
      VERBATIM)
  endif()
endfunction()

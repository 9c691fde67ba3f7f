# The WebView2 SDK (the Microsoft.Web.WebView2 NuGet package: WebView2.h and the loader DLL),
# restored once into the build tree by the .NET client from the download-only project beside
# this file, and kept there: a later configure finds it and asks nothing.
# Sets TARNWICK_WEBVIEW2_FOUND, and with it TARNWICK_WEBVIEW2_INCLUDE_DIR (WebView2.h) and
# TARNWICK_WEBVIEW2_LOADER_DLL (the x64 WebView2Loader.dll). When the package cannot be
# restored, configuring says so in one line and goes on without the web view host.
set(TARNWICK_WEBVIEW2_VERSION 1.0.2903.40)
set(sdk_root ${CMAKE_BINARY_DIR}/webview2-sdk)
set(sdk_package ${sdk_root}/packages/microsoft.web.webview2/${TARNWICK_WEBVIEW2_VERSION})
set(TARNWICK_WEBVIEW2_INCLUDE_DIR ${sdk_package}/build/native/include)
set(TARNWICK_WEBVIEW2_LOADER_DLL ${sdk_package}/build/native/x64/WebView2Loader.dll)

set(why "")
if(NOT EXISTS ${TARNWICK_WEBVIEW2_INCLUDE_DIR}/WebView2.h OR NOT EXISTS ${TARNWICK_WEBVIEW2_LOADER_DLL})
  find_program(DOTNET_EXECUTABLE dotnet)
  if(NOT DOTNET_EXECUTABLE)
    set(why "no dotnet client on this machine")
  else()
    # A copy of the project in the build tree, so that restore's obj/ stays out of the sources.
    configure_file(${CMAKE_CURRENT_LIST_DIR}/webview2-sdk.csproj ${sdk_root}/project/webview2-sdk.csproj COPYONLY)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
              ${DOTNET_EXECUTABLE} restore ${sdk_root}/project/webview2-sdk.csproj
              --packages ${sdk_root}/packages --nologo
      RESULT_VARIABLE restored
      OUTPUT_VARIABLE restore_output
      ERROR_VARIABLE restore_output
      TIMEOUT 300)
    if(NOT restored EQUAL 0)
      string(REGEX MATCH "error [^\n]*" first_error "${restore_output}")
      if(first_error STREQUAL "")
        set(first_error "exit status ${restored}")  # the client did not run
      endif()
      set(why "dotnet restore failed: ${first_error}")
      file(WRITE ${sdk_root}/restore.log "${restore_output}")
    endif()
  endif()
endif()

# Cache variables, so the tests' folder sees them too.
set(TARNWICK_WEBVIEW2_INCLUDE_DIR ${TARNWICK_WEBVIEW2_INCLUDE_DIR} CACHE INTERNAL "WebView2.h's folder")
set(TARNWICK_WEBVIEW2_LOADER_DLL ${TARNWICK_WEBVIEW2_LOADER_DLL} CACHE INTERNAL "WebView2Loader.dll")
if(EXISTS ${TARNWICK_WEBVIEW2_INCLUDE_DIR}/WebView2.h AND EXISTS ${TARNWICK_WEBVIEW2_LOADER_DLL})
  set(TARNWICK_WEBVIEW2_FOUND TRUE CACHE INTERNAL "WebView2 SDK restored")
  message(STATUS "WebView2 SDK ${TARNWICK_WEBVIEW2_VERSION}: ${sdk_package}")
else()
  set(TARNWICK_WEBVIEW2_FOUND FALSE CACHE INTERNAL "WebView2 SDK restored")
  if(why STREQUAL "")
    set(why "the package has no WebView2.h or x64 WebView2Loader.dll")
  endif()
  set(TARNWICK_WEBVIEW2_MISSING_WHY "${why}" CACHE INTERNAL "why the WebView2 SDK is missing")
  message(WARNING "WebView2 SDK ${TARNWICK_WEBVIEW2_VERSION} not restored (${why}): the launcher is built without its web view, and the web view tests are skipped")
endif()

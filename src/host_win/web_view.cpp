// The WebView2 web view. Threads: everything here runs on the UI thread, in its
// single-threaded apartment: WebView2 calls every handler there, and every answer from the
// I/O thread (a service command's reply) comes back through Host::post_to_ui before it
// touches the web view. Nothing runs inside a WebView2 call that could re-enter it: the
// window commands, the opener and the stop after failures are posted first.
//
// Start-up: the loader from the executable's folder, the environment with the data folder as
// its profile, then the controller: a composition controller drawing into a DirectComposition
// visual of the window (the page's transparent background shows the desktop), or, where the
// system has no DirectComposition, the windowed controller. The scripts are added next, and
// only once WebView2 says they are in place does the first navigation start, so the page
// channel exists before any page script runs.
#include <windows.h>
// The SDK's header after windows.h.
#include <WebView2.h>
#include <dcomp.h>
#include <shlwapi.h>
#include <windowsx.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "app_config.h"
#include "core/wide_text.h"
#include "host_logic/app_files.h"
#include "host_logic/call_handler.h"
#include "host_logic/crash_reloads.h"
#include "host_logic/data_folder.h"
#include "host_logic/origin.h"
#include "host_logic/page_message.h"
#include "host_win/com.h"
#include "host_win/host_win_scripts.h"
#include "host_win/opener_win.h"
#include "host_win/web_view.h"
#include "host_win/webview2_loader.h"
#include "keyring/credential_store.h"
#include "login_api/state.h"
#include "shell/host.h"

namespace tarnwick::win {

namespace {

// How long the exit waits for the browser process once the controller is closed: it writes
// the page's local storage on its way out.
constexpr DWORD kBrowserEndsWithin = 5000;  // ms

// The text of a string WebView2 allocated, which it leaves to the caller to free.
std::string take_text(LPWSTR text) {
  if (text == nullptr) return {};
  std::string out = to_utf8(text);
  CoTaskMemFree(text);
  return out;
}

// The page channel, its relay over web messages and the link-click script, as one script: one
// completion to wait for before the first navigation. The page reads `drawing`; WebView2
// always composites (on the GPU, or in Chromium's software compositor), so it is "gpu".
std::wstring document_script() {
  std::string script = "{\nconst drawingPath = \"gpu\";\n";
  script += kPageChannelScript;
  script += "\n}\n";
  script += kPageChannelRelayWebView2Script;
  script += "\n";
  script += kLinkClickScript;
  return to_wide(script);
}

using CreateDeviceFunction = HRESULT(WINAPI*)(IUnknown*, REFIID, void**);

class WebView2Host {
 public:
  WebView2Host(LoginApiState& state, Host& host, const HostConfig& config, WebViewWindow window)
      : state_(state),
        host_(host),
        config_(config),
        window_(std::move(window)),
        facilities_{
            .window = [this](WindowCommand command, Reply reply) { run_window(command, reply); },
            .keyring = [this](KeyringCommand command,
                              Reply reply) { run_keyring(command, std::move(reply)); },
            .open_url = [this](const OpenUrlRequest& request,
                               Reply reply) { run_opener(request, std::move(reply)); },
        } {}

  // False after the window was told of a set-up failure.
  bool start() {
    auto loader = load_webview2_loader();
    if (!loader) return fail(loader.error());
    auto folder = data_folder();
    if (!folder) return fail(folder.error());
    keyring_ = std::make_unique<CredentialStore>(*folder);
    const std::wstring profile = to_wide(*folder);
    auto done = callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [this](HRESULT result, ICoreWebView2Environment* environment) {
          on_environment(result, environment);
          return S_OK;
        });
    const HRESULT started = (*loader)(nullptr, profile.c_str(), nullptr, done.get());
    if (FAILED(started))
      return fail(hresult_text("cannot start the WebView2 environment", started));
    return !failed_;
  }

  void resize(const RECT& client) {
    bounds_ = client;
    if (controller_) controller_->put_Bounds(client);
  }

  bool handle_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    if (message == WM_SETFOCUS && controller_) {
      controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      result = 0;
      return true;
    }
    if (!composition_) return false;
    if (message == WM_SETCURSOR && LOWORD(lparam) == HTCLIENT) {
      HCURSOR cursor = nullptr;
      if (SUCCEEDED(composition_->get_Cursor(&cursor)) && cursor != nullptr) {
        SetCursor(cursor);
        result = TRUE;
        return true;
      }
      return false;
    }
    return forward_mouse(message, wparam, lparam, result);
  }

  void close_and_wait() {
    if (closed_) return;
    closed_ = true;
    HANDLE browser = nullptr;
    UINT32 pid = 0;
    if (webview_ && SUCCEEDED(webview_->get_BrowserProcessId(&pid)) && pid != 0) {
      browser = OpenProcess(SYNCHRONIZE, FALSE, pid);
    }
    if (controller_) controller_->Close();
    webview_.reset();
    composition_.reset();
    controller_.reset();
    environment_.reset();
    if (browser == nullptr) return;
    const ULONGLONG give_up = GetTickCount64() + kBrowserEndsWithin;
    bool ended = false;
    while (!ended) {
      const ULONGLONG now = GetTickCount64();
      if (now >= give_up) break;
      const DWORD woke = MsgWaitForMultipleObjects(1, &browser, FALSE,
                                                   static_cast<DWORD>(give_up - now), QS_ALLINPUT);
      if (woke == WAIT_OBJECT_0) {
        ended = true;
      } else if (woke == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
      } else {
        break;
      }
    }
    CloseHandle(browser);
    if (!ended) {
      std::fprintf(stderr,
                   "warning: the web view's browser process still runs; local storage "
                   "may be lost\n");
    }
  }

 private:
  bool fail(const std::string& why) {
    if (!failed_) {
      failed_ = true;
      window_.setup_failed(why);
    }
    return false;
  }

  void on_environment(HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || environment == nullptr) {
      fail(hresult_text("cannot create the WebView2 environment", result));
      return;
    }
    environment_ = ComPtr<ICoreWebView2Environment>::share(environment);
    if (auto composing = environment_.as<ICoreWebView2Environment3>(IID_ICoreWebView2Environment3);
        composing && make_visual()) {
      auto done = callback<ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler>(
          IID_ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler,
          [this](HRESULT made, ICoreWebView2CompositionController* controller) {
            if (FAILED(made) || controller == nullptr) {
              fail(hresult_text("cannot create the WebView2 controller", made));
              return S_OK;
            }
            composition_ = ComPtr<ICoreWebView2CompositionController>::share(controller);
            composition_->put_RootVisualTarget(visual_.get());
            on_controller(composition_.as<ICoreWebView2Controller>(IID_ICoreWebView2Controller));
            return S_OK;
          });
      const HRESULT started =
          composing->CreateCoreWebView2CompositionController(window_.hwnd, done.get());
      if (FAILED(started)) fail(hresult_text("cannot create the WebView2 controller", started));
      return;
    }
    auto done = callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [this](HRESULT made, ICoreWebView2Controller* controller) {
          if (FAILED(made) || controller == nullptr) {
            fail(hresult_text("cannot create the WebView2 controller", made));
            return S_OK;
          }
          on_controller(ComPtr<ICoreWebView2Controller>::share(controller));
          return S_OK;
        });
    const HRESULT started = environment_->CreateCoreWebView2Controller(window_.hwnd, done.get());
    if (FAILED(started)) fail(hresult_text("cannot create the WebView2 controller", started));
  }

  // The DirectComposition tree the composition controller draws into: one visual at the
  // root of the window's target. False where the system has no DirectComposition.
  bool make_visual() {
    HMODULE dcomp = LoadLibraryExW(L"dcomp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    auto create = dcomp ? reinterpret_cast<CreateDeviceFunction>(reinterpret_cast<void*>(
                              GetProcAddress(dcomp, "DCompositionCreateDevice2")))
                        : nullptr;
    if (create == nullptr ||
        FAILED(create(nullptr, __uuidof(IDCompositionDevice),
                      reinterpret_cast<void**>(composition_device_.put()))) ||
        FAILED(composition_device_->CreateTargetForHwnd(window_.hwnd, TRUE,
                                                        composition_target_.put())) ||
        FAILED(composition_device_->CreateVisual(visual_.put())) ||
        FAILED(composition_target_->SetRoot(visual_.get())) ||
        FAILED(composition_device_->Commit())) {
      composition_device_.reset();
      composition_target_.reset();
      visual_.reset();
      return false;
    }
    return true;
  }

  void on_controller(ComPtr<ICoreWebView2Controller> controller) {
    controller_ = std::move(controller);
    if (!controller_ || FAILED(controller_->get_CoreWebView2(webview_.put())) || !webview_) {
      fail("the WebView2 controller has no web view");
      return;
    }
    // Transparent where the page paints nothing; WebView2 takes only alpha 0 or 255.
    if (auto tinted = controller_.as<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2)) {
      tinted->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{0, 0, 0, 0});
    }
    // Files dropped on the window are not opened (the navigation lock refuses them too).
    if (auto drops = controller_.as<ICoreWebView2Controller4>(IID_ICoreWebView2Controller4)) {
      drops->put_AllowExternalDrop(FALSE);
    }
    controller_->put_Bounds(bounds_);
    controller_->put_IsVisible(TRUE);
    apply_settings();
    subscribe();
    auto added = callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
        [this](HRESULT result, LPCWSTR) {
          if (FAILED(result)) {
            fail(hresult_text("cannot add the page channel script", result));
            return S_OK;
          }
          navigate_first();
          return S_OK;
        });
    const HRESULT started =
        webview_->AddScriptToExecuteOnDocumentCreated(document_script().c_str(), added.get());
    if (FAILED(started)) fail(hresult_text("cannot add the page channel script", started));
  }

  void apply_settings() {
    ComPtr<ICoreWebView2Settings> settings;
    if (FAILED(webview_->get_Settings(settings.put())) || !settings) return;
    const BOOL development = config_.dev_server_is_app ? TRUE : FALSE;
    settings->put_IsScriptEnabled(TRUE);
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_AreDevToolsEnabled(development);
    settings->put_AreDefaultContextMenusEnabled(development);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDefaultScriptDialogsEnabled(TRUE);
  }

  void navigate_first() {
    if (!webview_) return;
    const std::wstring page =
        to_wide(config_.dev_server_is_app ? app_config::kDevServerPage : app_config::kStartPage);
    const HRESULT started = webview_->Navigate(page.c_str());
    if (FAILED(started)) fail(hresult_text("cannot load the page", started));
  }

  void subscribe() {
    EventRegistrationToken token{};
    // Only the application origin's host is served; a folder mapping would serve from disk
    // and a registered scheme would be another origin.
    const std::wstring filter = to_wide(std::string(app_config::kAppOrigin) + "/*");
    webview_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    webview_->add_WebResourceRequested(
        callback<ICoreWebView2WebResourceRequestedEventHandler>(
            IID_ICoreWebView2WebResourceRequestedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
              serve(args);
              return S_OK;
            })
            .get(),
        &token);
    webview_->add_WebMessageReceived(
        callback<ICoreWebView2WebMessageReceivedEventHandler>(
            IID_ICoreWebView2WebMessageReceivedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
              receive(args);
              return S_OK;
            })
            .get(),
        &token);
    auto lock = callback<ICoreWebView2NavigationStartingEventHandler>(
        IID_ICoreWebView2NavigationStartingEventHandler,
        [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
          LPWSTR uri = nullptr;
          args->get_Uri(&uri);
          if (!is_app_uri(take_text(uri), config_.dev_server_is_app)) args->put_Cancel(TRUE);
          return S_OK;
        });
    webview_->add_NavigationStarting(lock.get(), &token);
    webview_->add_FrameNavigationStarting(lock.get(), &token);
    webview_->add_NewWindowRequested(
        callback<ICoreWebView2NewWindowRequestedEventHandler>(
            IID_ICoreWebView2NewWindowRequestedEventHandler,
            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
              args->put_Handled(TRUE);  // and no window given: none opens
              return S_OK;
            })
            .get(),
        &token);
    webview_->add_ProcessFailed(
        callback<ICoreWebView2ProcessFailedEventHandler>(
            IID_ICoreWebView2ProcessFailedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
              COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
              args->get_ProcessFailedKind(&kind);
              on_process_failed(kind);
              return S_OK;
            })
            .get(),
        &token);
    if (composition_) {
      composition_->add_CursorChanged(
          callback<ICoreWebView2CursorChangedEventHandler>(
              IID_ICoreWebView2CursorChangedEventHandler,
              [this](ICoreWebView2CompositionController*, IUnknown*) {
                HCURSOR cursor = nullptr;
                if (SUCCEEDED(composition_->get_Cursor(&cursor)) && cursor != nullptr) {
                  SetCursor(cursor);
                }
                return S_OK;
              })
              .get(),
          &token);
    }
  }

  // One request to the application origin: the file with its type and content policy, or
  // 404 where the host on Linux finishes the request as not found.
  void serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return;
    LPWSTR raw_uri = nullptr;
    request->get_Uri(&raw_uri);
    const std::string uri = take_text(raw_uri);
    const auto file = answer_app_request(config_.assets, uri);
    ComPtr<IStream> body;
    std::string headers;
    if (file) {
      body = ComPtr<IStream>::adopt(
          SHCreateMemStream(reinterpret_cast<const BYTE*>(file->bytes.data()),
                            static_cast<UINT>(file->bytes.size())));
      for (const HeaderLine& line : app_file_headers(*file)) {
        if (!headers.empty()) headers += "\r\n";
        headers += std::string(line.name) + ": " + std::string(line.value);
      }
    }
    ComPtr<ICoreWebView2WebResourceResponse> response;
    const HRESULT made = environment_->CreateWebResourceResponse(
        body.get(), file ? 200 : 404, file ? L"OK" : L"Not Found", to_wide(headers).c_str(),
        response.put());
    if (SUCCEEDED(made)) args->put_Response(response.get());
  }

  // One call from the page: "<id>:<message>" from the top document; its answer goes back as
  // "<id>:<envelope>". The caller's address is the document's own, as WebView2 reports it.
  void receive(ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR raw_source = nullptr;
    args->get_Source(&raw_source);
    const std::string source = take_text(raw_source);
    LPWSTR raw_text = nullptr;
    if (FAILED(args->TryGetWebMessageAsString(&raw_text))) return;  // not the relay's
    const std::string text = take_text(raw_text);
    const auto relayed = read_relayed_call(text);
    if (!relayed) return;  // no id: nobody to answer
    const std::uint64_t id = relayed->id;
    Reply reply = [this, id](Outcome outcome) {
      std::string answer = relayed_answer(id, ascii_if_smaller(reply_envelope(outcome)));
      host_.post_to_ui([this, answer = std::move(answer)] { send(answer); });
    };
    auto call = decode_page_message(relayed->message);
    if (!call) {
      reply(Outcome::error(call.error()));
      return;
    }
    const Caller caller{app_config::kMainWindow.label, source, config_.dev_server_is_app};
    handle_call(state_, *call, caller, facilities_, std::move(reply));
  }

  void send(const std::string& answer) {
    if (webview_) webview_->PostWebMessageAsString(to_wide(answer).c_str());
  }

  // Posted: window_start_dragging's system move loop would otherwise run inside the web
  // message's handler and re-enter it.
  void run_window(WindowCommand command, Reply reply) {
    const bool posted = host_.post_to_ui([this, command, reply] {
      reply(window_.run_window_command ? window_.run_window_command(command)
                                       : Outcome::error("the window has no commands"));
    });
    if (!posted) reply(Outcome::error("the window is gone"));
  }

  void run_keyring(KeyringCommand command, Reply reply) {
    keyring_->run(command, std::move(reply));
  }

  void run_opener(const OpenUrlRequest& request, Reply reply) {
    const bool posted =
        host_.post_to_ui([request, reply] { open_url_with_shell(request, std::move(reply)); });
    if (!posted) reply(Outcome::error("the window is gone"));
  }

  // As on Linux: a page whose process died is loaded again, three times in all, then the
  // launcher stops. Without its browser process the web view is gone for good.
  void on_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    std::string stop;
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) {
      if (crash_reloads_.reload_again()) {
        if (webview_) webview_->Reload();
        return;
      }
      stop = std::string(kPageKeepsCrashing);
    } else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
      stop = "the web view's browser process ended";
    } else {
      return;  // helpers (GPU, utility, frames) that WebView2 starts again itself
    }
    host_.post_to_ui([this, stop] {
      if (window_.fatal_stop) window_.fatal_stop(stop);
    });
  }

  // The composition controller has no window of its own: the window's pointer input is
  // handed to it, with the capture held while a button is down.
  bool forward_mouse(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    UINT32 data = 0;
    POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    switch (message) {
      case WM_MOUSEWHEEL:
      case WM_MOUSEHWHEEL:
        data = static_cast<UINT32>(static_cast<INT32>(GET_WHEEL_DELTA_WPARAM(wparam)));
        ScreenToClient(window_.hwnd, &point);  // wheel positions are the screen's
        break;
      case WM_XBUTTONDOWN:
      case WM_XBUTTONUP:
      case WM_XBUTTONDBLCLK:
        data = GET_XBUTTON_WPARAM(wparam);
        break;
      case WM_MOUSELEAVE:
        tracking_leave_ = false;
        break;
      case WM_MOUSEMOVE:
        if (!tracking_leave_) {
          TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window_.hwnd, 0};
          tracking_leave_ = TrackMouseEvent(&track) != FALSE;
        }
        break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
        SetCapture(window_.hwnd);
        break;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
        if (GetCapture() == window_.hwnd) ReleaseCapture();
        break;
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDBLCLK:
        break;
      default:
        return false;
    }
    composition_->SendMouseInput(
        static_cast<COREWEBVIEW2_MOUSE_EVENT_KIND>(message),
        static_cast<COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS>(GET_KEYSTATE_WPARAM(wparam)), data,
        point);
    result = 0;
    return true;
  }

  LoginApiState& state_;
  Host& host_;
  const HostConfig config_;
  const WebViewWindow window_;
  const HostFacilities facilities_;
  std::unique_ptr<CredentialStore> keyring_;
  CrashReloads crash_reloads_;
  RECT bounds_{0, 0, app_config::kMainWindow.width, app_config::kMainWindow.height};
  bool failed_ = false;
  bool closed_ = false;
  bool tracking_leave_ = false;
  ComPtr<IDCompositionDevice> composition_device_;
  ComPtr<IDCompositionTarget> composition_target_;
  ComPtr<IDCompositionVisual> visual_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2CompositionController> composition_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webview_;
};

// What the window holds. The host behind it is never destroyed: answers from the I/O
// thread may still be posted to it after the window is gone.
class WebViewHandle final : public WebView {
 public:
  explicit WebViewHandle(WebView2Host* host) : host_(host) {}
  void resize(const RECT& client) override { host_->resize(client); }
  bool handle_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override {
    return host_->handle_message(message, wparam, lparam, result);
  }
  void close_and_wait() override { host_->close_and_wait(); }

 private:
  WebView2Host* host_;
};

}  // namespace

std::unique_ptr<WebView> start_web_view(LoginApiState& state, Host& host, const HostConfig& config,
                                        WebViewWindow window) {
  auto* web_view = new WebView2Host(state, host, config, std::move(window));
  if (!web_view->start()) return nullptr;
  return std::make_unique<WebViewHandle>(web_view);
}

}  // namespace tarnwick::win

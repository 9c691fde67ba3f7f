// A stand-in for WebView2, built as WebView2Loader.dll for the web view host's tests: no
// WebView2 runtime can run under Wine. It implements the COM interfaces the host uses, and
// only those (every other method answers E_NOTIMPL, from the generated stub bases), and
// behaves as the runtime does where the host depends on it:
//   - every completion handler and event is called later, from the thread's message queue,
//     never inside the call that asked for it;
//   - a script added with AddScriptToExecuteOnDocumentCreated is in place only once its
//     completion has been delivered: a document loaded before then would run without it;
//   - a navigation raises NavigationStarting, and unless it is cancelled its document is
//     requested through the web resource filters, as every file the test requests is: a
//     request no filter matches would go to the network, and is logged as such;
//   - the browser process is a real process (standin_browser.exe beside this DLL), which ends
//     once the controller is closed.
// Log lines (standin_log), in order:
//   environment <profile folder>          the environment was asked for
//   controller windowed|composition       a controller was asked for
//   filter <pattern>                      AddWebResourceRequestedFilter
//   script added | script ready           AddScriptToExecuteOnDocumentCreated, its completion
//   navigate <uri> [before the script]    Navigate, and whether a script was still pending
//   navigation <uri> allowed|cancelled    NavigationStarting (top) as the host decided
//   frame navigation <uri> allowed|cancelled
//   request <uri> <status>|unfiltered     a request, and the host's answer
//   posted <text>                         PostWebMessageAsString
//   new window <uri> refused|opened       NewWindowRequested as the host decided
//   setting <name> <0|1>, background <a> <r> <g> <b>, external drop <0|1>, bounds <l t r b>,
//   visible <0|1>, focus, visual target, mouse <kind> <x> <y>, reload, controller closed
#include <windows.h>
// After windows.h.
#include <WebView2.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "standin_control.h"
#include "standin_stubs.h"

namespace standin {

namespace {

std::mutex log_lock;
std::string log_text;

void log(const std::string& line) {
  std::lock_guard<std::mutex> hold(log_lock);
  log_text += line;
  log_text += '\n';
}

std::string utf8(const wchar_t* text) {
  if (text == nullptr) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

LPWSTR co_text(const std::wstring& text) {
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (out != nullptr) std::wcscpy(out, text.c_str());
  return out;
}

// ---- Later: the thread's message queue, through a message-only window of our own.

constexpr UINT kRunLater = WM_APP + 0x5a1;

LRESULT CALLBACK queue_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunLater) {
    auto* task = reinterpret_cast<std::function<void()>*>(lparam);
    (*task)();
    delete task;
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND queue_window() {
  static HWND window = [] {
    WNDCLASSW klass{};
    klass.lpfnWndProc = queue_procedure;
    klass.hInstance = GetModuleHandleW(nullptr);
    klass.lpszClassName = L"TarnwickStandinQueue";
    RegisterClassW(&klass);
    return CreateWindowExW(0, klass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           klass.hInstance, nullptr);
  }();
  return window;
}

void later(std::function<void()> task) {
  PostMessageW(queue_window(), kRunLater, 0,
               reinterpret_cast<LPARAM>(new std::function<void()>(std::move(task))));
}

// ---- Reference counting shared by every object.

#define STANDIN_UNKNOWN(...)                                                   \
 public:                                                                       \
  ULONG STDMETHODCALLTYPE AddRef() override {                                  \
    return ++references_;                                                      \
  }                                                                            \
  ULONG STDMETHODCALLTYPE Release() override {                                 \
    const ULONG left = --references_;                                          \
    if (left == 0) delete this;                                                \
    return left;                                                               \
  }                                                                            \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override { \
    if (out == nullptr) return E_POINTER;                                      \
    *out = nullptr;                                                            \
    for (const auto& [iid, face] :                                             \
         std::initializer_list<std::pair<const IID*, void*>>{__VA_ARGS__}) {   \
      if (face != nullptr && IsEqualIID(riid, *iid)) {                         \
        *out = face;                                                           \
        AddRef();                                                              \
        return S_OK;                                                           \
      }                                                                        \
    }                                                                          \
    return E_NOINTERFACE;                                                      \
  }                                                                            \
                                                                               \
 private:                                                                      \
  std::atomic<ULONG> references_{1};

// How many events are being raised right now: the test asks whether the host did something
// inside one of its handlers.
int raising = 0;

// Handlers of one event, each held with a reference until the DLL goes.
template <typename Handler>
class Event {
 public:
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (handler == nullptr) return E_INVALIDARG;
    handler->AddRef();
    handlers_.push_back(handler);
    if (token != nullptr) token->value = static_cast<INT64>(handlers_.size());
    return S_OK;
  }
  template <typename... Args>
  void raise(Args... args) {
    ++raising;
    for (Handler* handler : std::vector<Handler*>(handlers_)) handler->Invoke(args...);
    --raising;
  }

 private:
  std::vector<Handler*> handlers_;
};

// ---- The browser process.

HANDLE browser_end = nullptr;
PROCESS_INFORMATION browser{};
bool browser_ignores_close = false;

std::wstring own_folder() {
  HMODULE self = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&own_folder), &self);
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/"));
}

void start_browser() {
  if (browser.hProcess != nullptr) return;
  const std::wstring name =
      L"Local\\tarnwick-standin-browser-" + std::to_wstring(GetCurrentProcessId());
  browser_end = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  std::wstring command = L"\"" + own_folder() + L"\\standin_browser.exe\" " + name;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &browser)) {
    log("no browser process: error " + std::to_string(GetLastError()));
    browser = {};
  }
}

void end_browser() {
  if (browser_end != nullptr) SetEvent(browser_end);
}

// ---- Event arguments.

class NavigationStartingArgs final : public StubICoreWebView2NavigationStartingEventArgs {
  STANDIN_UNKNOWN({&IID_IUnknown, static_cast<IUnknown*>(this)},
                  {&IID_ICoreWebView2NavigationStartingEventArgs, this})
 public:
  explicit NavigationStartingArgs(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_text(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    *cancel = cancel_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override {
    *user = FALSE;
    return S_OK;
  }
  bool cancelled() const { return cancel_ != FALSE; }

 private:
  std::wstring uri_;
  BOOL cancel_ = FALSE;
};

class NewWindowArgs final : public StubICoreWebView2NewWindowRequestedEventArgs {
  STANDIN_UNKNOWN({&IID_IUnknown, static_cast<IUnknown*>(this)},
                  {&IID_ICoreWebView2NewWindowRequestedEventArgs, this})
 public:
  explicit NewWindowArgs(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_text(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    *handled = handled_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) override {
    new_window_ = window != nullptr;
    return S_OK;
  }
  // Handled without a web view of the host's: nothing opens. Not handled: WebView2 opens
  // a browser window of its own.
  bool refused() const { return handled_ != FALSE && !new_window_; }

 private:
  std::wstring uri_;
  BOOL handled_ = FALSE;
  bool new_window_ = false;
};

class WebMessageArgs final : public StubICoreWebView2WebMessageReceivedEventArgs {
  STANDIN_UNKNOWN({&IID_IUnknown, static_cast<IUnknown*>(this)},
                  {&IID_ICoreWebView2WebMessageReceivedEventArgs, this})
 public:
  WebMessageArgs(std::wstring source, std::wstring text)
      : source_(std::move(source)), text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    *source = co_text(source_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
    *text = co_text(text_);
    return S_OK;
  }

 private:
  std::wstring source_;
  std::wstring text_;
};

class ProcessFailedArgs final : public StubICoreWebView2ProcessFailedEventArgs {
  STANDIN_UNKNOWN({&IID_IUnknown, static_cast<IUnknown*>(this)},
                  {&IID_ICoreWebView2ProcessFailedEventArgs, this})
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    *kind = kind_;
    return S_OK;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

class Request final : public StubICoreWebView2WebResourceRequest {
  STANDIN_UNKNOWN({&IID_IUnknown, static_cast<IUnknown*>(this)},
                  {&IID_ICoreWebView2WebResourceRequest, this})
 public:
  explicit Request(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_text(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
    *method = co_text(L"GET");
    return S_OK;
  }

 private:
  std::wstring uri_;
};

class Response final : public StubICoreWebView2WebResourceResponse {
  STANDIN_UNKNOWN({&IID_IUnknown, static_cast<IUnknown*>(this)},
                  {&IID_ICoreWebView2WebResourceResponse, this})
 public:
  Response(IStream* content, int status, std::wstring reason, std::wstring headers)
      : status_(status), reason_(std::move(reason)), headers_(std::move(headers)) {
    // Read at once: the host may release the stream as soon as the response exists.
    if (content == nullptr) return;
    char chunk[65536];
    ULONG got = 0;
    while (SUCCEEDED(content->Read(chunk, sizeof chunk, &got)) && got > 0) body_.append(chunk, got);
  }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
    *status = status_;
    return S_OK;
  }
  int status_;
  std::wstring reason_;
  std::wstring headers_;
  std::string body_;
};

class ResourceRequestedArgs final : public StubICoreWebView2WebResourceRequestedEventArgs {
  STANDIN_UNKNOWN({&IID_IUnknown, static_cast<IUnknown*>(this)},
                  {&IID_ICoreWebView2WebResourceRequestedEventArgs, this})
 public:
  explicit ResourceRequestedArgs(std::wstring uri) : request_(new Request(std::move(uri))) {}
  ~ResourceRequestedArgs() {
    request_->Release();
    if (response_ != nullptr) response_->Release();
  }
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    request_->AddRef();
    *request = request_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    if (response_ != nullptr) response_->Release();
    response_ = static_cast<Response*>(response);  // the stand-in made every response
    if (response_ != nullptr) response_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
    *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
    return S_OK;
  }
  Response* response() const { return response_; }

 private:
  Request* request_;
  Response* response_ = nullptr;
};

// ---- The web view.

class Settings final : public StubICoreWebView2Settings {
  STANDIN_UNKNOWN({&IID_IUnknown, static_cast<IUnknown*>(this)}, {&IID_ICoreWebView2Settings, this})
 public:
#define STANDIN_SETTING(name)                                     \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override {     \
    log(std::string("setting " #name " ") + (value ? "1" : "0")); \
    return S_OK;                                                  \
  }
  STANDIN_SETTING(IsScriptEnabled)
  STANDIN_SETTING(IsWebMessageEnabled)
  STANDIN_SETTING(AreDefaultScriptDialogsEnabled)
  STANDIN_SETTING(IsStatusBarEnabled)
  STANDIN_SETTING(AreDevToolsEnabled)
  STANDIN_SETTING(AreDefaultContextMenusEnabled)
  STANDIN_SETTING(IsZoomControlEnabled)
  STANDIN_SETTING(IsBuiltInErrorPageEnabled)
#undef STANDIN_SETTING
};

bool filter_matches(const std::wstring& pattern, const std::wstring& uri) {
  const std::size_t star = pattern.find(L'*');
  if (star == std::wstring::npos) return pattern == uri;
  if (uri.compare(0, star, pattern, 0, star) != 0) return false;
  const std::wstring rest = pattern.substr(star + 1);
  for (std::size_t skip = star; skip <= uri.size(); ++skip) {
    if (filter_matches(rest, uri.substr(skip))) return true;
  }
  return false;
}

class WebView final : public StubICoreWebView2 {
  STANDIN_UNKNOWN({&IID_IUnknown, static_cast<IUnknown*>(this)}, {&IID_ICoreWebView2, this})
 public:
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    settings_->AddRef();
    *settings = settings_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override {
    log("script added");
    scripts_ += utf8(script);
    ++pending_scripts_;
    if (done != nullptr) done->AddRef();
    later([this, done] {
      --pending_scripts_;
      log("script ready");
      if (done != nullptr) {
        done->Invoke(S_OK, L"script-1");
        done->Release();
      }
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    const std::wstring target = uri;
    log("navigate " + utf8(uri) + (pending_scripts_ > 0 ? " before the script" : ""));
    later([this, target] { navigation(target, false); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reload() override {
    log("reload");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
    *uri = co_text(document_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    log("filter " + utf8(uri));
    filters_.push_back(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
    log("posted " + utf8(text));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* pid) override {
    *pid = browser.dwProcessId;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return navigation_starting_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
      ICoreWebView2NavigationStartingEventHandler* h, EventRegistrationToken* t) override {
    return frame_navigation_starting_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return new_window_requested_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return web_message_received_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
      ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* t) override {
    return web_resource_requested_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h,
                                              EventRegistrationToken* t) override {
    return process_failed_.add(h, t);
  }

  // Driven by the test, each from the queue.
  void navigation(const std::wstring& uri, bool frame) {
    auto* args = new NavigationStartingArgs(uri);
    (frame ? frame_navigation_starting_ : navigation_starting_).raise(this, args);
    const bool cancelled = args->cancelled();
    args->Release();
    log(std::string(frame ? "frame navigation " : "navigation ") + utf8(uri.c_str()) +
        (cancelled ? " cancelled" : " allowed"));
    if (cancelled || frame) return;
    document_ = uri;
    request(uri);
  }

  void request(const std::wstring& uri) {
    bool filtered = false;
    for (const std::wstring& pattern : filters_)
      filtered = filtered || filter_matches(pattern, uri);
    if (!filtered) {
      log("request " + utf8(uri.c_str()) + " unfiltered");
      return;
    }
    auto* args = new ResourceRequestedArgs(uri);
    web_resource_requested_.raise(this, args);
    Response* response = args->response();
    if (response == nullptr) {
      log("request " + utf8(uri.c_str()) + " unanswered");
    } else {
      log("request " + utf8(uri.c_str()) + " " + std::to_string(response->status_));
      response->AddRef();
      std::lock_guard<std::mutex> hold(log_lock);
      auto& kept = responses_[uri];
      if (kept != nullptr) kept->Release();
      kept = response;
    }
    args->Release();
  }

  void message(const std::wstring& source, const std::wstring& text) {
    auto* args = new WebMessageArgs(source, text);
    web_message_received_.raise(this, args);
    args->Release();
  }

  void new_window(const std::wstring& uri) {
    auto* args = new NewWindowArgs(uri);
    new_window_requested_.raise(this, args);
    log("new window " + utf8(uri.c_str()) + (args->refused() ? " refused" : " opened"));
    args->Release();
  }

  void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    auto* args = new ProcessFailedArgs(kind);
    process_failed_.raise(this, args);
    args->Release();
  }

  int response_of(const std::wstring& uri, StandinResponse* out) {
    std::lock_guard<std::mutex> hold(log_lock);
    auto found = responses_.find(uri);
    if (found == responses_.end()) return 0;
    const Response& response = *found->second;
    out->status = response.status_;
    std::snprintf(out->reason, sizeof out->reason, "%s", utf8(response.reason_.c_str()).c_str());
    std::snprintf(out->headers, sizeof out->headers, "%s", utf8(response.headers_.c_str()).c_str());
    out->body = response.body_.data();
    out->body_size = response.body_.size();
    return 1;
  }

 private:
  Settings* settings_ = new Settings;
  std::string scripts_;
  int pending_scripts_ = 0;
  std::wstring document_ = L"about:blank";
  std::vector<std::wstring> filters_;
  std::map<std::wstring, Response*> responses_;
  Event<ICoreWebView2NavigationStartingEventHandler> navigation_starting_;
  Event<ICoreWebView2NavigationStartingEventHandler> frame_navigation_starting_;
  Event<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested_;
  Event<ICoreWebView2WebMessageReceivedEventHandler> web_message_received_;
  Event<ICoreWebView2WebResourceRequestedEventHandler> web_resource_requested_;
  Event<ICoreWebView2ProcessFailedEventHandler> process_failed_;
};

WebView* the_web_view = nullptr;  // the one the controller made, kept for the test's calls

// One object for both kinds of controller, as WebView2's composition controller also
// answers to ICoreWebView2Controller.
class Controller final : public StubICoreWebView2Controller4,
                         public StubICoreWebView2CompositionController {
  STANDIN_UNKNOWN({&IID_IUnknown, static_cast<StubICoreWebView2Controller4*>(this)},
                  {&IID_ICoreWebView2Controller, static_cast<StubICoreWebView2Controller4*>(this)},
                  {&IID_ICoreWebView2Controller2, static_cast<StubICoreWebView2Controller4*>(this)},
                  {&IID_ICoreWebView2Controller3, static_cast<StubICoreWebView2Controller4*>(this)},
                  {&IID_ICoreWebView2Controller4, static_cast<StubICoreWebView2Controller4*>(this)},
                  {&IID_ICoreWebView2CompositionController,
                   composition_ ? static_cast<StubICoreWebView2CompositionController*>(this)
                                : nullptr})
 public:
  explicit Controller(bool composition) : composition_(composition) {
    if (the_web_view == nullptr) the_web_view = new WebView;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web_view) override {
    if (closed_) return E_UNEXPECTED;
    the_web_view->AddRef();
    *web_view = the_web_view;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    log("bounds " + std::to_string(bounds.left) + " " + std::to_string(bounds.top) + " " +
        std::to_string(bounds.right) + " " + std::to_string(bounds.bottom));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    log(std::string("visible ") + (visible ? "1" : "0"));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override {
    log("focus");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    log("controller closed");
    closed_ = true;
    later([] {
      if (!browser_ignores_close) end_browser();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override {
    log("background " + std::to_string(color.A) + " " + std::to_string(color.R) + " " +
        std::to_string(color.G) + " " + std::to_string(color.B));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) override {
    log(std::string("external drop ") + (allow ? "1" : "0"));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_RootVisualTarget(IUnknown*) override {
    log("visual target");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SendMouseInput(COREWEBVIEW2_MOUSE_EVENT_KIND kind,
                                           COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS, UINT32,
                                           POINT point) override {
    log("mouse " + std::to_string(kind) + " " + std::to_string(point.x) + " " +
        std::to_string(point.y));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Cursor(HCURSOR* cursor) override {
    *cursor = LoadCursor(nullptr, IDC_ARROW);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_CursorChanged(ICoreWebView2CursorChangedEventHandler* h,
                                              EventRegistrationToken* t) override {
    return cursor_changed_.add(h, t);
  }

 private:
  const bool composition_;
  bool closed_ = false;
  Event<ICoreWebView2CursorChangedEventHandler> cursor_changed_;
};

class Environment final : public StubICoreWebView2Environment3 {
  STANDIN_UNKNOWN({&IID_IUnknown, static_cast<IUnknown*>(this)},
                  {&IID_ICoreWebView2Environment, this}, {&IID_ICoreWebView2Environment2, this},
                  {&IID_ICoreWebView2Environment3, this})
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND window, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override {
    if (window == nullptr || done == nullptr) return E_INVALIDARG;
    log("controller windowed");
    done->AddRef();
    later([done] {
      auto* controller = new Controller(false);
      done->Invoke(S_OK, controller);
      controller->Release();
      done->Release();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(
      HWND window,
      ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* done) override {
    if (window == nullptr || done == nullptr) return E_INVALIDARG;
    log("controller composition");
    done->AddRef();
    later([done] {
      auto* controller = new Controller(true);
      done->Invoke(S_OK, static_cast<ICoreWebView2CompositionController*>(controller));
      controller->Release();
      done->Release();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override {
    *response = new Response(content, status, reason ? reason : L"", headers ? headers : L"");
    return S_OK;
  }
};

}  // namespace

}  // namespace standin

using namespace standin;

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions*,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  if (done == nullptr) return E_POINTER;
  log("environment " + utf8(user_data_folder));
  start_browser();
  done->AddRef();
  later([done] {
    auto* environment = new Environment;
    done->Invoke(S_OK, environment);
    environment->Release();
    done->Release();
  });
  return S_OK;
}

__declspec(dllexport) const char* standin_log() {
  static std::string copy;
  std::lock_guard<std::mutex> hold(log_lock);
  copy = log_text;
  return copy.c_str();
}

__declspec(dllexport) void standin_request(const wchar_t* uri) {
  std::wstring target = uri;
  later([target] {
    if (the_web_view != nullptr) the_web_view->request(target);
  });
}

__declspec(dllexport) int standin_response(const wchar_t* uri, StandinResponse* out) {
  return the_web_view != nullptr ? the_web_view->response_of(uri, out) : 0;
}

__declspec(dllexport) void standin_message(const wchar_t* source, const wchar_t* text) {
  std::wstring from = source;
  std::wstring body = text;
  later([from, body] {
    if (the_web_view != nullptr) the_web_view->message(from, body);
  });
}

__declspec(dllexport) void standin_navigation(const wchar_t* uri, int frame) {
  std::wstring target = uri;
  later([target, frame] {
    if (the_web_view != nullptr) the_web_view->navigation(target, frame != 0);
  });
}

__declspec(dllexport) void standin_new_window(const wchar_t* uri) {
  std::wstring target = uri;
  later([target] {
    if (the_web_view != nullptr) the_web_view->new_window(target);
  });
}

__declspec(dllexport) void standin_process_failed(int kind) {
  later([kind] {
    if (the_web_view != nullptr) {
      the_web_view->process_failed(static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind));
    }
  });
}

__declspec(dllexport) void standin_browser_ignores_close(int ignores) {
  browser_ignores_close = ignores != 0;
}

__declspec(dllexport) void standin_end_browser() {
  end_browser();
}

__declspec(dllexport) int standin_raising() {
  return raising;
}

__declspec(dllexport) DWORD standin_browser_process() {
  return browser.dwProcessId;
}
}

// A stand-in for the WebView2 runtime's client DLL, EmbeddedBrowserWebView.dll, built
// for the tests only and never shipped. The tests lay it out in fake runtime folders
// (<version>\EBWebView\x64\) that they register as an installed runtime or name as a
// fixed one. It exports the client's entry point and answers enough of the environment,
// controller, web view and settings to host a page, completing its calls through the
// message loop as the runtime does, and writes every call the program makes, one per
// line, to the file named by RAVELIN_WEBVIEW2_LOG: first where it was loaded from and
// what the entry point was given. RAVELIN_WEBVIEW2_FAIL=environment or =controller makes
// that creation fail with E_FAIL, =environment-once only the first environment's.
//
// A test drives it as the runtime's pages would through the file named by
// RAVELIN_WEBVIEW2_DRIVE, once the web view has navigated: each line appended to it is
// one event, raised on the web view's thread in order, and what the program answers is
// logged:
//   resource URI                 a request for URI; logs "WebResourceResponse {json}"
//                                with the status, reason, headers, body (hex) and
//                                whether the answer came on the web view's thread
//   message SOURCE TEXT          the string TEXT posted by a page at SOURCE; the
//                                program's answers log "WebView.PostWebMessageAsJson"
//   message-object SOURCE JSON   a message that is not a string
//   new-window URI               a request for a new window; logs "NewWindowRequested
//                                URI handled=<0|1>" (a window supplied logs an
//                                unexpected call)
//   resource-failing WHAT URI    a request for URI whose request object (WHAT=request)
//                                or deferral (WHAT=deferral) cannot be had
//   fail-responses N             the next N responses the environment is asked for
//                                fail with E_OUTOFMEMORY; each logs
//                                "Environment.CreateWebResourceResponse STATUS failed"
//   navigate URI                 a top-level navigation to URI starts
//   process-failed KIND          a process of the web view failed, of the
//                                COREWEBVIEW2_PROCESS_FAILED_KIND numbered KIND (0:
//                                the browser process exited); logs "ProcessFailed KIND"
//   close                        the user closes the window, at once (the next line
//                                is raised only if the web view still runs)
//
// It keeps the runtime's rules and logs each one broken: every object it hands out is
// used on the web view's thread only and released by the program's end (what is left
// logs "not released by exit"), a deferral is completed before it is released, and a
// controller is closed before it is released. Closing the controller releases every
// handler the web view holds, as the runtime does.
#include <windows.h>

#include <shlwapi.h>

#include <cxxabi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "base/utf16.hpp"
#include "platform/win32/webview2.hpp"

using namespace ravelin::webview2;

namespace {

std::string utf8(const wchar_t* text) {
  if (!text) return "<null>";
  return ravelin::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text)));
}

std::string variable(const char* name) {
  char value[1024];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length && length < sizeof value ? std::string(value, length) : std::string();
}

void record(const std::string& line) {
  static const std::string path = variable("RAVELIN_WEBVIEW2_LOG");
  if (path.empty()) return;
  if (FILE* log = std::fopen(path.c_str(), "ab")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
}

bool failing(const char* what) { return variable("RAVELIN_WEBVIEW2_FAIL") == what; }

// How many more responses the environment fails to make (the drive file's fail-responses).
int responses_failing = 0;

// One line of the log for a text that may span lines.
std::string quoted(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

LPWSTR task_memory_copy(const std::string& text) {
  const std::u16string wide = ravelin::utf8_to_utf16(text);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t)));
  CopyMemory(copy, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  return copy;
}

// The thread the web view lives on: the one that created its environment.
std::atomic<DWORD> web_view_thread{0};
bool on_web_view_thread() { return GetCurrentThreadId() == web_view_thread; }

void drive();

// Runs `f` later from the web view thread's message loop; the drive file is read there
// too, on a timer.
constexpr UINT_PTR drive_timer = 1;

LRESULT CALLBACK run_later(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_APP) {
    auto* f = reinterpret_cast<std::function<void()>*>(lparam);
    (*f)();
    delete f;
    return 0;
  }
  if (message == WM_TIMER && wparam == drive_timer) {
    drive();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND later_window() {
  static HWND window = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = run_later;
    c.lpszClassName = L"fake-webview2-later";
    RegisterClassW(&c);
    return CreateWindowExW(0, c.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  }();
  return window;
}

void later(std::function<void()> f) {
  PostMessageW(later_window(), WM_APP, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(f))));
}

// The objects handed out and not yet destroyed.
std::mutex live_mutex;
std::set<const void*> live;

// An object's class as the log names it.
std::string kind_of(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string kind = status == 0 ? name : type.name();
  std::free(name);
  const auto colons = kind.rfind("::");
  return colons == std::string::npos ? kind : kind.substr(colons + 2);
}

class Tracked {
 public:
  Tracked() {
    std::lock_guard lock(live_mutex);
    live.insert(this);
  }
  virtual ~Tracked() {
    std::lock_guard lock(live_mutex);
    live.erase(this);
  }
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;

 protected:
  // The runtime's objects belong to the web view's thread.
  void check_thread(const char* what) const {
    if (web_view_thread && !on_web_view_thread())
      record(kind_of(typeid(*this)) + " " + what + " off the web view's thread");
  }
};

// IUnknown for an object answering the given interface identifiers.
template <class Interface, const IID&... iids>
class Object : public Interface, public Tracked {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || (IsEqualIID(riid, iids) || ...)) {
      AddRef();
      *out = static_cast<Interface*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    check_thread("referenced");
    return ++references_;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    check_thread("released");
    const ULONG left = --references_;
    if (!left) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> references_{1};
};

#define UNUSED_SLOT(n)                                  \
  HRESULT STDMETHODCALLTYPE slot_##n() override {       \
    record("unexpected call of slot " #n);              \
    return E_NOTIMPL;                                   \
  }
#define BOOL_PROPERTY(owner, name)                                   \
  HRESULT STDMETHODCALLTYPE get_##name(BOOL* value) override {      \
    record(#owner ".get_" #name);                                   \
    *value = name##_;                                               \
    return S_OK;                                                    \
  }                                                                 \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override {       \
    record(#owner ".put_" #name " " + std::to_string(value));       \
    name##_ = value;                                                \
    return S_OK;                                                    \
  }                                                                 \
  BOOL name##_ = TRUE;

class Settings final : public Object<ICoreWebView2Settings9, IID_Settings, IID_Settings2, IID_Settings3,
                                     IID_Settings4, IID_Settings5, IID_Settings6, IID_Settings9> {
 public:
  BOOL_PROPERTY(Settings, IsScriptEnabled)
  BOOL_PROPERTY(Settings, IsWebMessageEnabled)
  BOOL_PROPERTY(Settings, AreDefaultScriptDialogsEnabled)
  BOOL_PROPERTY(Settings, IsStatusBarEnabled)
  BOOL_PROPERTY(Settings, AreDevToolsEnabled)
  BOOL_PROPERTY(Settings, AreDefaultContextMenusEnabled)
  BOOL_PROPERTY(Settings, AreHostObjectsAllowed)
  BOOL_PROPERTY(Settings, IsZoomControlEnabled)
  BOOL_PROPERTY(Settings, IsBuiltInErrorPageEnabled)
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) override {
    *value = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override {
    record("Settings.put_UserAgent " + utf8(value));
    return S_OK;
  }
  BOOL_PROPERTY(Settings, AreBrowserAcceleratorKeysEnabled)
  BOOL_PROPERTY(Settings, IsPasswordAutosaveEnabled)
  BOOL_PROPERTY(Settings, IsGeneralAutofillEnabled)
  BOOL_PROPERTY(Settings, IsPinchZoomEnabled)
  BOOL_PROPERTY(Settings, IsSwipeNavigationEnabled)
  UNUSED_SLOT(33)
  UNUSED_SLOT(34)
  UNUSED_SLOT(35)
  UNUSED_SLOT(36)
  BOOL_PROPERTY(Settings, IsNonClientRegionSupportEnabled)
};

class Response final : public Object<ICoreWebView2WebResourceResponse, IID_WebResourceResponse> {
 public:
  Response(IStream* content, int status, std::string reason, std::string headers)
      : content_(content), status_(status), reason_(std::move(reason)), headers_(std::move(headers)) {
    if (content_) content_->AddRef();
  }
  ~Response() override {
    if (content_) content_->Release();
  }
  // What the runtime would send the page, the body read from the stream as it would.
  nlohmann::json describe() const {
    std::string body;
    char buffer[4096];
    ULONG read = 0;
    while (content_ && SUCCEEDED(content_->Read(buffer, sizeof buffer, &read)) && read) body.append(buffer, read);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : body) (hex += digits[c >> 4]) += digits[c & 15];
    return {{"status", status_}, {"reason", reason_}, {"headers", headers_}, {"body", hex}};
  }

 private:
  IStream* content_;
  int status_;
  std::string reason_, headers_;
};

class ResourceRequest final : public Object<ICoreWebView2WebResourceRequest, IID_WebResourceRequest> {
 public:
  explicit ResourceRequest(std::string uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = task_memory_copy(uri_);
    return S_OK;
  }

 private:
  std::string uri_;
};

class Deferral final : public Object<ICoreWebView2Deferral, IID_Deferral> {
 public:
  explicit Deferral(std::function<void()> done) : done_(std::move(done)) {}
  ~Deferral() override {
    if (done_) record("Deferral released without Complete");
  }
  HRESULT STDMETHODCALLTYPE Complete() override {
    if (!done_) {
      record("Deferral.Complete called twice");
      return E_UNEXPECTED;
    }
    std::exchange(done_, nullptr)();
    return S_OK;
  }

 private:
  std::function<void()> done_;
};

class ResourceArgs final
    : public Object<ICoreWebView2WebResourceRequestedEventArgs, IID_WebResourceRequestedEventArgs> {
 public:
  // `failing` names what the program cannot have of it: "request" or "deferral".
  ResourceArgs(std::string uri, std::string failing) : uri_(std::move(uri)), failing_(std::move(failing)) {}
  ~ResourceArgs() override {
    if (response_) response_->Release();
  }
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    *request = failing_ == "request" ? nullptr : new ResourceRequest(uri_);
    return *request ? S_OK : E_FAIL;
  }
  UNUSED_SLOT(4)
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    if (response) response->AddRef();
    if (response_) response_->Release();
    response_ = static_cast<Response*>(response);  // the environment's own
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    if (failing_ == "deferral") {
      *deferral = nullptr;
      return E_FAIL;
    }
    deferred_ = true;
    AddRef();
    *deferral = new Deferral([this] {
      report();
      Release();
    });
    return S_OK;
  }
  bool deferred() const { return deferred_; }
  // The answer, once the program has given it.
  void report() {
    nlohmann::json answer = response_ ? response_->describe() : nlohmann::json::object();
    answer["uri"] = uri_;
    answer["on_web_view_thread"] = on_web_view_thread();
    record("WebResourceResponse " + answer.dump());
  }

 private:
  std::string uri_, failing_;
  Response* response_ = nullptr;
  bool deferred_ = false;
};

class MessageArgs final : public Object<ICoreWebView2WebMessageReceivedEventArgs, IID_WebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::string source, std::string message, bool is_string)
      : source_(std::move(source)), message_(std::move(message)), is_string_(is_string) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    *source = task_memory_copy(source_);
    return S_OK;
  }
  UNUSED_SLOT(4)
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) override {
    *message = is_string_ ? task_memory_copy(message_) : nullptr;
    return is_string_ ? S_OK : E_INVALIDARG;
  }

 private:
  std::string source_, message_;
  bool is_string_;
};

class NewWindowArgs final : public Object<ICoreWebView2NewWindowRequestedEventArgs, IID_NewWindowRequestedEventArgs> {
 public:
  UNUSED_SLOT(3)
  UNUSED_SLOT(4)
  UNUSED_SLOT(5)
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }
  BOOL handled() const { return handled_; }

 private:
  BOOL handled_ = FALSE;
};

class ProcessFailedArgs final : public Object<ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(int kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(int* kind) override {
    *kind = kind_;
    return S_OK;
  }

 private:
  int kind_;
};

// Keeps one handler of an event, as the runtime would.
template <class Handler>
class Registration {
 public:
  ~Registration() { reset(nullptr); }
  HRESULT add(const char* event, Handler* handler, EventRegistrationToken* token) {
    record(std::string("WebView.add_") + event);
    reset(handler);
    token->value = 1;
    return S_OK;
  }
  Handler* get() const { return handler_; }
  void reset(Handler* handler) {
    if (handler) handler->AddRef();
    if (handler_) handler_->Release();
    handler_ = handler;
  }
  Handler* handler_ = nullptr;
};

// Whether the address falls under a filter: an exact address, or a prefix ending in "*".
bool under_filter(const std::string& filter, const std::string& uri) {
  return filter.ends_with('*') ? uri.starts_with(filter.substr(0, filter.size() - 1)) : uri == filter;
}

class WebView final : public Object<ICoreWebView2, IID_WebView> {
 public:
  explicit WebView(HWND parent) : parent_(parent) {}
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    settings_->AddRef();
    *settings = settings_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
    *uri = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  UNUSED_SLOT(6)
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    return navigations_.add("NavigationStarting", handler, token);
  }
  UNUSED_SLOT(8)
  UNUSED_SLOT(9)
  UNUSED_SLOT(10)
  UNUSED_SLOT(11)
  UNUSED_SLOT(12)
  UNUSED_SLOT(13)
  UNUSED_SLOT(14)
  UNUSED_SLOT(15)
  UNUSED_SLOT(16)
  UNUSED_SLOT(17)
  UNUSED_SLOT(18)
  UNUSED_SLOT(19)
  UNUSED_SLOT(20)
  UNUSED_SLOT(21)
  UNUSED_SLOT(22)
  UNUSED_SLOT(23)
  UNUSED_SLOT(24)
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override {
    return failures_.add("ProcessFailed", handler, token);
  }
  UNUSED_SLOT(26)
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    record("WebView.AddScriptToExecuteOnDocumentCreated " + quoted(utf8(script)));
    handler->AddRef();
    later([handler] {
      handler->Invoke(S_OK, L"script");
      handler->Release();
    });
    return S_OK;
  }
  UNUSED_SLOT(28)
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
    record("WebView.ExecuteScript " + quoted(utf8(script)));
    if (handler) {
      handler->AddRef();
      later([handler] {
        handler->Invoke(S_OK, L"null");
        handler->Release();
      });
    }
    return S_OK;
  }
  UNUSED_SLOT(30)
  UNUSED_SLOT(31)
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    record(std::string("WebView.PostWebMessageAsJson ") + (on_web_view_thread() ? "" : "(off the web view's thread) ") +
           utf8(json));
    return S_OK;
  }
  UNUSED_SLOT(33)
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    return messages_.add("WebMessageReceived", handler, token);
  }
  UNUSED_SLOT(35)
  UNUSED_SLOT(36)
  UNUSED_SLOT(37)
  UNUSED_SLOT(38)
  UNUSED_SLOT(39)
  UNUSED_SLOT(40)
  UNUSED_SLOT(41)
  UNUSED_SLOT(42)
  UNUSED_SLOT(43)
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    return new_windows_.add("NewWindowRequested", handler, token);
  }
  UNUSED_SLOT(45)
  UNUSED_SLOT(46)
  UNUSED_SLOT(47)
  UNUSED_SLOT(48)
  UNUSED_SLOT(49)
  UNUSED_SLOT(50)
  UNUSED_SLOT(51)
  UNUSED_SLOT(52)
  UNUSED_SLOT(53)
  UNUSED_SLOT(54)
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
    return resources_.add("WebResourceRequested", handler, token);
  }
  UNUSED_SLOT(56)
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, int context) override {
    record("WebView.AddWebResourceRequestedFilter " + utf8(uri) + " " + std::to_string(context));
    filters_.push_back(utf8(uri));
    return S_OK;
  }
  ~WebView() override { settings_->Release(); }

  // The controller is closed: the web view lets its handlers go and raises nothing more.
  void close();

  // One line of the drive file.
  void raise(const std::string& line) {
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space), rest = space == std::string::npos ? "" : line.substr(space + 1);
    const auto second = rest.find(' ');
    const std::string first = rest.substr(0, second), tail = second == std::string::npos ? "" : rest.substr(second + 1);
    if (verb == "resource") return request(rest, "");
    if (verb == "resource-failing") return request(tail, first);
    if (verb == "fail-responses") {
      responses_failing = std::stoi(rest);
      return;
    }
    if (verb == "navigate") return navigate(rest);
    if (verb == "close") {
      SendMessageW(parent_, WM_CLOSE, 0, 0);
      return;
    }
    if (verb == "process-failed") return fail_process(std::stoi(rest));
    if (verb == "message" || verb == "message-object") return post(first, tail, verb == "message");
    if (verb == "new-window") return open_window(rest);
    record("the drive file has an unknown line: " + line);
  }

 private:
  void request(const std::string& uri, const std::string& failing) {
    bool filtered = false;
    for (const auto& filter : filters_) filtered = filtered || under_filter(filter, uri);
    if (!filtered || !resources_.get()) {
      record("WebResourceRequested " + uri + " went to the network");
      return;
    }
    auto* args = new ResourceArgs(uri, failing);
    resources_.get()->Invoke(this, args);
    if (!args->deferred()) args->report();
    args->Release();
  }
  void post(const std::string& source, const std::string& message, bool is_string) {
    if (!messages_.get()) return record("WebMessageReceived with no handler");
    auto* args = new MessageArgs(source, message, is_string);
    messages_.get()->Invoke(this, args);
    args->Release();
  }
  void navigate(const std::string& uri) {
    record("NavigationStarting " + uri);
    if (navigations_.get()) navigations_.get()->Invoke(this, nullptr);
  }
  void fail_process(int kind) {
    record("ProcessFailed " + std::to_string(kind));
    if (!failures_.get()) return;
    auto* args = new ProcessFailedArgs(kind);
    failures_.get()->Invoke(this, args);
    args->Release();
  }
  void open_window(const std::string& uri) {
    if (!new_windows_.get()) return record("NewWindowRequested " + uri + " with no handler: a window opened");
    auto* args = new NewWindowArgs;
    new_windows_.get()->Invoke(this, args);
    record("NewWindowRequested " + uri + " handled=" + std::to_string(args->handled()));
    args->Release();
  }

  HWND parent_;
  Settings* settings_ = new Settings;
  Registration<ICoreWebView2NavigationStartingEventHandler> navigations_;
  Registration<ICoreWebView2WebMessageReceivedEventHandler> messages_;
  Registration<ICoreWebView2NewWindowRequestedEventHandler> new_windows_;
  Registration<ICoreWebView2WebResourceRequestedEventHandler> resources_;
  Registration<ICoreWebView2ProcessFailedEventHandler> failures_;
  std::vector<std::string> filters_;
};

// The web view the drive file's events go to, and how much of the file has been read.
WebView* driven = nullptr;
LONGLONG drive_read = 0;
std::string drive_partial;

HRESULT STDMETHODCALLTYPE WebView::Navigate(LPCWSTR uri) {
  record("WebView.Navigate " + utf8(uri));
  if (!driven && !variable("RAVELIN_WEBVIEW2_DRIVE").empty()) {
    AddRef();
    driven = this;
    SetTimer(later_window(), drive_timer, 50, nullptr);
  }
  return S_OK;
}

void drive() {
  static const std::string path = variable("RAVELIN_WEBVIEW2_DRIVE");
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER at{};
  at.QuadPart = drive_read;
  SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) {
    drive_partial.append(buffer, got);
    drive_read += got;
  }
  CloseHandle(file);
  for (auto end = drive_partial.find('\n'); driven && end != std::string::npos; end = drive_partial.find('\n')) {
    const std::string line = drive_partial.substr(0, end);
    drive_partial.erase(0, end + 1);
    WebView* view = driven;
    view->AddRef();  // a line may close it
    view->raise(line);
    view->Release();
  }
}

void WebView::close() {
  navigations_.reset(nullptr);
  messages_.reset(nullptr);
  new_windows_.reset(nullptr);
  resources_.reset(nullptr);
  failures_.reset(nullptr);
  if (driven == this) {
    KillTimer(later_window(), drive_timer);
    driven = nullptr;
    Release();
  }
}

class Controller final : public Object<ICoreWebView2Controller4, IID_Controller, IID_Controller2,
                                       IID_Controller3, IID_Controller4> {
 public:
  BOOL_PROPERTY(Controller, IsVisible)
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
    *bounds = bounds_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    bounds_ = bounds;
    record("Controller.put_Bounds " + std::to_string(bounds.left) + " " + std::to_string(bounds.top) + " " +
           std::to_string(bounds.right) + " " + std::to_string(bounds.bottom));
    return S_OK;
  }
  UNUSED_SLOT(7)
  UNUSED_SLOT(8)
  UNUSED_SLOT(9)
  UNUSED_SLOT(10)
  UNUSED_SLOT(11)
  HRESULT STDMETHODCALLTYPE MoveFocus(int reason) override {
    record("Controller.MoveFocus " + std::to_string(reason));
    return S_OK;
  }
  UNUSED_SLOT(13)
  UNUSED_SLOT(14)
  UNUSED_SLOT(15)
  UNUSED_SLOT(16)
  UNUSED_SLOT(17)
  UNUSED_SLOT(18)
  UNUSED_SLOT(19)
  UNUSED_SLOT(20)
  UNUSED_SLOT(21)
  UNUSED_SLOT(22)
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override {
    record("Controller.Close");
    if (!closed_) web_view_->close();
    closed_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web_view) override {
    web_view_->AddRef();
    *web_view = web_view_;
    return S_OK;
  }
  UNUSED_SLOT(26)
  UNUSED_SLOT(27)
  UNUSED_SLOT(28)
  UNUSED_SLOT(29)
  UNUSED_SLOT(30)
  UNUSED_SLOT(31)
  UNUSED_SLOT(32)
  UNUSED_SLOT(33)
  UNUSED_SLOT(34)
  UNUSED_SLOT(35)
  BOOL_PROPERTY(Controller, AllowExternalDrop)
  explicit Controller(HWND parent) : web_view_(new WebView(parent)) {}
  ~Controller() override {
    if (!closed_) record("Controller released without Close");
    web_view_->Release();
  }

 private:
  RECT bounds_{};
  WebView* web_view_;
  bool closed_ = false;
};

class Environment final : public Object<ICoreWebView2Environment, IID_Environment> {
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    record(std::string("Environment.CreateCoreWebView2Controller ") + (IsWindow(parent) ? "window" : "no window"));
    handler->AddRef();
    later([handler, parent] {
      if (failing("controller")) {
        handler->Invoke(E_FAIL, nullptr);
      } else {
        auto* controller = new Controller(parent);
        handler->Invoke(S_OK, controller);
        controller->Release();
      }
      handler->Release();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override {
    if (!on_web_view_thread()) record("Environment.CreateWebResourceResponse off the web view's thread");
    if (responses_failing > 0) {
      --responses_failing;
      record("Environment.CreateWebResourceResponse " + std::to_string(status) + " failed");
      *response = nullptr;
      return E_OUTOFMEMORY;
    }
    *response = new Response(content, status, utf8(reason), utf8(headers));
    return S_OK;
  }
};

void record_option(const char* name, HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*get)(LPWSTR*),
                   ICoreWebView2EnvironmentOptions* options) {
  LPWSTR value = nullptr;
  const HRESULT hr = (options->*get)(&value);
  record(std::string("options.") + name + " " + (SUCCEEDED(hr) ? utf8(value) : "<failed>"));
  CoTaskMemFree(value);  // handed over, as the runtime takes it
}

bool in_single_threaded_apartment() {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && (type == APTTYPE_STA || type == APTTYPE_MAINSTA);
}

}  // namespace

extern "C" IMAGE_DOS_HEADER __ImageBase;

// The program keeps the client loaded while the runtime's objects live; only the
// process's end may unload it.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID at_process_end) {
  if (reason != DLL_PROCESS_DETACH) return TRUE;
  if (!at_process_end) {
    record("client DLL freed while the program runs");
    return TRUE;
  }
  std::map<std::string, int> left;
  for (const void* object : live) ++left[kind_of(typeid(*static_cast<const Tracked*>(object)))];
  std::string kinds;
  for (const auto& [kind, count] : left) kinds += " " + kind + " " + std::to_string(count);
  if (!kinds.empty()) record("not released by exit:" + kinds);
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool check_running_instance, int runtime_type, PCWSTR user_data_folder, IUnknown* environment_options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  wchar_t self[MAX_PATH * 2] = {};
  GetModuleFileNameW(reinterpret_cast<HMODULE>(&__ImageBase), self, MAX_PATH * 2);
  record("client DLL " + utf8(self));
  record("CreateWebViewEnvironmentWithOptionsInternal " + std::to_string(check_running_instance) + " " +
         std::to_string(runtime_type) + " " + utf8(user_data_folder));
  web_view_thread = GetCurrentThreadId();
  if (!in_single_threaded_apartment()) {
    record("not in a single-threaded apartment");
    return CO_E_NOTINITIALIZED;
  }
  // The options come as the program made them; the runtime asks them for what it reads.
  ICoreWebView2EnvironmentOptions* options = nullptr;
  if (environment_options)
    environment_options->QueryInterface(IID_EnvironmentOptions, reinterpret_cast<void**>(&options));
  if (options) {
    record_option("AdditionalBrowserArguments", &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments, options);
    record_option("Language", &ICoreWebView2EnvironmentOptions::get_Language, options);
    record_option("TargetCompatibleBrowserVersion", &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion, options);
    BOOL sign_on = TRUE;
    options->get_AllowSingleSignOnUsingOSPrimaryAccount(&sign_on);
    record("options.AllowSingleSignOnUsingOSPrimaryAccount " + std::to_string(sign_on));
    // A newer runtime asks for the later option interfaces; an older program has none.
    const IID options2{0xFF85C98A, 0x1BA7, 0x4A6B, {0x90, 0xC8, 0x2B, 0x75, 0x2C, 0x89, 0xE9, 0xE2}};
    void* other = reinterpret_cast<void*>(1);
    const HRESULT asked = options->QueryInterface(options2, &other);
    record(std::string("options.QueryInterface(EnvironmentOptions2) ") +
           (asked == E_NOINTERFACE && !other ? "refused" : "answered"));
    options->Release();
  }
  static int environments = 0;
  const bool fail = failing("environment") || (failing("environment-once") && environments++ == 0);
  handler->AddRef();
  later([handler, fail] {
    if (fail) {
      handler->Invoke(E_FAIL, nullptr);
    } else {
      auto* environment = new Environment;
      handler->Invoke(S_OK, environment);
      environment->Release();
    }
    handler->Release();
  });
  return S_OK;
}

// A stand-in for WebView2Loader.dll, built for the tests only and never shipped. It
// answers the two loader functions and enough of the environment, controller, web view
// and settings to host a page, completing its calls through the message loop as the
// runtime does, and writes every call the program makes, one per line, to the file
// named by RAVELIN_WEBVIEW2_LOG. RAVELIN_WEBVIEW2_FAIL=environment or =controller makes
// that creation fail with E_FAIL.

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>

#include "base/utf16.hpp"
#include "platform/win32/webview2.hpp"

using namespace ravelin::webview2;

namespace {

// wchar_t is 16 bits wide on Windows, so the text can be viewed as char16_t without copying. A
// null pointer is logged as `<null>`, which keeps it apart from an empty string.
std::string utf8(const wchar_t* text) {
  if (!text) return "<null>";
  return ravelin::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text)));
}

// An unset, empty or overlong variable yields an empty string. On success the system returns the
// length without the terminator, so 1023 characters still fit; for a longer value it returns the
// size needed, which is above 1023 and fails the test.
std::string variable(const char* name) {
  char value[1024];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length && length < sizeof value ? std::string(value, length) : std::string();
}

void record(const std::string& line) {
  // Read once, at the first call: changing the variable after that does not move the log.
  static const std::string path = variable("RAVELIN_WEBVIEW2_LOG");
  if (path.empty()) return;
  // The file is opened and closed for each line, so a line is out of the C runtime's buffers at
  // once and survives the program being killed. Append mode keeps earlier lines, and binary mode
  // keeps the line break a single byte.
  if (FILE* log = std::fopen(path.c_str(), "ab")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
}

// The variable is read afresh at each call, unlike the log's path. It must equal `what` exactly,
// so one run can fail the environment or the controller, not both.
bool failing(const char* what) { return variable("RAVELIN_WEBVIEW2_FAIL") == what; }

// Runs `f` later from the calling thread's message loop.
LRESULT CALLBACK run_later(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The message owns the function that `later` allocated: it is run once and then deleted here.
  if (message == WM_APP) {
    auto* f = reinterpret_cast<std::function<void()>*>(lparam);
    (*f)();
    delete f;
    return 0;
  }
  // The messages sent while the window is being created come here too, and creation fails unless
  // they get their default answers.
  return DefWindowProcW(window, message, wparam, lparam);
}

void later(std::function<void()> f) {
  // Made by the first call, on that call's thread, and shared by later calls. A window's messages
  // are handled by the thread that made it, so that thread must keep running a message loop. Being
  // a window message and not a thread message, it is also dispatched inside modal loops.
  static HWND window = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = run_later;
    c.lpszClassName = L"fake-webview2-later";
    RegisterClassW(&c);
    return CreateWindowExW(0, c.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  }();
  PostMessageW(window, WM_APP, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(f))));
}

// IUnknown for an object answering the given interface identifiers.
template <class Interface, const IID&... iids>
class Object : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    // The fold compares `riid` with each listed identifier in turn. They all get the same pointer,
    // so `Interface` must begin with the methods of every interface listed.
    if (IsEqualIID(riid, IID_IUnknown) || (IsEqualIID(riid, iids) || ...)) {
      AddRef();
      *out = static_cast<Interface*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    // The virtual destructor makes this run the derived class's destructor, which drops the
    // objects it holds.
    if (!left) delete this;
    return left;
  }
  virtual ~Object() = default;

 private:
  // Starts at one: whoever creates the object owns that reference and must release it.
  std::atomic<ULONG> references_{1};
};

// Fills a method the tests do not expect to be called, since a class with a pure method left
// cannot be created. UNUSED_SLOT(7) defines `slot_7`, which logs "unexpected call of slot 7" and
// fails.
#define UNUSED_SLOT(n)                                  \
  HRESULT STDMETHODCALLTYPE slot_##n() override {       \
    record("unexpected call of slot " #n);              \
    return E_NOTIMPL;                                   \
  }
// Defines a logged getter and setter over a field that starts as TRUE. For example,
// `put_IsVisible(FALSE)` on the controller logs "Controller.put_IsVisible 0", and the getter
// returns 0 from then on.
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

// An identifier missing from this list gets E_NOINTERFACE, even where the class has the methods.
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

class WebView final : public Object<ICoreWebView2, IID_WebView> {
 public:
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    // The caller gets a reference of its own to release. The same object is handed out each time,
    // so values put through one pointer are seen through another.
    settings_->AddRef();
    *settings = settings_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
    *uri = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    // Nothing is loaded and no event is raised: the address is only logged.
    record("WebView.Navigate " + utf8(uri));
    return S_OK;
  }
  ~WebView() override { settings_->Release(); }

 private:
  Settings* settings_ = new Settings;
};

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
    // Only logs. The controller and its web view live on until their last references are released.
    record("Controller.Close");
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
  ~Controller() override { web_view_->Release(); }

 private:
  RECT bounds_{};
  WebView* web_view_ = new WebView;
};

class Environment final : public Object<ICoreWebView2Environment, IID_Environment> {
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    record(std::string("Environment.CreateCoreWebView2Controller ") + (IsWindow(parent) ? "window" : "no window"));
    // The lambda holds a bare pointer and runs after this method has returned, when the caller may
    // have released the handler. This reference keeps it alive and is dropped at the lambda's end.
    handler->AddRef();
    later([handler] {
      if (failing("controller")) {
        handler->Invoke(E_FAIL, nullptr);
      } else {
        auto* controller = new Controller;
        // The controller has one reference here, released just after the call. A handler that
        // wants to keep it must add its own, or it is destroyed on the next line.
        handler->Invoke(S_OK, controller);
        controller->Release();
      }
      handler->Release();
    });
    // Success means only that creation has started; a forced failure reaches the caller through
    // the handler.
    return S_OK;
  }
};

// Taking the getter as a member pointer lets one function read each of the text options. A getter
// that fails is logged as `<failed>`, and one that succeeds with no text as `<null>`.
void record_option(const char* name, HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*get)(LPWSTR*),
                   ICoreWebView2EnvironmentOptions* options) {
  LPWSTR value = nullptr;
  const HRESULT hr = (options->*get)(&value);
  record(std::string("options.") + name + " " + (SUCCEEDED(hr) ? utf8(value) : "<failed>"));
  // Freeing null does nothing, so an option without text needs no check.
  CoTaskMemFree(value);  // handed over, as the runtime takes it
}

bool in_single_threaded_apartment() {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  // The call fails on a thread where COM was not initialised, which counts as no. MAINSTA is the
  // process's first single-threaded apartment, reported as a type of its own.
  return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && (type == APTTYPE_STA || type == APTTYPE_MAINSTA);
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE GetAvailableCoreWebView2BrowserVersionString(
    PCWSTR browser_folder, LPWSTR* version) {
  record("GetAvailableCoreWebView2BrowserVersionString " + utf8(browser_folder));
  const wchar_t text[] = L"138.0.3351.48";
  *version = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof text));
  // The size in bytes includes the terminator: 13 characters and a null make 28 bytes. The caller
  // owns the copy and frees it with CoTaskMemFree.
  CopyMemory(*version, text, sizeof text);
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  record("CreateCoreWebView2EnvironmentWithOptions " + utf8(browser_folder) + " " + utf8(user_data_folder));
  // Checked before the options are read or the handler is kept, so on this path the handler is
  // never called and the error is the return value.
  if (!in_single_threaded_apartment()) {
    record("not in a single-threaded apartment");
    return CO_E_NOTINITIALIZED;
  }
  // The options are read during the call and no reference to them is kept.
  if (options) {
    record_option("AdditionalBrowserArguments", &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments, options);
    record_option("Language", &ICoreWebView2EnvironmentOptions::get_Language, options);
    record_option("TargetCompatibleBrowserVersion", &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion, options);
    BOOL sign_on = TRUE;
    options->get_AllowSingleSignOnUsingOSPrimaryAccount(&sign_on);
    record("options.AllowSingleSignOnUsingOSPrimaryAccount " + std::to_string(sign_on));
    // A newer runtime asks for the later option interfaces; an older program has none.
    const IID options2{0xFF85C98A, 0x1BA7, 0x4A6B, {0x90, 0xC8, 0x2B, 0x75, 0x2C, 0x89, 0xE9, 0xE2}};
    // Starts as a non-null marker to show whether the program clears it. "refused" needs both
    // E_NOINTERFACE and a null pointer; E_NOINTERFACE with the marker left in place is logged as
    // "answered".
    void* other = reinterpret_cast<void*>(1);
    const HRESULT asked = options->QueryInterface(options2, &other);
    record(std::string("options.QueryInterface(EnvironmentOptions2) ") +
           (asked == E_NOINTERFACE && !other ? "refused" : "answered"));
  }
  handler->AddRef();
  later([handler] {
    // Tested when the message is handled, so the variable's value at that moment decides.
    if (failing("environment")) {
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

#include "platform/win32/web_view_host.hpp"

#include <commctrl.h>
#include <shellapi.h>

#include <memory>
#include <utility>

#include "platform/win32/message_pump.hpp"
#include "platform/win32/runtime_discovery.hpp"
#include "platform/win32/system_error.hpp"
#include "webview/environment.hpp"

namespace ravelin {
namespace {

using namespace webview2;

LPWSTR task_memory_copy(const std::wstring& text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (copy) CopyMemory(copy, text.c_str(), bytes);
  return copy;
}

// The options the runtime reads when the environment is created. Each getter hands
// back a fresh copy that the runtime frees; an unset value is a null string.
class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions, IID_EnvironmentOptions> {
 public:
  EnvironmentOptions(std::wstring arguments, std::wstring language)
      : arguments_(std::move(arguments)), language_(std::move(language)) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return get(arguments_, value); }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override { return put(arguments_, value); }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return get(language_, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return put(language_, value); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override { return get(version_, value); }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override { return put(version_, value); }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (!allow) return E_POINTER;
    *allow = single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    single_sign_on_ = allow;
    return S_OK;
  }

 private:
  static HRESULT get(const std::wstring& text, LPWSTR* value) {
    if (!value) return E_POINTER;
    *value = text.empty() ? nullptr : task_memory_copy(text);
    return text.empty() || *value ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT put(std::wstring& text, LPCWSTR value) {
    text = value ? value : L"";
    return S_OK;
  }

  std::wstring arguments_, language_;
  std::wstring version_ = target_compatible_browser_version;
  BOOL single_sign_on_ = FALSE;
};

using EnvironmentHandler = ComCallback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                       IID_EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>;
using ControllerHandler = ComCallback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                      IID_ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;

// Runs one asynchronous creation and waits for what it hands back. The runtime may
// still hold the handler after a wait that ended early, so what it fills is shared.
template <class Handler, class Made, class Start>
Result<ComRef<Made>> wait_for(const char* what, Start start) {
  struct Outcome {
    bool done = false;
    HRESULT error = E_FAIL;
    ComRef<Made> made;
  };
  auto outcome = std::make_shared<Outcome>();
  auto handler = Handler::make([outcome](HRESULT error, Made* result) {
    outcome->done = true;
    outcome->error = error;
    outcome->made = ComRef<Made>::borrow(result);
    return S_OK;
  });
  if (const HRESULT hr = start(handler.get()); FAILED(hr)) return std::unexpected(hresult_error(what, hr));
  RAVELIN_TRY(pump_until([&] { return outcome->done; }));
  if (FAILED(outcome->error)) return std::unexpected(hresult_error(what, outcome->error));
  if (!outcome->made) return std::unexpected(hresult_error(what, E_POINTER));
  return std::move(outcome->made);
}

// How each setting reaches the runtime, by the settings interface that declares it.
// A runtime too old for an interface answers no to it; that setting stays as it is.
void apply(ICoreWebView2Settings* base, const SettingValue& s) {
  auto on = static_cast<BOOL>(s.on);
  auto settings = ComRef<ICoreWebView2Settings>::borrow(base);
  switch (s.setting) {
    using enum WebViewSetting;
    case status_bar: base->put_IsStatusBarEnabled(on); break;
    case default_context_menus: base->put_AreDefaultContextMenusEnabled(on); break;
    case zoom_control: base->put_IsZoomControlEnabled(on); break;
    case dev_tools: base->put_AreDevToolsEnabled(on); break;
    case scripts: base->put_IsScriptEnabled(on); break;
    case user_agent:
      if (auto s2 = settings.query<ICoreWebView2Settings2>(IID_Settings2)) s2->put_UserAgent(widen(s.text).c_str());
      break;
    case general_autofill:
      if (auto s4 = settings.query<ICoreWebView2Settings4>(IID_Settings4)) s4->put_IsGeneralAutofillEnabled(on);
      break;
    case pinch_zoom:
      if (auto s5 = settings.query<ICoreWebView2Settings5>(IID_Settings5)) s5->put_IsPinchZoomEnabled(on);
      break;
    case swipe_navigation:
      if (auto s6 = settings.query<ICoreWebView2Settings6>(IID_Settings6)) s6->put_IsSwipeNavigationEnabled(on);
      break;
    case non_client_region_support:
      if (auto s9 = settings.query<ICoreWebView2Settings9>(IID_Settings9)) s9->put_IsNonClientRegionSupportEnabled(on);
      break;
  }
}

// A failed creation is tried once more with the runtime found afresh, as the loader
// does: the runtime may have been updated in between.
Result<ComRef<ICoreWebView2Environment>> create_environment(const wchar_t* data_folder,
                                                            ICoreWebView2EnvironmentOptions* options) {
  const auto attempt = [&] {
    return wait_for<EnvironmentHandler, ICoreWebView2Environment>(
        "cannot create the web view environment",
        [&](auto* handler) { return start_environment_creation(data_folder, options, handler); });
  };
  auto environment = attempt();
  return environment ? std::move(environment) : attempt();
}

HRESULT CALLBACK on_dialog_event(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
  // The dialog stays open while the browser opens the link.
  if (notification == TDN_HYPERLINK_CLICKED)
    ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(lparam), nullptr, nullptr, SW_SHOWNORMAL);
  return S_OK;
}

}  // namespace

void show_missing_runtime_dialog() {
  const MissingRuntimeDialog texts = missing_runtime_dialog();
  const std::wstring title = widen(texts.title), content = widen(texts.content);
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszContent = content.c_str();
  config.pfCallback = on_dialog_event;
  int button = 0;
  TaskDialogIndirect(&config, &button, nullptr, nullptr);
}

std::wstring user_language() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (!LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, LOCALE_ALLOW_NEUTRAL_NAMES)) return {};
  return name;
}

Result<std::unique_ptr<WebViewHost>> WebViewHost::create(HWND parent, const WindowSpec& definition,
                                                         const std::optional<std::filesystem::path>& data_folder,
                                                         const LocalOrigin& origin, WebViewSetup setup,
                                                         WebTraffic::PostToLoop post_to_loop) {
  ComRef<ICoreWebView2EnvironmentOptions> options;
  *options.put() = new EnvironmentOptions(widen(browser_arguments(definition)), user_language());
  const std::wstring folder = data_folder ? data_folder->wstring() : std::wstring();
  RAVELIN_TRY_SET(auto environment, create_environment(data_folder ? folder.c_str() : nullptr, options.get()));
  RAVELIN_TRY_SET(auto controller, (wait_for<ControllerHandler, ICoreWebView2Controller>(
                                       "cannot create the web view", [&](auto* handler) {
                                         return environment->CreateCoreWebView2Controller(parent, handler);
                                       })));

  std::unique_ptr<WebViewHost> host(new WebViewHost);
  host->controller_ = std::move(controller);
  if (const HRESULT hr = host->controller_->get_CoreWebView2(host->web_view_.put()); FAILED(hr) || !host->web_view_)
    return std::unexpected(hresult_error("cannot reach the web view", FAILED(hr) ? hr : E_POINTER));

  ComRef<ICoreWebView2Settings> settings;
  if (SUCCEEDED(host->web_view_->get_Settings(settings.put())) && settings)
    for (const auto& s : web_view_settings(definition)) apply(settings.get(), s);
  // Files dropped on the window go to the shell's window, never to the page.
  if (definition.file_drop_events)
    if (auto controller4 = host->controller_.query<ICoreWebView2Controller4>(IID_Controller4))
      controller4->put_AllowExternalDrop(FALSE);

  RAVELIN_TRY_SET(host->traffic_, WebTraffic::install(ComRef<ICoreWebView2>::borrow(host->web_view_.get()),
                                                     std::move(environment), origin, definition.label, std::move(setup),
                                                     std::move(post_to_loop)));

  host->fit(parent);
  host->controller_->put_IsVisible(TRUE);
  return host;
}

void WebViewHost::fit(HWND parent) {
  RECT client{};
  if (controller_ && GetClientRect(parent, &client)) controller_->put_Bounds(client);
}

void WebViewHost::parent_moved() {
  if (controller_) controller_->NotifyParentWindowPositionChanged();
}

void WebViewHost::focus() {
  if (controller_) controller_->MoveFocus(move_focus_programmatic);
}

void WebViewHost::navigate(const std::string& url) {
  if (web_view_) web_view_->Navigate(widen(url).c_str());
}

void WebViewHost::evaluate_script(const std::string& script) {
  if (traffic_) traffic_->evaluate_script(script);
}

void WebViewHost::close() {
  // The traffic goes first, answering what still waits, while the web view takes answers.
  traffic_.reset();
  web_view_.reset();
  if (controller_) controller_->Close();
  controller_.reset();
}

}  // namespace ravelin

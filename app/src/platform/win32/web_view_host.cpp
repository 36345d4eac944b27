#include "platform/win32/web_view_host.hpp"

#include <commctrl.h>
#include <shellapi.h>

#include <iostream>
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
using ProcessFailedHandler = ComCallback<ICoreWebView2ProcessFailedEventHandler, IID_ProcessFailedEventHandler,
                                         ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;

// A browser process that ends again this soon after the web view was made anew is not
// started once more: something keeps it from running.
constexpr auto remake_interval = std::chrono::minutes(1);

// The web view fills the window's client area.
void fit_to(ICoreWebView2Controller* controller, HWND parent) {
  RECT client{};
  if (GetClientRect(parent, &client)) controller->put_Bounds(client);
}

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
  std::unique_ptr<WebViewHost> host(new WebViewHost);
  host->recipe_ = std::make_shared<const Recipe>(
      Recipe{parent, definition, data_folder, origin, std::move(setup), std::move(post_to_loop)});
  RAVELIN_TRY_SET(host->parts_, make(*host->recipe_, host->browser_exit_handler(++host->generation_)));
  return host;
}

Result<WebViewHost::Parts> WebViewHost::make(const Recipe& recipe, std::function<void()> on_browser_exited) {
  const WindowSpec& definition = recipe.definition;
  ComRef<ICoreWebView2EnvironmentOptions> options;
  *options.put() = new EnvironmentOptions(widen(browser_arguments(definition)), user_language());
  const std::wstring folder = recipe.data_folder ? recipe.data_folder->wstring() : std::wstring();
  RAVELIN_TRY_SET(auto environment, create_environment(recipe.data_folder ? folder.c_str() : nullptr, options.get()));
  RAVELIN_TRY_SET(auto controller, (wait_for<ControllerHandler, ICoreWebView2Controller>(
                                       "cannot create the web view", [&](auto* handler) {
                                         return environment->CreateCoreWebView2Controller(recipe.parent, handler);
                                       })));

  Parts parts;
  parts.controller = std::move(controller);
  if (const HRESULT hr = parts.controller->get_CoreWebView2(parts.web_view.put()); FAILED(hr) || !parts.web_view) {
    parts.close();
    return std::unexpected(hresult_error("cannot reach the web view", FAILED(hr) ? hr : E_POINTER));
  }

  ComRef<ICoreWebView2Settings> settings;
  if (SUCCEEDED(parts.web_view->get_Settings(settings.put())) && settings)
    for (const auto& s : web_view_settings(definition)) apply(settings.get(), s);
  // Files dropped on the window go to the shell's window, never to the page.
  if (definition.file_drop_events)
    if (auto controller4 = parts.controller.query<ICoreWebView2Controller4>(IID_Controller4))
      controller4->put_AllowExternalDrop(FALSE);

  // The runtime restarts a renderer that failed by itself; only the browser process's
  // end leaves the web view dead.
  EventRegistrationToken token{};
  parts.web_view->add_ProcessFailed(
      ProcessFailedHandler::make([on_browser_exited = std::move(on_browser_exited)](
                                     ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
        int kind = -1;
        if (args && SUCCEEDED(args->get_ProcessFailedKind(&kind)) && kind == process_failed_kind_browser_process_exited)
          on_browser_exited();
        return S_OK;
      }).get(),
      &token);

  auto traffic = WebTraffic::install(ComRef<ICoreWebView2>::borrow(parts.web_view.get()), std::move(environment),
                                     recipe.origin, definition.label, recipe.setup, recipe.post_to_loop);
  if (!traffic) {
    parts.close();
    return std::unexpected(traffic.error());
  }
  parts.traffic = std::move(*traffic);

  fit_to(parts.controller.get(), recipe.parent);
  parts.controller->put_IsVisible(TRUE);
  return parts;
}

std::function<void()> WebViewHost::browser_exit_handler(std::uint64_t generation) {
  // Made again from the loop, once the runtime's call has returned. The host is not
  // held meanwhile: its window may close.
  return [self = std::weak_ptr(self_), generation, post = recipe_->post_to_loop] {
    post([self, generation] {
      WebViewHost* host = nullptr;
      if (const auto held = self.lock()) host = *held;
      if (host) host->browser_exited(generation);
    });
  };
}

void WebViewHost::browser_exited(std::uint64_t generation) {
  if (generation != generation_) return;  // that web view has been replaced already
  parts_.close();
  const auto now = std::chrono::steady_clock::now();
  if (remade_at_ && now - *remade_at_ < remake_interval) {
    std::cerr << "The web view's browser process ended again within a minute of its restart; it is not restarted\n";
    return;
  }
  remade_at_ = now;
  // Making it waits on the loop, where the window may be closed meanwhile, and this
  // host with it: what it needs is held here.
  const std::weak_ptr<WebViewHost*> alive = self_;
  const auto recipe = recipe_;
  auto made = make(*recipe, browser_exit_handler(++generation_));
  if (alive.expired()) {
    if (made) made->close();
    return;
  }
  if (!made) {
    std::cerr << "The web view could not be made again: " << made.error().message << "\n";
    return;
  }
  parts_ = std::move(*made);
  navigate(recipe->setup.start_url);
}

void WebViewHost::fit(HWND parent) {
  if (parts_.controller) fit_to(parts_.controller.get(), parent);
}

void WebViewHost::parent_moved() {
  if (parts_.controller) parts_.controller->NotifyParentWindowPositionChanged();
}

void WebViewHost::focus() {
  if (parts_.controller) parts_.controller->MoveFocus(move_focus_programmatic);
}

void WebViewHost::navigate(const std::string& url) {
  if (parts_.web_view) parts_.web_view->Navigate(widen(url).c_str());
}

void WebViewHost::evaluate_script(const std::string& script) {
  if (parts_.traffic) parts_.traffic->evaluate_script(script);
}

void WebViewHost::close() { parts_.close(); }

void WebViewHost::Parts::close() {
  // The traffic goes first, answering what still waits, while the web view takes answers.
  traffic.reset();
  web_view.reset();
  if (controller) controller->Close();
  controller.reset();
}

}  // namespace ravelin

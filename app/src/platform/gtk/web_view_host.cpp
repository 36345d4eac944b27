#include "platform/gtk/web_view_host.hpp"

#include <string_view>
#include <utility>

#include "base/timeline.hpp"
#include "platform/gtk/launch.hpp"
#include "webview/data_folder.hpp"

namespace ravelin {
namespace {

// Rendering is done in software on the machines this backend runs on; without the GPU
// path the view starts sooner and the web process stays smaller.
constexpr auto hardware_acceleration = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;

struct BoolSetting {
  const char* property;
  bool value;
};

// What WebKit keeps behind switches that a page of a Chromium-based engine has on: the
// storage manager (navigator.storage: estimate, persisted, persist) and the origin's own
// file system (navigator.storage.getDirectory).
constexpr std::string_view page_features[] = {"StorageAPI", "StorageAPIEstimate", "FileSystem"};

void enable_page_features(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const std::string_view id = webkit_feature_get_identifier(feature);
    for (auto wanted : page_features)
      if (id == wanted) webkit_settings_set_feature_enabled(settings, feature, TRUE);
  }
  webkit_feature_list_unref(features);
}

WebKitSettings* make_settings(const WindowSpec& definition) {
  // WebKitGTK has no keyboard, wheel or pinch zoom of its own, no status bar and no
  // general form autofill, so zoom_hotkeys and autofill have nothing to switch here.
  const BoolSetting settings[] = {
      {"enable-developer-extras", definition.dev_tools.value_or(false)},
      {"enable-javascript", !definition.scripts_disabled},
      {"enable-back-forward-navigation-gestures", false},
      {"media-playback-requires-user-gesture", false},
      // The camera and the microphone, for a page that the user lets use them.
      {"enable-media-stream", true},
  };
  WebKitSettings* result = webkit_settings_new();
  for (const auto& setting : settings)
    g_object_set(result, setting.property, static_cast<gboolean>(setting.value), nullptr);
  webkit_settings_set_hardware_acceleration_policy(result, hardware_acceleration);
  enable_page_features(result);
  if (definition.user_agent) webkit_settings_set_user_agent(result, definition.user_agent->c_str());
  return result;
}

// What WebKit keeps under its cache folder that is a site's own data: the service
// workers' caches and the list of sites that asked for HTTPS only. A user or a cleaning
// tool that empties ~/.cache must not take them: a service worker fills its offline cache
// only when it installs, so the web app would stay broken offline. They are kept with the
// logins in the data folder; the HTTP cache alone stays in the cache folder.
constexpr std::string_view site_data_in_cache_folder[] = {"CacheStorage", "hsts-storage.sqlite"};

WebKitWebsiteDataManager* make_data_manager(const WindowSpec& definition, const WebViewOptions& options) {
  if (definition.private_browsing) return webkit_website_data_manager_new_ephemeral();
  // Where earlier versions kept them, they move once; one that cannot move stays there,
  // unused but whole.
  ignore_failure(move_entries(options.cache_folder, options.data_folder, site_data_in_cache_folder));
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", options.data_folder.c_str(), "base-cache-directory", options.data_folder.c_str(),
      // WebKit keeps the HTTP cache in "WebKitCache" under it, where it has always been.
      "disk-cache-directory", options.cache_folder.c_str(), nullptr);
  // Without a persistent store WebKit keeps cookies in memory only, and a login is lost
  // at every restart.
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager),
      (options.data_folder / "cookies.sqlite").c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return manager;
}

// Drags from other applications (files, links) are taken here and dropped on the floor,
// so that they neither reach the page nor navigate the view; drags that start in the
// page itself (their source widget is in this process) go on to WebKit as usual.
bool from_another_application(GdkDragContext* drag) { return gtk_drag_get_source_widget(drag) == nullptr; }

gboolean take_outside_motion(GtkWidget*, GdkDragContext* drag, gint, gint, guint time, gpointer) {
  if (!from_another_application(drag)) return FALSE;
  gdk_drag_status(drag, gdk_drag_context_get_suggested_action(drag), time);
  return TRUE;
}

gboolean take_outside_drop(GtkWidget*, GdkDragContext* drag, gint, gint, guint time, gpointer) {
  if (!from_another_application(drag)) return FALSE;
  gtk_drag_finish(drag, FALSE, FALSE, time);
  return TRUE;
}

// No page ever gets a second window: window.open returns null and target=_blank links
// stay where they are.
GtkWidget* refuse_new_window(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The schemes the web view shows itself, besides the private origin's. Any other address
// (mailto:, tel:, an application's own scheme) would leave the view blank with no way
// back: it belongs to a handler of the system.
constexpr std::string_view shown_schemes[] = {"http", "https", "about", "data", "blob", "file"};

bool shown_by_web_view(const char* uri, const std::string& private_scheme) {
  char* scheme = g_uri_parse_scheme(uri);  // lower case; NULL for no scheme
  if (!scheme) return true;                // relative or malformed: the engine decides
  const std::string_view name(scheme);
  bool shown = name == private_scheme;
  for (auto candidate : shown_schemes) shown = shown || name == candidate;
  g_free(scheme);
  return shown;
}

// The address as the question shows it: control characters made visible, and a long one
// cut, so that what the user is asked about is readable.
std::string for_display(std::string_view uri) {
  constexpr std::size_t longest = 300;
  std::string out;
  for (char c : uri.substr(0, longest)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (uri.size() > longest) out += "\u2026";
  return out;
}

constexpr const char* ask_title = "Open with another application";

void open_if_confirmed(GtkDialog* dialog, gint response, gpointer) {
  if (response == GTK_RESPONSE_ACCEPT) {
    const char* uri = static_cast<const char*>(g_object_get_data(G_OBJECT(dialog), "uri"));
    ignore_failure(launch_default_handler(uri));  // nothing to tell the page
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void end_question(GtkWidget*, gpointer data) { static_cast<WebViewHost*>(data)->forget_question(); }

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* self = static_cast<WebViewHost*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri || shown_by_web_view(uri, self->private_scheme())) return FALSE;
  // The page stays where it is; the user decides whether the system's handler gets it,
  // but only for an address the user went to (a click, a key). One that a page's script
  // or a hidden frame goes to by itself is nobody's to ask about: it is ignored, or a
  // page could ask again at every answer.
  webkit_policy_decision_ignore(decision);
  if (webkit_navigation_action_is_user_gesture(action)) self->ask_to_open(uri);
  return TRUE;
}

// The program's page in place of one whose web process has ended (a crash, or the system
// ending it for memory). Its Reload goes to the address it is shown at, the address of
// the page that was there.
constexpr const char* stopped_page = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>This page stopped</title>
<style>
  html, body { height: 100%; margin: 0; }
  body { display: flex; align-items: center; justify-content: center; background: #eef2f7;
         color: #1e293b; font: 16px system-ui, sans-serif; }
  main { text-align: center; }
  h1 { font-size: 24px; font-weight: 600; margin: 0 0 8px; }
  p { margin: 0 0 24px; color: #475569; }
  a { display: inline-block; padding: 10px 32px; border-radius: 6px; background: #2563eb; color: #ffffff;
      text-decoration: none; }
</style></head>
<body><main><h1>This page stopped</h1><p>Something went wrong while showing it.</p>
<a href="">Reload</a></main></body></html>
)";

// The browser's keys. Most reach the page first, and act only if the page leaves them
// (a web app may use F3 or Ctrl+F for itself); going back and forward with Alt and the
// arrows comes first, since WebKit takes arrows that the page leaves to scroll it.
BrowserKey browser_key(const GdkEventKey* event, bool before_page) {
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  const guint key = gdk_keyval_to_lower(event->keyval);
  constexpr guint none = 0, ctrl = GDK_CONTROL_MASK, shift = GDK_SHIFT_MASK, alt = GDK_MOD1_MASK;
  struct Binding {
    guint key, modifiers;
    BrowserKey action;
    bool before_page;
  };
  static constexpr Binding bindings[] = {
      {GDK_KEY_F5, none, BrowserKey::reload, false},
      {GDK_KEY_r, ctrl, BrowserKey::reload, false},
      {GDK_KEY_F5, shift, BrowserKey::hard_reload, false},
      {GDK_KEY_F5, ctrl, BrowserKey::hard_reload, false},
      {GDK_KEY_r, ctrl | shift, BrowserKey::hard_reload, false},
      {GDK_KEY_f, ctrl, BrowserKey::find, false},
      {GDK_KEY_F3, none, BrowserKey::find_next, false},
      {GDK_KEY_F3, shift, BrowserKey::find_previous, false},
      {GDK_KEY_p, ctrl, BrowserKey::print, false},
      {GDK_KEY_Back, none, BrowserKey::back, false},
      {GDK_KEY_Forward, none, BrowserKey::forward, false},
      {GDK_KEY_Left, alt, BrowserKey::back, true},
      {GDK_KEY_Right, alt, BrowserKey::forward, true},
  };
  for (const auto& binding : bindings)
    if (binding.key == key && binding.modifiers == modifiers && binding.before_page == before_page)
      return binding.action;
  return BrowserKey::none;
}

}  // namespace

bool WebViewHost::act_on(BrowserKey key) {
  switch (key) {
    case BrowserKey::none:
      return false;
    case BrowserKey::reload:
    case BrowserKey::hard_reload:
      reload(key == BrowserKey::hard_reload);
      break;
    case BrowserKey::find:
      find_bar_->open();
      break;
    case BrowserKey::find_next:
      find_bar_->next();
      break;
    case BrowserKey::find_previous:
      find_bar_->previous();
      break;
    case BrowserKey::print:
      print_->ask();
      break;
    case BrowserKey::back:
      webkit_web_view_go_back(view_);
      break;
    case BrowserKey::forward:
      webkit_web_view_go_forward(view_);
      break;
  }
  return true;
}

gboolean WebViewHost::on_key_before_page(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& self = *static_cast<WebViewHost*>(data);
  return self.act_on(browser_key(event, true));
}

// WebKit gives back the keys that the page has left (it did not prevent their default).
gboolean WebViewHost::on_key_left_by_page(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& self = *static_cast<WebViewHost*>(data);
  return self.act_on(browser_key(event, false));
}

void WebViewHost::reload(bool bypass_cache) {
  if (stopped_) {
    stopped_page_pending_ = false;  // this load is the page's, whether or not the stand-in's began
    webkit_web_view_load_uri(view_, stopped_->c_str());
  } else if (bypass_cache) {
    webkit_web_view_reload_bypass_cache(view_);
  } else {
    webkit_web_view_reload(view_);
  }
}

// The window outlives its web process: WebKit starts a new one for the next load, which
// is the program's page, at the address of the page that died (so it has no more than
// that page had, and its Reload and F5 load that page again). If the program's page dies
// as well, it is not loaded again and again: the view stays as it is until the user
// reloads.
gboolean WebViewHost::on_web_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto& self = *static_cast<WebViewHost*>(data);
  if (self.stopped_) return TRUE;
  const char* uri = webkit_web_view_get_uri(self.view_);
  self.stopped_ = uri && *uri ? uri : "about:blank";
  self.stopped_page_pending_ = true;
  webkit_web_view_load_alternate_html(self.view_, stopped_page, self.stopped_->c_str(), self.stopped_->c_str());
  return TRUE;
}

// Any load other than the program's stopped page ends its stand.
void WebViewHost::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& self = *static_cast<WebViewHost*>(data);
  if (event == WEBKIT_LOAD_STARTED && !std::exchange(self.stopped_page_pending_, false)) self.stopped_.reset();
  if (event == WEBKIT_LOAD_FINISHED) mark_timeline("first page loaded");
}

WebViewHost::WebViewHost(const WebViewOptions& options, WebViewSetup setup)
    : transport_{options.label, std::move(setup.on_message)},
      origin_handler_(std::move(setup.on_origin_request)),
      private_scheme_(options.scheme) {}

void WebViewHost::ask_to_open(const std::string& uri) {
  if (question_) return;  // one question at a time: a page cannot stack them up
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  // Not modal: a modal dialog holds back the window's close, which the user must always
  // be able to do; the question goes with the window.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                                             GTK_BUTTONS_NONE, "%s", "Open this address with another application?");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", for_display(uri).c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_window_set_title(GTK_WINDOW(dialog), ask_title);
  g_object_set_data_full(G_OBJECT(dialog), "uri", g_strdup(uri.c_str()), g_free);
  g_signal_connect(dialog, "response", G_CALLBACK(open_if_confirmed), nullptr);
  // However it goes (answered, or gone with the window), the question is over.
  g_signal_connect(dialog, "destroy", G_CALLBACK(end_question), this);
  question_ = dialog;
  gtk_widget_show(dialog);
}

Result<std::unique_ptr<WebViewHost>> WebViewHost::create(const WindowSpec& definition,
                                                       const WebViewOptions& options,
                                                       WebViewSetup setup) {
  auto page_scripts = std::move(setup.page_scripts);
  std::unique_ptr<WebViewHost> self(new WebViewHost(options, std::move(setup)));

  WebKitWebsiteDataManager* data = make_data_manager(definition, options);
  self->context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_sandbox_enabled(self->context_, TRUE);
  register_origin_scheme(self->context_, options.scheme, &self->origin_handler_);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto installed = install_bridge_transport(content, page_scripts, &self->transport_);
  if (!installed) {
    g_object_unref(content);
    return std::unexpected(installed.error());
  }

  WebKitSettings* settings = make_settings(definition);
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  self->view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", self->context_, "settings", settings,
      "user-content-manager", content, "website-policies", policies, nullptr)));
  g_object_unref(policies);
  g_object_unref(settings);
  g_object_unref(content);

  g_signal_connect(self->view_, "create", G_CALLBACK(refuse_new_window), nullptr);
  g_signal_connect(self->view_, "decide-policy", G_CALLBACK(decide_policy), self.get());
  g_signal_connect(self->view_, "load-changed", G_CALLBACK(on_load_changed), self.get());
  g_signal_connect(self->view_, "web-process-terminated", G_CALLBACK(on_web_process_ended), self.get());
  g_signal_connect(self->view_, "key-press-event", G_CALLBACK(on_key_before_page), self.get());
  g_signal_connect_after(self->view_, "key-press-event", G_CALLBACK(on_key_left_by_page), self.get());
  if (definition.file_drop_events) {
    g_signal_connect(self->view_, "drag-motion", G_CALLBACK(take_outside_motion), nullptr);
    g_signal_connect(self->view_, "drag-drop", G_CALLBACK(take_outside_drop), nullptr);
  }
  self->permissions_ = std::make_unique<PermissionPrompt>(
      self->view_, definition.private_browsing ? std::filesystem::path() : options.data_folder);
  self->downloads_ = std::make_unique<DownloadList>(self->context_, self->view_, *self->permissions_);
  self->print_ = std::make_unique<PrintDialog>(self->view_);

  // The find bar lies over the top of the page: it takes no room of the window's, nor
  // sets a width below which the window cannot go.
  self->find_bar_ = std::make_unique<FindBar>(self->view_);
  self->overlay_ = GTK_WIDGET(g_object_ref_sink(gtk_overlay_new()));
  gtk_container_add(GTK_CONTAINER(self->overlay_), GTK_WIDGET(self->view_));
  gtk_widget_set_valign(self->find_bar_->widget(), GTK_ALIGN_START);
  gtk_overlay_add_overlay(GTK_OVERLAY(self->overlay_), self->find_bar_->widget());
  gtk_widget_show(GTK_WIDGET(self->view_));
  return self;
}

WebViewHost::~WebViewHost() {
  find_bar_.reset();
  print_.reset();
  downloads_.reset();
  permissions_.reset();
  if (question_) gtk_widget_destroy(question_);
  if (view_) {
    gtk_widget_destroy(GTK_WIDGET(view_));
    g_object_unref(view_);
  }
  if (overlay_) {
    gtk_widget_destroy(overlay_);
    g_object_unref(overlay_);
  }
  if (context_) g_object_unref(context_);
}

void WebViewHost::load(const std::string& url) { webkit_web_view_load_uri(view_, url.c_str()); }

void WebViewHost::evaluate_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace ravelin

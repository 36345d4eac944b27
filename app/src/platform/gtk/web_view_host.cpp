#include "platform/gtk/web_view_host.hpp"

#include <string_view>
#include <utility>

#include "base/timeline.hpp"

namespace ravelin {
namespace {

// Rendering is done in software on the machines this backend runs on; without the GPU
// path the view starts sooner and the web process stays smaller.
constexpr auto hardware_acceleration = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;

struct BoolSetting {
  const char* property;
  bool value;
};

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
  if (definition.user_agent) webkit_settings_set_user_agent(result, definition.user_agent->c_str());
  return result;
}

WebKitWebsiteDataManager* make_data_manager(const WindowSpec& definition, const WebViewOptions& options) {
  if (definition.private_browsing) return webkit_website_data_manager_new_ephemeral();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", options.data_folder.c_str(), "base-cache-directory",
      options.cache_folder.c_str(), nullptr);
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
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) g_error_free(error);  // nothing to tell the page
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void end_question(GtkWidget*, gpointer data) { static_cast<GtkWebView*>(data)->forget_question(); }

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* self = static_cast<GtkWebView*>(data);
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

void mark_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) mark_timeline("first page loaded");
}

}  // namespace

GtkWebView::GtkWebView(const WebViewOptions& options, WebViewSetup setup)
    : transport_{options.label, std::move(setup.on_message)},
      origin_handler_(std::move(setup.on_origin_request)),
      private_scheme_(options.scheme) {}

void GtkWebView::ask_to_open(const std::string& uri) {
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

Result<std::unique_ptr<GtkWebView>> GtkWebView::create(const WindowSpec& definition,
                                                       const WebViewOptions& options,
                                                       WebViewSetup setup) {
  auto page_scripts = std::move(setup.page_scripts);
  std::unique_ptr<GtkWebView> self(new GtkWebView(options, std::move(setup)));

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
  g_signal_connect(self->view_, "load-changed", G_CALLBACK(mark_load), nullptr);
  if (definition.file_drop_events) {
    g_signal_connect(self->view_, "drag-motion", G_CALLBACK(take_outside_motion), nullptr);
    g_signal_connect(self->view_, "drag-drop", G_CALLBACK(take_outside_drop), nullptr);
  }
  self->permissions_ = std::make_unique<PermissionPrompt>(
      self->view_, definition.private_browsing ? std::filesystem::path() : options.data_folder);
  self->downloads_ = std::make_unique<DownloadList>(self->context_, self->view_, *self->permissions_);
  return self;
}

GtkWebView::~GtkWebView() {
  downloads_.reset();
  permissions_.reset();
  if (question_) gtk_widget_destroy(question_);
  if (view_) {
    gtk_widget_destroy(GTK_WIDGET(view_));
    g_object_unref(view_);
  }
  if (context_) g_object_unref(context_);
}

void GtkWebView::load(const std::string& url) { webkit_web_view_load_uri(view_, url.c_str()); }

void GtkWebView::evaluate_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace ravelin

#include "platform/gtk/web_view.hpp"

#include <utility>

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

}  // namespace

GtkWebView::GtkWebView(const WebViewOptions& options, WebViewSetup setup)
    : transport_{options.label, std::move(setup.on_message)},
      origin_handler_(std::move(setup.on_origin_request)) {}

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
  if (definition.file_drop_events) {
    g_signal_connect(self->view_, "drag-motion", G_CALLBACK(take_outside_motion), nullptr);
    g_signal_connect(self->view_, "drag-drop", G_CALLBACK(take_outside_drop), nullptr);
  }
  return self;
}

GtkWebView::~GtkWebView() {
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

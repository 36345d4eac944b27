#include "platform/gtk/launch.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>

#include "platform/gtk/glib_error.hpp"

namespace ravelin {
namespace {

// How long a launch on another thread waits for the loop to date it. The loop answers in
// milliseconds unless it has ended.
constexpr auto loop_wait = std::chrono::seconds(5);

std::string startup_id_here(GAppInfo* application) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !application) return {};
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(display);
  // Outside an event this is GDK_CURRENT_TIME, and GDK dates the launch by the user's last
  // action that it saw.
  gdk_app_launch_context_set_timestamp(context, gtk_get_current_event_time());
  gchar* id = g_app_launch_context_get_startup_notify_id(G_APP_LAUNCH_CONTEXT(context), application, nullptr);
  g_object_unref(context);
  std::string result = id ? id : "";
  g_free(id);
  return result;
}

struct PendingId {
  explicit PendingId(GAppInfo* application) : application(G_APP_INFO(g_object_ref(application))) {}
  ~PendingId() { g_object_unref(application); }
  GAppInfo* application;
  std::promise<std::string> id;
};

// The environment through which the desktop's launch protocols hand the id to the
// application started: X11's startup notification and Wayland's activation.
GAppLaunchContext* context_with(const std::string& startup_id) {
  GAppLaunchContext* context = g_app_launch_context_new();
  if (!startup_id.empty()) {
    g_app_launch_context_setenv(context, "DESKTOP_STARTUP_ID", startup_id.c_str());
    g_app_launch_context_setenv(context, "XDG_ACTIVATION_TOKEN", startup_id.c_str());
  }
  return context;
}

// The application that gets `uri`: the handler of its scheme, or of a local file's type.
GAppInfo* default_handler(const std::string& uri) {
  gchar* scheme = g_uri_parse_scheme(uri.c_str());
  if (!scheme) return nullptr;
  GAppInfo* handler = nullptr;
  if (g_ascii_strcasecmp(scheme, "file") == 0) {
    GFile* file = g_file_new_for_uri(uri.c_str());
    handler = g_file_query_default_handler(file, nullptr, nullptr);
    g_object_unref(file);
  } else {
    handler = g_app_info_get_default_for_uri_scheme(scheme);
  }
  g_free(scheme);
  return handler;
}

}  // namespace

std::string desktop_startup_id(GAppInfo* application) {
  // As GIO's own launches: an application that does not say it takes part in startup
  // notification would leave the desktop waiting for it (a busy pointer on X11).
  if (!G_IS_DESKTOP_APP_INFO(application) ||
      !g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(application), "StartupNotify"))
    return {};
  if (g_main_context_is_owner(g_main_context_default())) return startup_id_here(application);
  auto pending = std::make_shared<PendingId>(application);
  auto id = pending->id.get_future();
  auto* task = new std::shared_ptr<PendingId>(pending);
  GSource* source = g_idle_source_new();
  g_source_set_callback(
      source,
      +[](gpointer data) -> gboolean {
        auto& pending = **static_cast<std::shared_ptr<PendingId>*>(data);
        pending.id.set_value(startup_id_here(pending.application));
        return G_SOURCE_REMOVE;
      },
      task, +[](gpointer data) { delete static_cast<std::shared_ptr<PendingId>*>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
  if (id.wait_for(loop_wait) != std::future_status::ready) return {};
  return id.get();
}

Status launch_default_handler(const std::string& uri) {
  GError* error = nullptr;
  GAppInfo* handler = default_handler(uri);
  // Without a handler of its own the address goes the system's way, which also says why
  // nothing can open it.
  if (!handler) {
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
  } else {
    GAppLaunchContext* context = context_with(desktop_startup_id(handler));
    GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
    const bool launched = g_app_info_launch_uris(handler, &uris, context, &error);
    g_object_unref(context);
    g_object_unref(handler);
    if (launched) return {};
  }
  const int code = error ? error->code : 0;
  return fail(os_error(take_message(error), code));
}

}  // namespace ravelin

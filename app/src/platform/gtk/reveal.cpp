#include "platform/gtk/reveal.hpp"

#include <gio/gio.h>

#include <string>

#include "platform/gtk/glib_error.hpp"

namespace ravelin {
namespace {

// A file manager that is there answers at once; one that D-Bus must start takes longer.
constexpr int file_manager_timeout_ms = 5000;

Status show_items(const std::string& uri) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return fail(take_message(error));
  const gchar* uris[] = {uri.c_str(), nullptr};
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, file_manager_timeout_ms,
      nullptr, &error);
  g_object_unref(bus);
  if (!reply) return fail(take_message(error));
  g_variant_unref(reply);
  return {};
}

}  // namespace

// Runs on the calling thread: GIO's bus calls and handler launches are thread-safe.
Status reveal_with_file_manager(const std::filesystem::path& item) {
  GFile* file = g_file_new_for_path(item.c_str());
  gchar* uri = g_file_get_uri(file);
  const std::string item_uri = uri;
  g_free(uri);
  GFile* parent = g_file_get_parent(file);
  g_object_unref(file);
  if (show_items(item_uri)) {
    if (parent) g_object_unref(parent);
    return {};
  }
  if (!parent) return fail("cannot reveal " + item.string() + ": it has no folder");
  gchar* folder = g_file_get_uri(parent);
  g_object_unref(parent);
  GError* error = nullptr;
  const bool opened = g_app_info_launch_default_for_uri(folder, nullptr, &error);
  g_free(folder);
  if (opened) return {};
  const int code = error ? error->code : 0;
  return fail(os_error_text("cannot reveal " + item.string() + ": " + take_message(error), code));
}

}  // namespace ravelin

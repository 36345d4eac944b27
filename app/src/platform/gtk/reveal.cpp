/*
 * Asks the file manager on the session bus to show the item, and falls back to opening the parent
 * folder when that fails. The bus call blocks the calling thread until a reply, an error or the
 * timeout.
 */
#include "platform/gtk/reveal.hpp"

#include <string>

#include "platform/gtk/glib_error.hpp"
#include "platform/gtk/launch.hpp"

namespace ravelin {
namespace {

// A file manager that is there answers at once; one that D-Bus must start takes longer.
constexpr int file_manager_timeout_ms = 5000;

Status show_items(const std::string& uri, const std::string& startup_id) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return fail(take_message(error));
  // The null ends the list: ^as in the format below reads a null-terminated array of C strings,
  // and the last s takes the startup id.
  const gchar* uris[] = {uri.c_str(), nullptr};
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", uris, startup_id.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE,
      file_manager_timeout_ms, nullptr, &error);
  g_object_unref(bus);
  if (!reply) return fail(take_message(error));
  g_variant_unref(reply);
  return {};
}

// The desktop's startup id for the file manager, which D-Bus hands it to come to the front.
std::string file_manager_startup_id() {
  GAppInfo* file_manager = g_app_info_get_default_for_type("inode/directory", FALSE);
  std::string id = desktop_startup_id(file_manager);
  // No default application for folders may be set, and g_object_unref does not accept null.
  if (file_manager) g_object_unref(file_manager);
  return id;
}

}  // namespace

Status reveal_with_file_manager(const std::filesystem::path& item) {
  GFile* file = g_file_new_for_path(item.c_str());
  // The URI form escapes special characters, so a space in the path becomes %20.
  gchar* uri = g_file_get_uri(file);
  const std::string item_uri = uri;
  g_free(uri);
  GFile* parent = g_file_get_parent(file);
  g_object_unref(file);
  if (show_items(item_uri, file_manager_startup_id())) {
    if (parent) g_object_unref(parent);
    return {};
  }
  // The root folder has no parent, so revealing / ends here once the file manager has failed.
  if (!parent) return fail("cannot reveal " + item.string() + ": it has no folder");
  gchar* folder = g_file_get_uri(parent);
  g_object_unref(parent);
  const std::string folder_uri = folder;
  g_free(folder);
  return with_context("cannot reveal " + item.string(), launch_default_handler(folder_uri));
}

}  // namespace ravelin

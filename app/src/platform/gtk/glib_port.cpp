#include "platform/gtk/glib_port.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <glib.h>
#include <sys/random.h>

namespace ravelin {
namespace {

struct FolderSource {
  KnownFolder folder;
  const gchar* (*path)();  // GLib honours the XDG_* variables
};

constexpr FolderSource folder_sources[] = {
    {KnownFolder::roaming_data, g_get_user_config_dir},
    {KnownFolder::local_data, g_get_user_data_dir},
    {KnownFolder::cache, g_get_user_cache_dir},
    {KnownFolder::home, g_get_home_dir},
    {KnownFolder::temp, g_get_tmp_dir},
    {KnownFolder::runtime, g_get_user_runtime_dir},
};

// The folders of xdg-user-dirs; GLib reads ~/.config/user-dirs.dirs.
struct SpecialSource {
  KnownFolder folder;
  GUserDirectory directory;
};

constexpr SpecialSource special_sources[] = {
    {KnownFolder::desktop, G_USER_DIRECTORY_DESKTOP},
    {KnownFolder::documents, G_USER_DIRECTORY_DOCUMENTS},
    {KnownFolder::downloads, G_USER_DIRECTORY_DOWNLOAD},
    {KnownFolder::music, G_USER_DIRECTORY_MUSIC},
    {KnownFolder::pictures, G_USER_DIRECTORY_PICTURES},
    {KnownFolder::videos, G_USER_DIRECTORY_VIDEOS},
    {KnownFolder::public_share, G_USER_DIRECTORY_PUBLIC_SHARE},
    {KnownFolder::templates, G_USER_DIRECTORY_TEMPLATES},
};

using Task = std::function<void()>;

gboolean run_task(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<Task*>(data); }

}  // namespace

GlibPort::GlibPort() : loop_thread_(std::this_thread::get_id()) {}

Status GlibPort::init_loop() {
  // The loop is GLib's default main context, which needs no set-up; the toolkit starts
  // in run_loop, so that a launch that hands off never opens the display.
  loop_thread_ = std::this_thread::get_id();
  return {};
}

// Queued on the default main context, also when called from the loop thread itself, so
// that a posted task never runs inside its caller.
void GlibPort::post(std::function<void()> task) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_task, new Task(std::move(task)), delete_task);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

bool GlibPort::on_loop_thread() const { return std::this_thread::get_id() == loop_thread_; }

std::optional<std::filesystem::path> GlibPort::known_folder(KnownFolder folder) const {
  for (const auto& source : folder_sources)
    if (source.folder == folder) return std::filesystem::path(source.path());
  for (const auto& source : special_sources) {
    if (source.folder != folder) continue;
    const gchar* path = g_get_user_special_dir(source.directory);
    if (!path) return std::nullopt;
    return std::filesystem::path(path);
  }
  const std::filesystem::path home(g_get_home_dir());
  switch (folder) {
    case KnownFolder::fonts: return std::filesystem::path(g_get_user_data_dir()) / "fonts";
    case KnownFolder::executables: return home / ".local" / "bin";
    case KnownFolder::program: {
      std::error_code error;
      auto self = std::filesystem::read_symlink("/proc/self/exe", error);
      if (error) return std::nullopt;
      return self.parent_path();
    }
    default: return std::nullopt;
  }
}

Status GlibPort::random_bytes(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("getrandom failed: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace ravelin

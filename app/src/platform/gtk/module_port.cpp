#include "platform/gtk/module_port.hpp"

#include <dlfcn.h>
#include <glib-unix.h>
#include <signal.h>

#include <system_error>
#include <utility>

#include "base/timeline.hpp"
#include "platform/gtk/backend_module.hpp"

namespace ravelin {

// The module lies beside the program in a build, and in the installed library folder's
// own subfolder (RAVELIN_MODULE_FOLDER, absolute) once installed. Never in a folder
// found from where the program is: a copy of the program in a folder of the shared
// temporary folder would otherwise load code from a folder any local user can create.
Result<std::filesystem::path> find_backend_module(const std::filesystem::path& program) {
  std::error_code error;
  const std::filesystem::path installed(RAVELIN_MODULE_FOLDER);
  for (const auto& candidate : {program.parent_path() / backend_module_file, installed / backend_module_file}) {
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return fail(std::string("cannot find the toolkit module ") + backend_module_file + " beside " + program.string() +
              " or in " + installed.string());
}

namespace {

// Opened once and never closed: its port and windows live until the process ends.
Result<std::unique_ptr<Port>> open_module() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail("cannot find the program's own file: " + error.message());
  RAVELIN_TRY_SET(const auto path, find_backend_module(program));
  void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!module) return fail(std::string("cannot load the toolkit module: ") + dlerror());
  auto make = reinterpret_cast<MakeBackendPort>(dlsym(module, backend_module_entry));
  if (!make) return fail(std::string("cannot load the toolkit module: ") + dlerror());
  return std::unique_ptr<Port>(make());
}

gboolean quit_on_signal(gpointer port) {
  static_cast<Port*>(port)->quit_loop(0);
  return G_SOURCE_CONTINUE;
}

}  // namespace

// Logging out or shutting down ends the program with SIGTERM or SIGHUP, a terminal with
// SIGINT. Each is an orderly end, the same as closing the window: the loop ends, the
// plug-ins' exit steps run (the window's place is written, the instance lock released)
// and the status is 0. The handlers stay for the rest of the process, so a signal that
// comes during those steps is taken too and changes nothing.
Status ModulePort::init_loop() {
  RAVELIN_TRY(GlibPort::init_loop());
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) g_unix_signal_add(signal, quit_on_signal, this);
  return {};
}

Result<int> ModulePort::run_loop(std::function<void()> on_ready) {
  if (quit_requested_) return exit_status_;
  RAVELIN_TRY_SET(toolkit_, open_module());
  mark_timeline("toolkit libraries loaded");
  RAVELIN_TRY(toolkit_->init_loop());
  return toolkit_->run_loop(std::move(on_ready));
}

void ModulePort::quit_loop(int status) {
  if (!on_loop_thread()) {
    post([this, status] { quit_loop(status); });
    return;
  }
  if (toolkit_) return toolkit_->quit_loop(status);
  exit_status_ = status;
  quit_requested_ = true;
}

// The module is open before the loop runs its first task, so before any page can ask for
// one of these.
Result<std::shared_ptr<Window>> ModulePort::create_window(const WindowSpec& definition, const WindowIcon& icon,
                                                          WebViewSetup setup) {
  return toolkit<&Port::create_window>(definition, icon, std::move(setup));
}

Result<std::vector<Display>> ModulePort::displays() const { return toolkit<&Port::displays>(); }

Result<Point> ModulePort::cursor_position() const { return toolkit<&Port::cursor_position>(); }

Status ModulePort::open_with_system(const std::string& uri) { return toolkit<&Port::open_with_system>(uri); }

Status ModulePort::reveal_in_folder(const std::filesystem::path& item) {
  return toolkit<&Port::reveal_in_folder>(item);
}

Result<Image> ModulePort::decode_image(std::span<const std::uint8_t> bytes) const {
  return toolkit<&Port::decode_image>(bytes);
}

Result<std::unique_ptr<TrayIcon>> ModulePort::create_tray_icon(const std::string& id, TrayHandlers handlers) {
  return toolkit<&Port::create_tray_icon>(id, std::move(handlers));
}

void ModulePort::cleanup_before_exit() {
  if (toolkit_) toolkit_->cleanup_before_exit();
}

}  // namespace ravelin

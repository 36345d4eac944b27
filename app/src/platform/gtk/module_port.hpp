#pragma once
// The program's port on Linux: the GLib half is the program's own; the toolkit's half
// comes from the backend module (backend_module.hpp), opened when the loop starts. Until
// then there is no display: every call that needs the toolkit fails with one text
// (toolkit_not_started).

#include <filesystem>
#include <memory>
#include <utility>

#include "platform/gtk/glib_port.hpp"

namespace ravelin {

// What a call that needs the toolkit answers before the loop has started it.
inline constexpr char toolkit_not_started[] = "no display is open: the toolkit starts with the loop";

// The toolkit module's file for the program at `program`.
Result<std::filesystem::path> find_backend_module(const std::filesystem::path& program);

class ModulePort final : public GlibPort {
 public:
  // Also ends the loop in order, as closing the last window does, when the session or a
  // terminal asks the program to end (SIGTERM, SIGHUP, SIGINT).
  Status init_loop() override;
  Result<int> run_loop(std::function<void()> on_ready) override;
  void quit_loop(int status) override;

  // The module's port answers these once it is open.
  Result<std::shared_ptr<Window>> create_window(const WindowSpec& definition, const WindowIcon& icon,
                                                WebViewSetup setup) override;
  Result<std::vector<Display>> displays() const override;
  Result<Point> cursor_position() const override;
  Status open_with_system(const std::string& uri) override;
  Status reveal_in_folder(const std::filesystem::path& item) override;
  Result<Image> decode_image(std::span<const std::uint8_t> bytes) const override;
  Result<std::unique_ptr<TrayIcon>> create_tray_icon(const std::string& id, TrayHandlers handlers) override;
  void cleanup_before_exit() override;

 private:
  // Calls the module's port, or fails with toolkit_not_started while it is not open.
  template <auto call, class... Args>
  auto toolkit(Args&&... args) const {
    using Answer = decltype((std::declval<Port&>().*call)(std::forward<Args>(args)...));
    if (!toolkit_) return Answer(fail(toolkit_not_started));
    return (toolkit_.get()->*call)(std::forward<Args>(args)...);
  }

  std::unique_ptr<Port> toolkit_;
  int exit_status_ = 0;
  bool quit_requested_ = false;
};

}  // namespace ravelin

/*
 * Adds to GlibPort the calls that need the toolkit and a display, from running the loop to showing
 * windows and tray icons. Callers share ownership of the windows it creates.
 */
#pragma once
// The Linux backend: GTK 3 windows with WebKitGTK web views, GLib's default main
// context as the event loop.

#include <memory>
#include <vector>

#include "platform/gtk/glib_port.hpp"

namespace ravelin {

class NativeWindow;

class GtkPort final : public GlibPort {
 public:
  Result<int> run_loop(std::function<void()> on_ready) override;
  void quit_loop(int status) override;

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
  int exit_status_ = 0;
  bool quit_requested_ = false;
  // Weak, so this list keeps no window alive: an entry whose owners have all let go locks to null
  // and has to be passed over.
  std::vector<std::weak_ptr<NativeWindow>> windows_;
};

}  // namespace ravelin

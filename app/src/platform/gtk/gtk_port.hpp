#pragma once
// The Linux backend: GTK 3 windows with WebKitGTK web views, GLib's default main
// context as the event loop.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/port.hpp"

namespace ravelin {

class GtkWindowImpl;

class GtkPort final : public Port {
 public:
  GtkPort();

  const LocalOrigin& local_origin() const override { return origin_; }

  Status init_loop() override;
  Result<int> run_loop(std::function<void()> on_ready) override;
  void quit_loop(int status) override;
  void post(std::function<void()> task) override;
  bool on_loop_thread() const override;

  Result<std::shared_ptr<Window>> create_window(const WindowSpec& definition, const WindowIcon& icon,
                                                WebViewSetup setup) override;
  Result<std::vector<Display>> displays() const override;
  std::optional<std::filesystem::path> known_folder(KnownFolder folder) const override;

  Status open_with_system(const std::string& uri) override;
  Status random_bytes(std::span<std::uint8_t> out) override;
  void cleanup_before_exit() override;

 private:
  LocalOrigin origin_{"ravelin", "", "localhost"};
  std::thread::id loop_thread_;
  int exit_status_ = 0;
  bool quit_requested_ = false;
  std::vector<std::weak_ptr<GtkWindowImpl>> windows_;
};

}  // namespace ravelin

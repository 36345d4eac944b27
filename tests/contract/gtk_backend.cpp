// The GTK backend on the test desktop (Xvfb + openbox at scale 2). The system's handler
// for the suite's own URI scheme is a script that writes down what it was given.

#include <fstream>

#include <gtk/gtk.h>

#include "contract/backend.hpp"
#include "platform/gtk/gtk_port.hpp"
#include "platform/gtk/native_window.hpp"
#include "unit/gtk/desktop.hpp"

namespace ravelin::testing {
namespace {

// Registers the recording script as the user's handler for ravelin-contract: addresses.
void install_recording_handler(const std::filesystem::path& record, const std::filesystem::path& home) {
  const auto script = home / "record-opened";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const auto applications = home / "data" / "applications";
  std::filesystem::create_directories(applications);
  std::ofstream(applications / "ravelin-contract-opener.desktop")
      << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script.string()
      << " %u\nMimeType=x-scheme-handler/ravelin-contract;\nNoDisplay=true\n";
  std::ofstream(home / "config" / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/ravelin-contract=ravelin-contract-opener.desktop\n";
}

class GtkBackend final : public ContractBackend {
 public:
  GtkBackend() {
    std::filesystem::remove(record_);
    install_recording_handler(record_, desktop_home());
    EXPECT_TRUE(port_.init_loop());
  }

  Port& port() override { return port_; }
  bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit) override {
    return testing::spin_until(done, limit);
  }
  // A window reports once it has been still for 120 ms; this leaves room for a late
  // report to show.
  void settle() override { spin_for(std::chrono::milliseconds(500)); }

  void minimize_as_user(Window& window) override {
    gtk_window_iconify(dynamic_cast<NativeWindow&>(window).gtk_window());
  }
  void close_as_user(Window& window) override { gtk_window_close(dynamic_cast<NativeWindow&>(window).gtk_window()); }

  std::vector<std::string> opened() override {
    std::vector<std::string> lines;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  Display display() const override {
    const Rect screen{0, 0, desktop_width, desktop_height};
    return {screen, screen, double(desktop_scale), true, "screen"};
  }
  std::filesystem::path home() const override { return desktop_home(); }

 private:
  std::filesystem::path record_ = desktop_home() / "opened";
  GtkPort port_;
};

const BackendFactory gtk{"Gtk", [] { return std::make_unique<GtkBackend>(); }};
INSTANTIATE_TEST_SUITE_P(Gtk, PortContract, ::testing::Values(gtk), backend_name);
INSTANTIATE_TEST_SUITE_P(Gtk, WindowContract, ::testing::Values(gtk), backend_name);

}  // namespace
}  // namespace ravelin::testing

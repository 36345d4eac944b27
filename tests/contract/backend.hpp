#pragma once
// The contract every backend keeps: one suite of Port and Window cases, compiled once
// and run against each backend's port. A backend joins by writing one file with a
// ContractBackend for its test desktop and instantiating the suites with it:
//
//   INSTANTIATE_TEST_SUITE_P(Name, PortContract, ::testing::Values(BackendFactory{"Name", make}));
//   INSTANTIATE_TEST_SUITE_P(Name, WindowContract, ::testing::Values(BackendFactory{"Name", make}));

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/port.hpp"
#include "support/print_geometry.hpp"

namespace ravelin {

inline void PrintTo(const WindowEvent& e, std::ostream* out) {
  constexpr const char* names[] = {"moved", "resized", "close requested", "destroyed", "other"};
  *out << names[static_cast<int>(e.kind)];
  if (e.kind == WindowEventKind::moved) *out << " to " << ::testing::PrintToString(e.position);
  if (e.kind == WindowEventKind::resized) *out << " to " << ::testing::PrintToString(e.size);
}

}  // namespace ravelin

namespace ravelin::testing {

// A backend's port on its test desktop, with what a test needs besides the port. It is
// made on the test's thread, which it makes the loop thread (init_loop).
class ContractBackend {
 public:
  virtual ~ContractBackend() = default;

  virtual Port& port() = 0;
  // Runs the port's loop on the calling thread until done() holds or the limit passes.
  virtual bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit) = 0;
  // Runs the loop until the window system has answered what was asked of it and every
  // settled change has been reported.
  virtual void settle() = 0;

  // What the user does through the window system.
  virtual void minimize_as_user(Window& window) = 0;
  virtual void close_as_user(Window& window) = 0;

  // The addresses that reached the system's handler through open_with_system, without
  // a real handler being launched.
  virtual std::vector<std::string> opened() = 0;
  // The test desktop's one display, as displays() must report it.
  virtual Display display() const = 0;
  // The folder the test environment places every known folder in.
  virtual std::filesystem::path home() const = 0;
};

struct BackendFactory {
  std::string name;
  std::function<std::unique_ptr<ContractBackend>()> make;
};

inline void PrintTo(const BackendFactory& factory, std::ostream* out) { *out << factory.name; }
inline std::string backend_name(const ::testing::TestParamInfo<BackendFactory>& info) { return info.param.name; }

class PortContract : public ::testing::TestWithParam<BackendFactory> {
 protected:
  PortContract() : backend_(GetParam().make()) {}

  ContractBackend& backend() { return *backend_; }
  Port& port() { return backend_->port(); }
  bool spin_until(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return backend_->spin_until(done, limit);
  }

 private:
  std::unique_ptr<ContractBackend> backend_;
};

// One window of the port's, its notifications recorded.
class WindowContract : public PortContract {
 protected:
  ~WindowContract() override;
  void TearDown() override;

  // 320 x 240 logical pixels, at least 200 x 150.
  static WindowSpec definition();
  // Creates the window (hidden) and records what it reports.
  void create(const WindowSpec& window_definition = definition());
  // Creates the window, shows and focuses it, as the shell does, and lets it settle.
  void open(const WindowSpec& window_definition = definition());
  // Moves the window and waits until the move has been reported and has settled.
  void place(Point position);

  std::vector<Point> moves() const;
  std::vector<Size> resizes() const;
  std::vector<WindowEventKind> kinds() const;

  std::shared_ptr<Window> window;
  std::vector<WindowEvent> events;
  bool heard_off_the_loop_thread = false;
};

}  // namespace ravelin::testing

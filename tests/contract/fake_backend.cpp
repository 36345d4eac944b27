// The fake port keeps the contract, so that what the shell's and the plug-ins' tests
// learn from it holds on the real backends. Its desktop mirrors the GTK test desktop's
// scale, so that a logical/physical mix-up shows here too.

#include "contract/backend.hpp"
#include "support/fake_port.hpp"
#include "support/temp_dir.hpp"

namespace ravelin::testing {
namespace {

class FakeBackend final : public ContractBackend {
 public:
  FakeBackend() {
    port_.display_list = std::vector<Display>{display()};
    port_.folders = {{KnownFolder::roaming_data, home_.path() / "config"},
                     {KnownFolder::local_data, home_.path() / "data"},
                     {KnownFolder::cache, home_.path() / "cache"}};
    EXPECT_TRUE(port_.init_loop());
  }

  Port& port() override { return port_; }
  bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit) override {
    return port_.pump_until(done, limit);
  }
  void settle() override { port_.run_pending(); }

  void minimize_as_user(Window& window) override { dynamic_cast<FakeWindow&>(window).minimized = true; }
  void close_as_user(Window& window) override { dynamic_cast<FakeWindow&>(window).request_close(); }

  std::vector<std::string> opened() override { return port_.opened; }
  Display display() const override { return {{0, 0, 1280, 800}, {0, 0, 1280, 760}, 2.0, true, ""}; }
  std::filesystem::path home() const override { return home_.path(); }

 private:
  TempDir home_;
  FakePort port_;
};

const BackendFactory fake{"Fake", [] { return std::make_unique<FakeBackend>(); }};
INSTANTIATE_TEST_SUITE_P(Fake, PortContract, ::testing::Values(fake), backend_name);
INSTANTIATE_TEST_SUITE_P(Fake, WindowContract, ::testing::Values(fake), backend_name);

}  // namespace
}  // namespace ravelin::testing

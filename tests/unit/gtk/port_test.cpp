// GtkPort's own failures; what every port does is in tests/contract.

#include <thread>

#include <gtest/gtest.h>

#include "platform/gtk/gtk_port.hpp"
#include "unit/gtk/desktop.hpp"

namespace ravelin::testing {
namespace {

TEST(GtkPortLoop, OpeningWithoutAHandlerFailsWithTheSystemsMessageFromAnyThread) {
  GtkPort port;
  ASSERT_TRUE(port.init_loop());
  Status from_worker;
  const auto status = port.run_loop([&] {
    // The call is made while the loop runs, from a thread other than the loop's. from_worker is
    // written before quit_loop(0) lets run_loop return, so the checks below read a finished
    // result; the 0 comes back as run_loop's value.
    std::thread([&] {
      from_worker = port.open_with_system("ravelin-no-such-scheme:x");
      port.quit_loop(0);
    }).detach();
  });
  EXPECT_EQ(status, 0) << (status ? "" : status.error().message);
  ASSERT_FALSE(from_worker);
  EXPECT_TRUE(from_worker.error().message.ends_with(")") &&
              from_worker.error().message.find(" (os error ") != std::string::npos)
      << from_worker.error().message;
}

}  // namespace
}  // namespace ravelin::testing

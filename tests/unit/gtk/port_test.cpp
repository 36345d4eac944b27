// GtkPort's loop and its thread-safe entry points.

#include <thread>

#include <gtest/gtest.h>

#include "platform/gtk/gtk_port.hpp"
#include "unit/gtk/desktop.hpp"

namespace ravelin::testing {
namespace {

TEST(GtkPortLoop, RunsReadyThenTasksPostedFromAnyThreadAndEndsWithTheQuitStatus) {
  GtkPort port;
  ASSERT_TRUE(port.init_loop());
  std::vector<std::string> order;
  std::thread worker;
  const int status = port.run_loop([&] {
    order.push_back("ready");
    // Posted from the loop thread: queued, never run inside the caller.
    port.post([&] { order.push_back("posted on the loop"); });
    order.push_back("ready done");
    worker = std::thread([&] {
      port.post([&] {
        order.push_back(port.on_loop_thread() ? "posted from a worker, run on the loop" : "wrong thread");
        port.quit_loop(7);
      });
    });
  });
  worker.join();
  EXPECT_EQ(status, 7);
  EXPECT_EQ(order, (std::vector<std::string>{"ready", "ready done", "posted on the loop",
                                             "posted from a worker, run on the loop"}));
}

TEST(GtkPortLoop, OpeningWithoutAHandlerFailsWithTheSystemsMessageFromAnyThread) {
  GtkPort port;
  ASSERT_TRUE(port.init_loop());
  Status from_worker;
  const int status = port.run_loop([&] {
    std::thread([&] {
      from_worker = port.open_with_system("ravelin-no-such-scheme:x");
      port.quit_loop(0);
    }).detach();
  });
  EXPECT_EQ(status, 0);
  ASSERT_FALSE(from_worker);
  EXPECT_TRUE(from_worker.error().message.ends_with(")") &&
              from_worker.error().message.find(" (os error ") != std::string::npos)
      << from_worker.error().message;
}

}  // namespace
}  // namespace ravelin::testing

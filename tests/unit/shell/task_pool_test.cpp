/*
 * Checks that a pool finishes its queue before its destructor returns and that a failing task does
 * not cost it a worker.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "shell/task_pool.hpp"

namespace ravelin {
namespace {

TEST(TaskPool, RunsEveryQueuedTaskBeforeItIsDestroyed) {
  std::atomic<int> done{0};
  {
    // The inner scope destroys the pool before the count is read; the counter is declared outside
    // because queued tasks still use it.
    TaskPool pool(3);
    for (int i = 0; i < 200; ++i) pool.submit([&] { ++done; });
  }
  EXPECT_EQ(done.load(), 200);
}

TEST(TaskPool, ATaskThatThrowsLeavesItsWorkerRunningTheNextTasks) {
  std::atomic<int> done{0};
  ::testing::internal::CaptureStderr();
  {
    // With a single worker, the last task can run only if that worker survived both throws. The 7
    // is no std::exception and needs a handler of its own kind.
    TaskPool pool(1);
    pool.submit([] { throw std::runtime_error("broken task"); });
    pool.submit([] { throw 7; });
    pool.submit([&] { ++done; });
  }
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(done.load(), 1);
  EXPECT_NE(logged.find("broken task"), std::string::npos) << logged;
}

}  // namespace
}  // namespace ravelin

#include <gtest/gtest.h>

#include <atomic>

#include "shell/task_pool.hpp"

namespace ravelin {
namespace {

TEST(TaskPool, RunsEveryQueuedTaskBeforeItIsDestroyed) {
  std::atomic<int> done{0};
  {
    TaskPool pool(3);
    for (int i = 0; i < 200; ++i) pool.submit([&] { ++done; });
  }
  EXPECT_EQ(done.load(), 200);
}

}  // namespace
}  // namespace ravelin

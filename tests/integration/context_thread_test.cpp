/*
 * Checks that run_on_context_thread runs its callable on a different pthread with an 8 MiB stack;
 * the callable writes by reference to locals that are asserted only after the call returns.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include "port/context_thread.hpp"

namespace ravelin {
namespace {

TEST(ContextThread, RunsTheWorkOnAThreadWithAnEightMebibyteStack) {
  std::size_t stack = 0;
  bool other_thread = false;
  const auto caller = pthread_self();
  ASSERT_TRUE(run_on_context_thread([&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    other_thread = !pthread_equal(caller, pthread_self());
  }));
  EXPECT_EQ(stack, 8u * 1024 * 1024);
  EXPECT_TRUE(other_thread);
}

}  // namespace
}  // namespace ravelin

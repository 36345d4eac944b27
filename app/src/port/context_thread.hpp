#pragma once
// Runs the build of the embedded context on a thread of its own with an 8 MiB stack
// and waits for it: the context's constant tables are built there, not on the main
// thread's 1 MiB stack.
// Part of what a backend provides (port.hpp lists it all).

#include <cstddef>
#include <functional>

#include "base/error.hpp"

namespace ravelin {

inline constexpr std::size_t context_thread_stack = 8 * 1024 * 1024;

// Runs `work` on a new thread with exactly `context_thread_stack` bytes of stack and
// joins it. Fails with "unable to create thread with 8MiB stack: <system error>".
Status run_on_context_thread(const std::function<void()>& work);

}  // namespace ravelin

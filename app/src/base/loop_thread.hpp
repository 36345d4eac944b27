#pragma once
// The rule "on the event-loop thread only", checked where the shell is entered.

#include <cstdio>
#include <cstdlib>
#include <source_location>

namespace ravelin {

// Stops the program, naming the caller, when the caller is not on the event-loop thread
// (`on_loop_thread`: what the port says of the calling thread). Checked in every build:
// it costs a comparison of thread ids, and a call from another thread would otherwise
// race unseen on what only the loop thread touches.
inline void assert_loop_thread(bool on_loop_thread,
                               std::source_location caller = std::source_location::current()) {
  if (on_loop_thread) [[likely]]
    return;
  std::fprintf(stderr, "ravelin: %s was called off the event-loop thread\n", caller.function_name());
  std::abort();
}

}  // namespace ravelin

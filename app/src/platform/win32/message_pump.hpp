#pragma once
// Waiting on the loop thread for the web view's asynchronous calls, which complete
// through the thread's messages.

#include <windows.h>

#include "base/error.hpp"
#include "platform/win32/system_error.hpp"

namespace ravelin {

// Runs the thread's messages until `done` holds. Fails when the loop is asked to end
// meanwhile (the request to end is kept for the loop).
template <class Done>
Status pump_until(Done done) {
  while (!done()) {
    MSG message;
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) return std::unexpected(last_error("cannot read the window messages"));
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return fail("the program ended while the web view was being created");
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return {};
}

}  // namespace ravelin

#pragma once

#include "port/window.hpp"

namespace ravelin {

// Brings a window back to the user: out of the minimized state, visible, then in front
// with the keyboard focus. Best effort: a failing step does not stop the next one.
void bring_to_front(Window& window);

}  // namespace ravelin

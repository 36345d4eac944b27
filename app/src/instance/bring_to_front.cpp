#include "instance/bring_to_front.hpp"

namespace ravelin {

void bring_to_front(Window& window) {
  // A state that cannot be read counts as the one that needs the step: each step leaves
  // a window already in that state as it is.
  if (window.is_minimized().value_or(true)) ignore_failure(window.unminimize());
  if (!window.is_visible().value_or(false)) ignore_failure(window.show());

  // Focus only a window the user can see and that is not already in front, so a window
  // already focused is left untouched.
  const bool visible = window.is_visible().value_or(true);
  const bool minimized = window.is_minimized().value_or(false);
  const bool focused = window.is_focused().value_or(false);
  if (visible && !minimized && !focused) ignore_failure(window.set_focus());
}

}  // namespace ravelin

/*
 * Runs bring_to_front on a fake window whose state and failing calls are preset for each case,
 * then compares the window's log with the expected calls, order included. The log holds the
 * state-changing calls that succeeded, so a failing one is missing from it.
 */
#include "instance/bring_to_front.hpp"

#include <gtest/gtest.h>

#include "config/shell_config.hpp"
#include "support/fake_port.hpp"

namespace ravelin {
namespace {

using testing::FakeWindow;

TEST(BringToFront, RestoresShowsAndFocusesAsNeeded) {
  struct Case {
    const char* name;
    bool minimized, visible, focused;
    std::set<std::string> failing;
    std::vector<std::string> log;
  };
  // Focus depends on the earlier steps: when unminimize fails on a hidden window, "show" is still
  // logged but set_focus is not. A state that cannot be read counts as needing its step, so the
  // last case logs three calls though its flags ask for set_focus alone.
  const Case cases[] = {
      {"minimized and hidden", true, false, false, {}, {"unminimize", "show", "set_focus"}},
      {"minimized", true, true, false, {}, {"unminimize", "set_focus"}},
      {"hidden", false, false, false, {}, {"show", "set_focus"}},
      {"behind another window", false, true, false, {}, {"set_focus"}},
      {"already in front: untouched", false, true, true, {}, {}},
      {"unminimize fails: show still runs, a minimized window is not focused", true, false, false, {"unminimize"},
       {"show"}},
      {"show fails: a hidden window is not focused", false, false, false, {"show"}, {}},
      {"focus fails", false, true, false, {"set_focus"}, {}},
      {"state unreadable: every step is tried", false, true, false, {"is_minimized", "is_visible", "is_focused"},
       {"unminimize", "show", "set_focus"}},
  };
  const WindowSpec definition = *make_shell_config().window(main_window_label);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindow window("main", definition);
    window.minimized = c.minimized;
    window.visible = c.visible;
    window.focused = c.focused;
    window.failing = c.failing;
    bring_to_front(window);
    EXPECT_EQ(window.log, c.log);
  }
}

}  // namespace
}  // namespace ravelin

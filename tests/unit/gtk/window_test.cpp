// GTK windows under a window manager: physical pixels, the frame's corner as the outer
// position, notifications, states and closing.

#include <algorithm>

#include "unit/gtk/backend_fixture.hpp"

namespace ravelin::testing {
namespace {

class WindowTest : public BackendTest {
 protected:
  bool saw(WindowEventKind kind) const {
    return std::any_of(events.begin(), events.end(), [&](const WindowEvent& e) { return e.kind == kind; });
  }
  bool saw_move_to(Point position) const {
    return std::any_of(events.begin(), events.end(), [&](const WindowEvent& e) {
      return e.kind == WindowEventKind::moved && e.position == position;
    });
  }
};

TEST_F(WindowTest, OpensCentredOnThePrimaryDisplayInPhysicalPixels) {
  open();
  // 320 x 240 logical is 640 x 480 physical at scale 2; the frame's corner goes to the
  // centre of the work area as if the window had no frame.
  const Point centred{(desktop_width - 640) / 2, (desktop_height - 480) / 2};
  ASSERT_TRUE(spin_until([&] { return window->outer_position().value_or(Point{}) == centred; }))
      << "last position: " << ::testing::PrintToString(window->outer_position().value_or(Point{}));
  spin_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const WindowEvent& e) {
    return e.kind == WindowEventKind::moved || e.kind == WindowEventKind::resized;
  })) << "the window coming up was reported as a move or resize of the user's";
  EXPECT_EQ(window->inner_size().value_or(Size{}), (Size{640, 480}));
  EXPECT_EQ(window->outer_position().value_or(Point{}), centred);
  EXPECT_EQ(window->scale_factor().value_or(0), desktop_scale);
  EXPECT_EQ(window->title().value_or(""), "Ravelin test");
  EXPECT_TRUE(window->is_visible().value_or(false));
  EXPECT_TRUE(window->is_decorated().value_or(false));
  EXPECT_TRUE(window->is_resizable().value_or(false));
}

TEST_F(WindowTest, OuterPositionIsTheFramesCornerForQueriesCommandsAndNotifications) {
  open();
  const Point target{200, 100};
  ASSERT_TRUE(window->set_outer_position(target));
  ASSERT_TRUE(spin_until([&] { return saw_move_to(target); }))
      << "last position: " << ::testing::PrintToString(window->outer_position().value_or(Point{}));
  EXPECT_EQ(window->outer_position().value_or(Point{}), target);
  const Point inner = window->inner_position().value_or(Point{});
  EXPECT_GE(inner.x, target.x);
  EXPECT_GT(inner.y, target.y) << "the title bar lies between the frame's corner and the content";
  const Size outer = window->outer_size().value_or(Size{});
  EXPECT_GT(outer.height, 480u);
}

TEST_F(WindowTest, ResizesAreReportedAndStopAtTheMinimumSize) {
  struct Case {
    Size asked, got;
  };
  const Case cases[] = {{{900, 700}, {900, 700}}, {{100, 100}, {400, 300}}};
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.asked));
    ASSERT_TRUE(window->set_inner_size(c.asked));
    EXPECT_TRUE(spin_until([&] { return window->inner_size().value_or(Size{}) == c.got; }))
        << "inner size: " << ::testing::PrintToString(window->inner_size().value_or(Size{}));
    EXPECT_TRUE(spin_until([&] {
      return std::any_of(events.begin(), events.end(), [&](const WindowEvent& e) {
        return e.kind == WindowEventKind::resized && e.size == c.got;
      });
    })) << "the resize was not reported";
  }
}

TEST_F(WindowTest, AMaximizeIsReportedAsOneSettledMove) {
  open();
  spin_for(std::chrono::milliseconds(300));
  events.clear();
  ASSERT_TRUE(window->maximize());
  ASSERT_TRUE(spin_until([&] { return window->is_maximized().value_or(false); }));
  spin_for(std::chrono::milliseconds(400));
  std::vector<Point> moves;
  for (const auto& e : events)
    if (e.kind == WindowEventKind::moved) moves.push_back(e.position);
  ASSERT_EQ(moves.size(), 1u) << ::testing::PrintToString(moves);
  EXPECT_EQ(moves[0], window->outer_position().value_or(Point{-1, -1}));
}

TEST_F(WindowTest, StatesFollowTheWindowManager) {
  struct Case {
    const char* name;
    std::function<void(GtkWindowImpl&)> enter, leave;
    Result<bool> (GtkWindowImpl::*query)() const;
  };
  const Case cases[] = {
      {"maximized", [](GtkWindowImpl& w) { ignore_failure(w.maximize()); }, [](GtkWindowImpl& w) { ignore_failure(w.unmaximize()); },
       &GtkWindowImpl::is_maximized},
      {"full screen", [](GtkWindowImpl& w) { ignore_failure(w.set_fullscreen(true)); },
       [](GtkWindowImpl& w) { ignore_failure(w.set_fullscreen(false)); }, &GtkWindowImpl::is_fullscreen},
      {"minimized", [](GtkWindowImpl& w) { gtk_window_iconify(w.gtk_window()); },
       [](GtkWindowImpl& w) { ignore_failure(w.unminimize()); }, &GtkWindowImpl::is_minimized},
  };
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.enter(*window);
    EXPECT_TRUE(spin_until([&] { return ((*window).*c.query)().value_or(false); }, std::chrono::seconds(5)));
    c.leave(*window);
    EXPECT_TRUE(spin_until([&] { return !((*window).*c.query)().value_or(true); }, std::chrono::seconds(5)));
  }
  ASSERT_TRUE(window->set_focus());
  EXPECT_TRUE(spin_until([&] { return window->is_focused().value_or(false); }, std::chrono::seconds(5)));
}

TEST_F(WindowTest, ClosingRaisesCloseRequestedThenDestroyedAndEndsTheWindow) {
  open();
  events.clear();
  gtk_window_close(window->gtk_window());
  ASSERT_TRUE(spin_until([&] { return saw(WindowEventKind::destroyed); }));
  std::vector<WindowEventKind> kinds;
  for (const auto& e : events) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector{WindowEventKind::close_requested, WindowEventKind::destroyed}));
  EXPECT_FALSE(window->inner_size());
  EXPECT_FALSE(window->maximize());
}

}  // namespace
}  // namespace ravelin::testing

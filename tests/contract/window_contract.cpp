// A window on the test desktop: physical pixels, the frame's corner as the outer
// position, commands, states, and when and how often its notifications arrive.

#include <cmath>
#include <optional>
#include <utility>

#include "contract/backend.hpp"
#include "support/test_window.hpp"

namespace ravelin::testing {

// Releases the window first, while the port and the fixture's members that its listener writes to
// still exist. The condition given to spin_until stays false, so the loop runs for the full 50 ms.
WindowContract::~WindowContract() {
  window.reset();
  // Lets the toolkit finish with the destroyed window before the port goes.
  backend().spin_until([] { return false; }, std::chrono::milliseconds(50));
}

// Runs after the test body and before the destructor. The listener of create() merely sets a flag,
// so stray notifications give one failure here, however many there were.
void WindowContract::TearDown() {
  EXPECT_FALSE(heard_off_the_loop_thread) << "a notification came off the loop thread";
}

// Returned by value, so a test may alter its copy before creating the window. The tests below
// count on its content of 320 x 240 and its lower limit of 200 x 150, both logical.
WindowSpec WindowContract::definition() { return testing::small_test_window("Ravelin contract"); }

// Makes the window and starts recording its notifications, but leaves it hidden: showing is left
// to open() or to the test. May be called again within one test; the new window then takes the
// place of the old one.
void WindowContract::create(const WindowSpec& window_definition) {
  const LocalOrigin& origin = port().local_origin();
  WebViewSetup setup{origin.url("index.html"), "com.example.ravelin-contract", {},
                     [](BridgeMessage, BridgeResponder respond) { respond(std::nullopt); },
                     [origin](std::string, OriginResponder respond) {
                       // Whatever address is asked for, the answer is this same small page, so the
                       // window tests need no asset table. The lambda holds its own copy of the
                       // origin.
                       respond({200, {{"Access-Control-Allow-Origin", origin.str()}, {"Content-Type", "text/html"}},
                                "<!doctype html><title>contract</title>"});
                     }};
  auto created = port().create_window(window_definition, WindowIcon{}, std::move(setup));
  ASSERT_TRUE(created) << created.error().message;
  window = *created;
  // Drops what an earlier window in the same test reported, so the checks that follow see this
  // window's notifications alone.
  events.clear();
  // Holds a pointer to the fixture, which is why the destructor lets go of the window before
  // anything else. What the window reports before this line goes unrecorded.
  window->add_listener([this](const WindowEvent& event) {
    if (!port().on_loop_thread()) heard_off_the_loop_thread = true;
    events.push_back(event);
  });
}

// Brings the window up to the state most tests start from: shown, focused and settled. Events are
// not cleared at the end, so a notification caused by coming up stays in the list and fails a test
// that expects none.
void WindowContract::open(const WindowSpec& window_definition) {
  create(window_definition);
  ASSERT_TRUE(window->show());
  ASSERT_TRUE(window->set_focus());
  // A query that fails counts as not focused yet, so the wait goes on to its limit instead of
  // passing by mistake.
  ASSERT_TRUE(spin_until([&] { return window->is_focused().value_or(false); })) << "the window did not come up";
  backend().settle();
}

// Moves the window and waits for the report of that very place. The position has to differ from
// the present one: a move to where the window already is goes unreported, and the wait would run
// out. The report stays in events, so tests that count later ones clear the list first.
void WindowContract::place(Point position) {
  ASSERT_TRUE(window->set_outer_position(position));
  ASSERT_TRUE(spin_until([&] { return !moves().empty() && moves().back() == position; }))
      << "moves: " << ::testing::PrintToString(moves());
  backend().settle();
}

// Picked out of events anew at each call, in order of arrival, so clearing events empties this
// list too.
std::vector<Point> WindowContract::moves() const {
  std::vector<Point> found;
  for (const auto& e : events)
    if (e.kind == WindowEventKind::moved) found.push_back(e.position);
  return found;
}

// The sizes are those of the content, not of the frame: the tests compare them with inner_size().
std::vector<Size> WindowContract::resizes() const {
  std::vector<Size> found;
  for (const auto& e : events)
    if (e.kind == WindowEventKind::resized) found.push_back(e.size);
  return found;
}

std::vector<WindowEventKind> WindowContract::kinds() const {
  std::vector<WindowEventKind> found;
  for (const auto& e : events) found.push_back(e.kind);
  return found;
}

namespace {

// From logical to physical pixels, rounding halves away from zero. At a scale of 1.25, 350 x 250
// gives 437.5 x 312.5 and so 438 x 313.
Size scaled(Size logical, double scale) {
  return {static_cast<std::uint32_t>(std::lround(logical.width * scale)),
          static_cast<std::uint32_t>(std::lround(logical.height * scale))};
}

// Each query falls back to the opposite of what is expected, here and in the tests below, so a
// query that fails cannot pass for the right answer.
TEST_P(WindowContract, ComesUpHiddenAndShowsAsDefinedInPhysicalPixelsWithoutReportingIt) {
  struct Case {
    const char* name;
    bool decorated, resizable;
  };
  const Case cases[] = {{"framed and resizable", true, true}, {"bare and fixed", false, false}};
  const double scale = backend().display().scale;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSpec window_definition = definition();
    window_definition.decorated = c.decorated;
    window_definition.resizable = c.resizable;
    create(window_definition);
    EXPECT_FALSE(window->is_visible().value_or(true)) << "created visible";
    // Gives a late notification of the hidden window time to arrive. Events are not cleared before
    // the check below, so it covers creation as well as showing.
    backend().settle();
    ASSERT_TRUE(window->show());
    ASSERT_TRUE(window->set_focus());
    ASSERT_TRUE(spin_until([&] { return window->is_focused().value_or(false); }));
    backend().settle();
    EXPECT_TRUE(events.empty()) << "the window coming up was reported: " << ::testing::PrintToString(events);
    EXPECT_TRUE(window->is_visible().value_or(false));
    EXPECT_EQ(window->scale_factor().value_or(0), scale);
    EXPECT_EQ(window->inner_size().value_or(Size{}), scaled({320, 240}, scale));
    EXPECT_EQ(window->title().value_or(""), "Ravelin contract");
    EXPECT_EQ(window->is_decorated().value_or(!c.decorated), c.decorated);
    EXPECT_EQ(window->is_resizable().value_or(!c.resizable), c.resizable);
    EXPECT_FALSE(window->is_maximized().value_or(true));
    EXPECT_FALSE(window->is_minimized().value_or(true));
    EXPECT_FALSE(window->is_fullscreen().value_or(true));
  }
}

// Three steps on one window: a plain move, a move to the same place, and two moves in quick
// succession.
TEST_P(WindowContract, AMoveIsReportedOnceSettledAtTheFramesCornerAndOnlyWhenThePlaceChanged) {
  open();
  // The desktops the contract runs on tell a window its place; a Wayland one would not.
  ASSERT_TRUE(window->knows_position());
  const Point target{200, 100};
  ASSERT_TRUE(window->set_outer_position(target));
  // The loop has not been run since the call, so this catches a report made from within
  // set_outer_position() itself.
  EXPECT_TRUE(events.empty()) << "reported before the window settled";
  ASSERT_TRUE(spin_until([&] { return !moves().empty(); }));
  // The first report has come by now; the extra wait lets a second one show, which the exact
  // comparison below would catch.
  backend().settle();
  EXPECT_EQ(moves(), std::vector<Point>{target});
  EXPECT_TRUE(resizes().empty());
  EXPECT_EQ(window->outer_position().value_or(Point{}), target);
  // The frame lies around the content: the title bar above it.
  const Point inner = window->inner_position().value_or(Point{});
  const Size outer_size = window->outer_size().value_or(Size{});
  const Size inner_size = window->inner_size().value_or(Size{});
  // Equality is allowed at the side, as a frame may have no border there, but not at the top,
  // where the title bar takes up room.
  EXPECT_GE(inner.x, target.x);
  EXPECT_GT(inner.y, target.y);
  EXPECT_GE(outer_size.width, inner_size.width);
  EXPECT_GT(outer_size.height, inner_size.height);

  events.clear();
  ASSERT_TRUE(window->set_outer_position(target));
  backend().settle();
  EXPECT_TRUE(events.empty()) << "a move to where the window already was was reported";

  // Two moves before the window settles: one report, of where it ended.
  const Point last{260, 140};
  // This place must not appear in the reports: the list has to hold the last one alone.
  ASSERT_TRUE(window->set_outer_position({230, 120}));
  ASSERT_TRUE(window->set_outer_position(last));
  ASSERT_TRUE(spin_until([&] { return !moves().empty(); }));
  backend().settle();
  EXPECT_EQ(moves(), std::vector<Point>{last});
  EXPECT_EQ(window->outer_position().value_or(Point{}), last);
}

TEST_P(WindowContract, AResizeIsReportedOnceSettledWithinTheSizeLimits) {
  struct Case {
    Size asked;
    std::optional<Size> reported;
  };
  // In physical pixels at the desktop's scale; the limits are 200 x 150 to 400 x 300 logical.
  const double scale = backend().display().scale;
  // The order matters. The third case leaves the window at its largest size, 400 x 300, which is
  // what makes the fourth a request for the size it already has, without a report.
  const Case cases[] = {
      {scaled({350, 250}, scale), scaled({350, 250}, scale)},
      {scaled({50, 50}, scale), scaled({200, 150}, scale)},
      {scaled({1000, 1000}, scale), scaled({400, 300}, scale)},
      {scaled({400, 300}, scale), std::nullopt},  // the size it has already
  };
  WindowSpec limited = definition();
  limited.max_inner_width = 400;
  limited.max_inner_height = 300;
  open(limited);
  place({10, 10});
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.asked));
    events.clear();
    // Needed for the case without a report, where the size has to stay what it was.
    const Size before = window->inner_size().value_or(Size{});
    ASSERT_TRUE(window->set_inner_size(c.asked));
    EXPECT_TRUE(events.empty()) << "reported before the window settled";
    // Waiting for a report that is not due would run into the time limit and fail; there the
    // settling below is the whole wait.
    if (c.reported) {
      ASSERT_TRUE(spin_until([&] { return !resizes().empty(); }));
    }
    backend().settle();
    EXPECT_EQ(resizes(), c.reported ? std::vector<Size>{*c.reported} : std::vector<Size>{});
    EXPECT_EQ(window->inner_size().value_or(Size{}), c.reported.value_or(before));
    EXPECT_TRUE(moves().empty()) << "a resize moved the frame's corner";
  }
}

// Both states go through the same steps: enter, check the filled area, leave, and check that the
// old place and size are back. Every change of state has to give exactly one move and one resize.
TEST_P(WindowContract, MaximizedAndFullScreenFillTheirAreaAndComeBackEachReportedOnce) {
  struct Case {
    const char* name;
    Status (*enter)(Window&);
    Status (*leave)(Window&);
    // Which query tells the state, as a pointer to a member function. The two changes are lambdas
    // without captures, so they fit plain function pointers.
    Result<bool> (Window::*state)() const;
    Rect filled;     // what the frame covers
    bool frameless;  // the content covers it all
  };
  const Display display = backend().display();
  const Case cases[] = {
      {"maximized", [](Window& w) { return w.maximize(); }, [](Window& w) { return w.unmaximize(); },
       &Window::is_maximized, display.work_area, false},
      {"full screen", [](Window& w) { return w.set_fullscreen(true); },
       [](Window& w) { return w.set_fullscreen(false); }, &Window::is_fullscreen, display.area, true},
  };
  open();
  const Point normal{100, 60};
  place(normal);
  const Size normal_size = window->inner_size().value_or(Size{});
  // The state changes first; both reports follow once the window has settled.
  const auto reported = [&](const Case& c, bool in_state) {
    // A failed query gives the opposite of the wanted state and keeps the wait going. The outer
    // parentheses are needed because a call binds more tightly than the .* operator.
    return ((*window).*c.state)().value_or(!in_state) == in_state && !moves().empty() && !resizes().empty();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With the display of the Win32 backend this is 0, 0 and the area 1920 x 1080. The corner
    // differs from the normal place of 100, 60, so entering the state is a real move.
    const Point corner{c.filled.x, c.filled.y};
    const Size filled{static_cast<std::uint32_t>(c.filled.width), static_cast<std::uint32_t>(c.filled.height)};
    events.clear();
    ASSERT_TRUE(c.enter(*window));
    ASSERT_TRUE(spin_until([&] { return reported(c, true); })) << ::testing::PrintToString(events);
    backend().settle();
    EXPECT_EQ(window->outer_position().value_or(Point{}), corner);
    EXPECT_EQ(window->outer_size().value_or(Size{}), filled);
    // A maximized window keeps its title bar, so its content is smaller than the area; only full
    // screen is held to the whole of it.
    if (c.frameless) {
      EXPECT_EQ(window->inner_size().value_or(Size{}), filled);
    }
    EXPECT_EQ(moves(), std::vector<Point>{corner});
    EXPECT_EQ(resizes(), std::vector<Size>{window->inner_size().value_or(Size{})});

    events.clear();
    ASSERT_TRUE(c.leave(*window));
    ASSERT_TRUE(spin_until([&] { return reported(c, false); })) << ::testing::PrintToString(events);
    backend().settle();
    EXPECT_EQ(window->outer_position().value_or(Point{}), normal);
    EXPECT_EQ(window->inner_size().value_or(Size{}), normal_size);
    EXPECT_EQ(moves(), std::vector<Point>{normal});
    EXPECT_EQ(resizes(), std::vector<Size>{normal_size});
  }
}

// As the window memory restores a window: placed while hidden, then shown. Where a
// window is put before and as it comes up is nobody's move; only what happens to it
// afterwards is reported, measured from where it came up. A maximized window comes back
// from maximized to the rectangle it was given before.
TEST_P(WindowContract, PlacingAWindowAsItComesUpIsNotReportedAndItComesBackFromMaximizedThere) {
  const double scale = backend().display().scale;
  const Point place{140, 90};
  const Size size = scaled({300, 200}, scale);
  // Each round makes a window of its own, so the second starts from a fresh placement and not from
  // what the first left behind.
  for (const bool maximized : {true, false}) {
    SCOPED_TRACE(maximized ? "restored maximized" : "restored in place");
    create();
    ASSERT_TRUE(window->set_outer_position(place));
    ASSERT_TRUE(window->set_inner_size(size));
    if (maximized) {
      ASSERT_TRUE(window->maximize());
    }
    ASSERT_TRUE(window->show());
    ASSERT_TRUE(window->set_focus());
    ASSERT_TRUE(spin_until([&] { return window->is_focused().value_or(false); }));
    // Checked in both rounds: the plain one waits for a window that says it is not maximized.
    ASSERT_TRUE(spin_until([&] { return window->is_maximized().value_or(!maximized) == maximized; }));
    backend().settle();
    EXPECT_TRUE(events.empty()) << "the window coming up was reported: " << ::testing::PrintToString(events);

    // Away from the restored place by 60 and 40, so 200, 130: a real move, which has to be
    // reported.
    const Point moved_to{place.x + 60, place.y + 40};
    if (maximized) {
      ASSERT_TRUE(window->unmaximize());
    } else {
      ASSERT_TRUE(window->set_outer_position(moved_to));
    }
    ASSERT_TRUE(spin_until([&] { return !moves().empty(); })) << ::testing::PrintToString(events);
    backend().settle();
    // Coming back from maximized reports the place and size set while the window was hidden. The
    // plain round reports just its new place, since its size did not change.
    EXPECT_EQ(moves(), std::vector<Point>{maximized ? place : moved_to});
    EXPECT_EQ(resizes(), maximized ? std::vector<Size>{size} : std::vector<Size>{});
    EXPECT_EQ(window->inner_size().value_or(Size{}), size);
  }
}

TEST_P(WindowContract, AWindowMinimizedByTheUserIsRestoredAndFocusedWhereItWas) {
  open();
  const Point normal{100, 60};
  place(normal);
  // Takes out the report of place(), so that the last check sees what minimizing and restoring
  // gave. That check looks at moves and resizes alone; other kinds may arrive.
  events.clear();
  backend().minimize_as_user(*window);
  ASSERT_TRUE(spin_until([&] { return window->is_minimized().value_or(false); }));
  backend().settle();
  ASSERT_TRUE(window->unminimize());
  ASSERT_TRUE(window->set_focus());
  EXPECT_TRUE(spin_until([&] { return window->is_focused().value_or(false); }));
  EXPECT_FALSE(window->is_minimized().value_or(true));
  backend().settle();
  EXPECT_EQ(window->outer_position().value_or(Point{}), normal);
  EXPECT_TRUE(moves().empty() && resizes().empty()) << "minimizing and restoring reported "
                                                   << ::testing::PrintToString(events);
}

TEST_P(WindowContract, WithoutDecorationsTheFrameIsTheContent) {
  open();
  place({100, 60});
  ASSERT_TRUE(window->set_decorations(false));
  EXPECT_FALSE(window->is_decorated().value_or(true));
  // The two fallbacks differ, so two failed queries do not compare as equal sizes. The change may
  // take a while to reach the window, hence the wait.
  EXPECT_TRUE(spin_until([&] {
    return window->outer_size().value_or(Size{}) == window->inner_size().value_or(Size{1, 1});
  })) << "outer " << ::testing::PrintToString(window->outer_size().value_or(Size{})) << ", inner "
      << ::testing::PrintToString(window->inner_size().value_or(Size{}));
  backend().settle();
  EXPECT_EQ(window->inner_position().value_or(Point{}), window->outer_position().value_or(Point{-1, -1}));

  ASSERT_TRUE(window->set_decorations(true));
  EXPECT_TRUE(window->is_decorated().value_or(false));
  EXPECT_TRUE(spin_until([&] {
    return window->outer_size().value_or(Size{}).height > window->inner_size().value_or(Size{}).height;
  })) << "the frame did not come back";
}

// The two calls of place() give one move each. The first is heard by "first" and "second", and the
// latter adds a third listener; the second move is heard by all three, in that order.
TEST_P(WindowContract, ListenersHearEachNotificationInTheOrderTheyWereAdded) {
  open();
  std::vector<std::string> heard;
  bool added = false;
  window->add_listener([&](const WindowEvent& e) {
    if (e.kind == WindowEventKind::moved) heard.push_back("first");
  });
  window->add_listener([&](const WindowEvent& e) {
    if (e.kind != WindowEventKind::moved) return;
    heard.push_back("second");
    // One added while a notification is delivered hears from the next one on.
    if (!std::exchange(added, true))
      window->add_listener([&](const WindowEvent& e) {
        if (e.kind == WindowEventKind::moved) heard.push_back("added");
      });
  });
  place({100, 60});
  place({150, 90});
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "second", "first", "second", "added"}));
}

TEST_P(WindowContract, ClosingByTheUserRequestsCloseThenDestroysAndEndsTheWindow) {
  open();
  events.clear();
  backend().close_as_user(*window);
  // Waits for destroyed as the last kind; the exact list is compared after settling, so a
  // notification that came after it would show.
  ASSERT_TRUE(spin_until([&] { return !kinds().empty() && kinds().back() == WindowEventKind::destroyed; }));
  // From here on the results themselves are tested: each has to be an error. For is_visible() that
  // means no answer at all, not the answer that the window is hidden.
  EXPECT_FALSE(window->inner_size());
  EXPECT_FALSE(window->is_visible());
  EXPECT_FALSE(window->maximize());
  EXPECT_FALSE(window->set_outer_position({10, 10}));
  backend().settle();
  EXPECT_EQ(kinds(), (std::vector{WindowEventKind::close_requested, WindowEventKind::destroyed}));
}

}  // namespace
}  // namespace ravelin::testing

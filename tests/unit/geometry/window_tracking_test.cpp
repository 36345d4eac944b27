/*
 * Drives the geometry tracker against a fake window and checks three things: the commands the
 * window receives, the entry left in the tracker's table, and the file a save writes. Tests put an
 * entry in the table, restore or track the window, act on it as a user or the system would, and
 * then compare the window's log and the entry. The fixture owns the window, the tracker and the
 * list of displays. Cases replace these as they go, so the helpers work on whichever is current.
 * The saving tests add a temporary folder and pass the open window to the save, which refreshes
 * its entry before writing.
 */
#include "geometry/window_tracking.hpp"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/geometry_file.hpp"
#include "support/fake_port.hpp"
#include "support/temp_dir.hpp"
#include "unit/geometry/test_helpers.hpp"

namespace ravelin {
namespace {

using Log = std::vector<std::string>;

// The task bar strip at the bottom is part of the display's full rectangle.
Display display_at(Rect area) {
  Display d;
  d.area = area;
  // A height of 1080 gives a work area of 1040, so a point at y 1050 lies on the display but
  // outside its work area. The restore tests use that point to show that the full rectangle
  // decides.
  d.work_area = {area.x, area.y, area.width, area.height - 40};
  return d;
}

// The size differs from the 1000x700 of the stored entries, so an expected entry shows whether its
// size came from the table or from a newly created window.
WindowSpec main_spec() {
  WindowSpec definition;
  definition.label = "main";
  definition.inner_width = 1200;
  definition.inner_height = 800;
  definition.visible = true;
  return definition;
}

// The values are width, height, x, y, previous x, previous y, then the maximized, visible,
// decorated and full-screen flags. The current and previous places differ, 100,50 against 90,40,
// so a test can tell which of the two was used or overwritten.
const WindowGeometry normal_entry{1000, 700, 100, 50, 90, 40, false, true, true, false};
// Here x,y is the corner of the maximized window and 90,40 the place it had before. Restoring must
// use the latter.
const WindowGeometry maximized_entry{1000, 700, 0, 0, 90, 40, true, true, true, false};

// Holds one window labelled "main", its tracker and one 1920x1080 display. Tests swap `window`,
// `tracker` and `displays` between cases, and the helpers read the members at each call.
class GeometryTracking : public ::testing::Test {
 public:
  // Without this the restore's own commands would raise move and resize events. Tests that want
  // those events switch them on again, and a window made inside a test starts with the fake's own
  // setting.
  GeometryTracking() { window->notify_on_commands = false; }

  // Writes straight into the table, as if the entry had been loaded at start, without the window
  // or a listener taking part.
  void remember(const WindowGeometry& g) {
    tracker->table().with_entries([&](GeometryEntries& e) { e["main"] = g; });
  }
  // Returns a copy, so a test compares a snapshot that later events cannot change.
  GeometryEntries entries() {
    return tracker->table().with_entries([](GeometryEntries& e) { return e; });
  }
  // `at` throws when there is no entry for "main", which fails the test rather than comparing with
  // an invented entry.
  WindowGeometry entry() { return entries().at("main"); }
  void restore() { tracker->restore(*window, displays_query); }
  // Unlike restore(), this also covers a window without a record and subscribes the tracker to the
  // window's later events.
  void track() { track_window(tracker, *window, displays_query); }

  std::shared_ptr<testing::FakeWindow> window =
      std::make_shared<testing::FakeWindow>("main", main_spec());
  std::shared_ptr<GeometryTracker> tracker = std::make_shared<GeometryTracker>();
  Result<std::vector<Display>> displays = std::vector<Display>{display_at({0, 0, 1920, 1080})};
  // Reads `displays` when it is called, not when it is made, so a test can change the displays, or
  // make the query fail, after the fixture is built.
  DisplaysQuery displays_query = [this] { return displays; };
};

// The whole log is compared, so an extra, missing or reordered command fails the case. The hidden
// entry ends at set_fullscreen: a window stored as hidden is neither shown nor focused.
TEST_F(GeometryTracking, RestoreAppliesTheEntryInOrder) {
  struct Case {
    const char* name;
    WindowGeometry entry;
    Log expected;
  };
  const Case cases[] = {
      {"normal", normal_entry,
       {"set_decorations 1", "set_outer_position 100 50", "set_inner_size 1000 700",
        "set_fullscreen 0", "show", "set_focus"}},
      {"maximized: moved to where it was before maximizing, sized, then maximized", maximized_entry,
       {"set_decorations 1", "set_outer_position 90 40", "set_inner_size 1000 700", "maximize",
        "set_fullscreen 0", "show", "set_focus"}},
      {"hidden, undecorated, full-screen", {1000, 700, 100, 50, 0, 0, false, false, false, true},
       {"set_decorations 0", "set_outer_position 100 50", "set_inner_size 1000 700",
        "set_fullscreen 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window->log.clear();
    remember(c.entry);
    restore();
    EXPECT_EQ(window->log, c.expected);
    // A restore only reads the entry. If it wrote back, the maximized case would lose either 0,0
    // or 90,40.
    EXPECT_EQ(entry(), c.entry);
  }
}

// A window is moved once for each display that contains at least one of its corners, and otherwise
// stays where the system put it. The left and top edges belong to a display, the right and bottom
// ones do not: on a 1920x1080 display the point 1919,1079 is inside, while x 1920 or y 1080 is
// outside.
TEST_F(GeometryTracking, RestoreMovesOnlyOntoDisplaysThatHoldACorner) {
  const Display primary = display_at({0, 0, 1920, 1080});
  const Display right = display_at({1920, 0, 1920, 1080});
  struct Case {
    const char* name;
    std::vector<Display> displays;
    WindowGeometry entry;
    Log moves;
  };
  // Builds an entry that is not maximized, so the x,y given here is the place the restore tests
  // and applies.
  const auto at = [](std::int32_t x, std::int32_t y, std::uint32_t w = 1000,
                     std::uint32_t h = 700) {
    return WindowGeometry{w, h, x, y, 0, 0, false, true, true, false};
  };
  // Some cases rest on sums. The window at -1000,-700 sized 1001x701 has its bottom-right corner
  // at 1,1, just inside. The one at 1800 with width 1000 ends at 2800, on the right-hand display.
  // In the overflow case 2147483000 + 2147484896 is 4294967896, which would wrap to 600 in 32 bits
  // and seem to lie on the display. The display starting at 2147482647 ends at 2147484647, beyond
  // the largest signed 32-bit value, yet must still contain 2147483000.
  const Case cases[] = {
      {"off every display", {primary}, at(3000, 50), {}},
      {"left edge on the right edge", {primary}, at(1920, 50), {}},
      {"top edge on the bottom edge", {primary}, at(100, 1080), {}},
      {"one pixel inside", {primary}, at(1919, 1079), {"set_outer_position 1919 1079"}},
      {"only the bottom-right corner inside", {primary}, at(-1000, -700, 1001, 701),
       {"set_outer_position -1000 -700"}},
      {"covers the middle, every corner outside", {primary}, at(-100, -100, 2200, 1400), {}},
      {"corner in the task bar strip", {primary}, at(100, 1050), {"set_outer_position 100 1050"}},
      {"corners on two displays: moved once for each", {primary, right}, at(1800, 100),
       {"set_outer_position 1800 100", "set_outer_position 1800 100"}},
      {"no displays", {}, at(100, 50), {}},
      // Edges are added in 64 bits: nothing past the end of the range wraps around.
      {"right edge past the range, not wrapped onto the display", {primary},
       at(2147483000, 100, 2147484896), {}},
      {"display's right edge past the range", {display_at({2147482647, 0, 2000, 1080})},
       at(2147483000, 100, 100, 100), {"set_outer_position 2147483000 100"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window->log.clear();
    displays = c.displays;
    remember(c.entry);
    restore();
    Log moves;
    // Only the moves matter here, so the other commands are filtered out and each case lists just
    // its expected positions.
    std::ranges::copy_if(window->log, std::back_inserter(moves), [](const std::string& line) {
      return line.starts_with("set_outer_position");
    });
    EXPECT_EQ(moves, c.moves);
    // Size, full-screen and visibility are applied either way.
    EXPECT_EQ(window->log.back(), "set_focus");
  }
}

// Each case makes one step fail and expects exactly the commands before it, since a failed command
// is not logged. The displays are asked for after the decorations are set and before any move, so
// a failing query leaves just "set_decorations 1".
TEST_F(GeometryTracking, RestoreEndsAtTheFirstFailingStep) {
  struct Case {
    const char* failing;
    Log applied;
  };
  const Case cases[] = {
      {"set_decorations", {}},
      {"displays", {"set_decorations 1"}},
      {"set_outer_position", {"set_decorations 1"}},
      {"set_inner_size", {"set_decorations 1", "set_outer_position 90 40"}},
      {"maximize", {"set_decorations 1", "set_outer_position 90 40", "set_inner_size 1000 700"}},
      {"set_fullscreen",
       {"set_decorations 1", "set_outer_position 90 40", "set_inner_size 1000 700", "maximize"}},
      {"show",
       {"set_decorations 1", "set_outer_position 90 40", "set_inner_size 1000 700", "maximize",
        "set_fullscreen 0"}},
  };
  // Kept so that cases after the "displays" one get a working query back.
  const auto connected = displays;
  // The maximized entry is used because its restore includes the maximize step, which a normal
  // entry would skip.
  remember(maximized_entry);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    window->log.clear();
    window->failing = {c.failing};
    displays = std::string_view(c.failing) == "displays"
                   ? Result<std::vector<Display>>(fail("no displays"))
                   : connected;
    restore();
    EXPECT_EQ(window->log, c.applied);
    EXPECT_EQ(entry(), maximized_entry);
  }
}

TEST_F(GeometryTracking, NotificationsDuringARestoreAreNotRecorded) {
  // A tracked window is restored again. Besides the moves and resizes the restore's own
  // commands raise, the system resizes the window as it lands on a display of another
  // scale; none of it is the user's doing.
  track();
  window->notify_on_commands = true;
  bool rescaled = false;
  // Added after the tracker's own listener. The first move makes the window resize itself from
  // inside the restore; the exchange lets this happen once, so further moves, such as the one from
  // maximizing, do not repeat it.
  window->add_listener([&](const WindowEvent& event) {
    if (event.kind == WindowEventKind::moved && !std::exchange(rescaled, true))
      window->user_resize({1500, 1050});
  });
  remember(maximized_entry);
  restore();
  // Proves that the unwanted resize really took place; otherwise an unchanged entry would show
  // nothing.
  ASSERT_TRUE(rescaled);
  EXPECT_EQ(entry(), maximized_entry);

  // Once the restore is over, notifications count again.
  window->user_move({5, 6});
  // The move shifts the old x,y of 0,0 into the previous place and stores 5,6. The size and the
  // maximized flag stay as remembered, which also shows that 1500x1050 never got in.
  EXPECT_EQ(entry(), (WindowGeometry{1000, 700, 5, 6, 0, 0, true, true, true, false}));
}

// An entry equal to the default geometry counts as no record, so the window is recorded and shown
// instead of being restored. Showing comes before focusing, and a failed focus does not undo the
// recorded visibility.
TEST_F(GeometryTracking, WithoutARecordTheWindowIsRecordedAndShown) {
  struct Case {
    const char* name;
    std::optional<WindowGeometry> stored;
    std::set<std::string> failing;
    WindowGeometry expected;
    Log log;
  };
  // Windows are created hidden; the entry holds the window as the plug-in leaves it,
  // shown, even if it goes away later without a close request to refresh it.
  const WindowGeometry as_shown{1200, 800, 360, 140, 0, 0, false, true, true, false};
  WindowGeometry as_created = as_shown;
  as_created.visible = false;
  const Case cases[] = {
      {"no entry", std::nullopt, {}, as_shown, {"show", "set_focus"}},
      {"default entry", default_window_geometry, {}, as_shown, {"show", "set_focus"}},
      {"shown but not focused", std::nullopt, {"set_focus"}, as_shown, {"show"}},
      {"failing to show: recorded as it is", std::nullopt, {"show"}, as_created, {}},
      {"a failing query stores nothing and shows nothing", std::nullopt, {"is_decorated"},
       default_window_geometry, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An entry left by the case before would count as a record and turn this into a restore, so
    // each case needs a new tracker.
    tracker = std::make_shared<GeometryTracker>();
    window = std::make_shared<testing::FakeWindow>("main", main_spec());
    window->outer = {360, 140};
    window->visible = false;
    window->failing = c.failing;
    if (c.stored) remember(*c.stored);
    track();
    EXPECT_EQ(entry(), c.expected);  // track() guarantees an entry, at worst the default one
    EXPECT_EQ(window->log, c.log);
  }
}

// A recorded move first copies x,y into the previous place: from 100,50 with previous 90,40, a
// move to -20,30 gives previous 100,50. Moves are still recorded while maximized, and that is how
// the place before maximizing ends up where a restore looks for it. Resizes are not, so the normal
// size survives.
TEST_F(GeometryTracking, MovesAndResizesAreRecordedUnlessMinimizedOrMaximized) {
  struct Case {
    const char* name;
    std::function<void(testing::FakeWindow&)> act;
    WindowGeometry expected;
  };
  const Case cases[] = {
      {"resized", [](auto& w) { w.user_resize({640, 480}); },
       {640, 480, 100, 50, 90, 40, false, true, true, false}},
      {"resized to nothing", [](auto& w) { w.user_resize({0, 0}); },
       {0, 0, 100, 50, 90, 40, false, true, true, false}},
      {"resized while maximized",
       [](auto& w) { w.maximized = true; w.user_resize({1920, 1040}); }, normal_entry},
      {"resized while minimized",
       [](auto& w) { w.minimized = true; w.user_resize({0, 0}); }, normal_entry},
      {"resized when the state queries fail",
       [](auto& w) {
         // Both states are set and both queries fail, so the resize is recorded only because a
         // failed query is taken as "no". With working queries the same resize would be dropped.
         w.maximized = w.minimized = true;
         w.failing = {"is_maximized", "is_minimized"};
         w.user_resize({640, 480});
       },
       {640, 480, 100, 50, 90, 40, false, true, true, false}},
      {"moved", [](auto& w) { w.user_move({-20, 30}); },
       {1000, 700, -20, 30, 100, 50, false, true, true, false}},
      {"moved while maximized", [](auto& w) { w.maximized = true; w.user_move({0, 0}); },
       {1000, 700, 0, 0, 100, 50, false, true, true, false}},
      {"moved while minimized",
       [](auto& w) { w.minimized = true; w.user_move({-32000, -32000}); }, normal_entry},
      // Full screen covers the display; the rectangle to come back to is the one before.
      {"resized while full screen",
       [](auto& w) { w.fullscreen = true; w.user_resize({1920, 1080}); }, normal_entry},
      {"moved while full screen", [](auto& w) { w.fullscreen = true; w.user_move({0, 0}); }, normal_entry},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tracker = std::make_shared<GeometryTracker>();
    window = std::make_shared<testing::FakeWindow>("main", main_spec());
    remember(normal_entry);
    // Restores normal_entry before the case acts. The events this raises are ignored, so each case
    // starts from exactly that entry.
    track();
    c.act(*window);
    EXPECT_EQ(entry(), c.expected);
  }
}

// A refresh writes the current place over x,y without shifting the old one, so the previous place
// stays 90,40 in each case, unlike after a move event. A zero width or height rejects the whole
// size, but the position is still taken. In the failing case the decorated flag has already been
// refreshed when is_visible fails, while visibility, size and place keep their old values.
TEST_F(GeometryTracking, CloseRequestRefreshesTheEntryFromTheWindow) {
  struct Case {
    const char* name;
    std::function<void(testing::FakeWindow&)> stage;
    WindowGeometry expected;
  };
  const Case cases[] = {
      {"normal", [](auto&) {}, {1280, 720, 300, 200, 90, 40, false, false, false, false}},
      {"maximized: the normal rectangle is kept", [](auto& w) { w.maximized = true; },
       {1000, 700, 100, 50, 90, 40, true, false, false, false}},
      {"minimized: the normal rectangle is kept", [](auto& w) { w.minimized = true; },
       {1000, 700, 100, 50, 90, 40, false, false, false, false}},
      {"full screen: the normal rectangle is kept", [](auto& w) { w.fullscreen = true; },
       {1000, 700, 100, 50, 90, 40, false, false, false, true}},
      {"a zero size is not taken", [](auto& w) { w.inner = {0, 720}; },
       {1000, 700, 300, 200, 90, 40, false, false, false, false}},
      {"the first failing query ends the refresh", [](auto& w) { w.failing = {"is_visible"}; },
       {1000, 700, 100, 50, 90, 40, false, true, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tracker = std::make_shared<GeometryTracker>();
    window = std::make_shared<testing::FakeWindow>("main", main_spec());
    window->notify_on_commands = false;
    remember(normal_entry);
    track();
    // The window changes without telling anyone.
    window->inner = {1280, 720};
    window->outer = {300, 200};
    // Both flags are true in normal_entry, so a false in the expected entry proves that the query
    // was made.
    window->visible = window->decorated = false;
    c.stage(*window);
    window->request_close();
    EXPECT_EQ(entry(), c.expected);
  }
}

// Follows a window through a whole run, a save and the next start, with the moves and resizes that
// maximizing causes arriving as events.
TEST_F(GeometryTracking, ClosedMaximizedComesBackMaximizedOverItsEarlierRectangle) {
  testing::TempDir dir;
  window->notify_on_commands = true;
  track();  // first start: recorded as created
  window->user_resize({1000, 700});
  window->user_move({100, 50});
  ASSERT_TRUE(window->maximize());  // moves to 0,0 and fills the display
  window->request_close();
  // No open windows are passed, so what is saved is what the events and the close request left in
  // the table.
  ASSERT_TRUE(tracker->save(dir.path(), geometry_file_name, {}));

  auto saved = load_geometry_file(dir.path() / geometry_file_name);
  // Maximizing moved the window to 0,0, which pushed 100,50 into the previous place, while the
  // resize to the full display was dropped because the window was already maximized.
  EXPECT_EQ(saved.at("main"), (WindowGeometry{1000, 700, 0, 0, 100, 50, true, true, true, false}));

  // The next start.
  tracker = std::make_shared<GeometryTracker>();
  window = std::make_shared<testing::FakeWindow>("main", main_spec());
  tracker->table().with_entries([&](GeometryEntries& e) { e = saved; });
  track();
  // The move goes to 100,50, the previous place, not to the stored 0,0. Moving and sizing come
  // before maximizing, so the window has its normal rectangle to return to.
  EXPECT_EQ(window->log, (Log{"set_decorations 1", "set_outer_position 100 50",
                              "set_inner_size 1000 700", "maximize", "set_fullscreen 0", "show",
                              "set_focus"}));
}

TEST_F(GeometryTracking, ClosedFullScreenComesBackFullScreenOverItsEarlierRectangle) {
  testing::TempDir dir;
  window->notify_on_commands = true;
  track();
  window->user_resize({1000, 700});
  window->user_move({100, 50});
  ASSERT_TRUE(window->set_fullscreen(true));  // fills the display at 0,0
  window->request_close();
  ASSERT_TRUE(tracker->save(dir.path(), geometry_file_name, {}));
  auto saved = load_geometry_file(dir.path() / geometry_file_name);
  // In contrast to maximizing, neither the move nor the resize of full screen is recorded, so x,y
  // is still 100,50 and the previous place is still the 0,0 of the first start.
  EXPECT_EQ(saved.at("main"), (WindowGeometry{1000, 700, 100, 50, 0, 0, false, true, true, true}));

  tracker = std::make_shared<GeometryTracker>();
  window = std::make_shared<testing::FakeWindow>("main", main_spec());
  tracker->table().with_entries([&](GeometryEntries& e) { e = saved; });
  track();
  EXPECT_EQ(window->log, (Log{"set_decorations 1", "set_outer_position 100 50", "set_inner_size 1000 700",
                              "set_fullscreen 1", "show", "set_focus"}));
  // Leaving full screen brings back the restored rectangle, which works only because the place and
  // size were applied before full screen.
  ASSERT_TRUE(window->set_fullscreen(false));
  EXPECT_EQ(window->inner, (Size{1000, 700}));
  EXPECT_EQ(window->outer, (Point{100, 50}));
}

// A Wayland window is placed by the compositor and never learns where: what its position
// queries answer is not recorded as a place, and no place is given to it.
TEST_F(GeometryTracking, APositionTheWindowCannotKnowIsNeitherRecordedNorRestored) {
  // The last value marks the position as unknown, so the zeros before it are not a place at 0,0.
  const WindowGeometry unplaced{1000, 700, 0, 0, 0, 0, false, true, true, false, false};
  const auto unknowing_window = [] {
    auto w = std::make_shared<testing::FakeWindow>("main", main_spec());
    // The second half of the cases turns this back on after the window is made, so 26,23 then
    // becomes a real position that a close may record.
    w->position_known = false;
    w->outer = {26, 23};  // what such a window may answer: the shadow's width
    w->inner = {1000, 700};
    return w;
  };
  struct Case {
    const char* name;
    std::optional<WindowGeometry> remembered;
    bool knows_position;
    std::function<void(testing::FakeWindow&)> act;
    WindowGeometry expected;
    Log log;
  };
  const Case cases[] = {
      {"first start records no position", std::nullopt, false, [](auto&) {}, unplaced, {"show", "set_focus"}},
      {"its moves and closing keep a position recorded elsewhere", normal_entry, false,
       [](auto& w) {
         w.user_move({26, 23});
         w.outer = {30, 30};
         w.inner = {1100, 750};
         w.request_close();
       },
       {1100, 750, 100, 50, 90, 40, false, true, true, false},
       {"set_decorations 1", "set_inner_size 1000 700", "set_fullscreen 0", "show", "set_focus"}},
      {"a window that knows its position does not take an unknown one", unplaced, true, [](auto&) {}, unplaced,
       {"set_decorations 1", "set_inner_size 1000 700", "set_fullscreen 0", "show", "set_focus"}},
      {"and records the one it has when it closes", unplaced, true,
       [](auto& w) { w.request_close(); },
       {1000, 700, 26, 23, 0, 0, false, true, true, false, true},
       {"set_decorations 1", "set_inner_size 1000 700", "set_fullscreen 0", "show", "set_focus"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tracker = std::make_shared<GeometryTracker>();
    window = unknowing_window();
    window->position_known = c.knows_position;
    window->notify_on_commands = false;
    if (c.remembered) remember(*c.remembered);
    track();
    // Copied before the case acts, so that only the commands given by track() are compared.
    const Log log = window->log;
    c.act(*window);
    EXPECT_EQ(entry(), c.expected);
    EXPECT_EQ(log, c.log);
  }
}

// GTK's desktops lay windows out in logical pixels on X11, under Xwayland and on Wayland,
// while a window's physical pixels differ between them at one scale (a program under
// Xwayland draws at scale 1, the compositor enlarges it): such a window's place is kept
// in logical pixels, so that each of them reads it back as the same place.
TEST_F(GeometryTracking, ALogicalDesktopsPlaceIsKeptInLogicalPixels) {
  // Makes a window that reports its place in logical units at the given scale, while its size and
  // position fields stay in physical pixels.
  const auto logical_window = [](double scale) {
    auto w = std::make_shared<testing::FakeWindow>("main", main_spec());
    w->unit = Window::PlaceUnit::logical;
    w->scale = scale;
    w->notify_on_commands = false;
    return w;
  };
  // Native Wayland at scale 2: recorded in logical pixels.
  window = logical_window(2);
  window->inner = {2592, 1746};
  window->outer = {200, 100};
  track();
  // Each physical value is halved: 2592x1746 at 200,100 becomes 1296x873 at 100,50.
  EXPECT_EQ(entry(), (WindowGeometry{1296, 873, 100, 50, 0, 0, false, true, true, false}));
  window->user_resize({2000, 1400});
  window->user_move({400, 300});
  // Events are converted in the same way, and the previous place holds the earlier logical 100,50,
  // not the physical 200,100.
  EXPECT_EQ(entry(), (WindowGeometry{1000, 700, 200, 150, 100, 50, false, true, true, false}));

  // Read back at scale 1 (Xwayland) and at scale 2, each in its own physical pixels; the
  // display's rectangle counts in the same unit (1600x1000 logical at scale 2).
  const WindowGeometry place{1296, 873, 1500, 900, 0, 0, false, true, true, false};
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    Display display = display_at({0, 0, static_cast<int>(1600 * scale), static_cast<int>(1000 * scale)});
    display.scale = scale;
    displays = std::vector<Display>{display};
    tracker = std::make_shared<GeometryTracker>();
    window = logical_window(scale);
    remember(place);
    track();
    // Gives the text the log should contain: 1500 stays "1500" at scale 1 and becomes "3000" at
    // scale 2.
    const auto physical = [&](double v) { return std::to_string(static_cast<int>(v * scale)); };
    EXPECT_EQ(window->log, (Log{"set_decorations 1", "set_outer_position " + physical(1500) + " " + physical(900),
                                "set_inner_size " + physical(1296) + " " + physical(873), "set_fullscreen 0",
                                "show", "set_focus"}));
  }
}

// Windows of other labels, as many as it takes for the file's text to come to about
// `bytes` when written without white space.
GeometryEntries other_windows(std::size_t bytes) {
  GeometryEntries entries;
  const WindowGeometry other{1000, 700, 100, 50, 90, 40, false, true, true, false};
  // Counts about 150 bytes for an entry; 838860 bytes, for example, give 5592 entries. Numbering
  // from 100000 keeps the labels equally long and distinct, so none is dropped as a duplicate.
  for (std::size_t i = 0; i < bytes / 150; ++i) entries.emplace("window-" + std::to_string(100000 + i), other);
  return entries;
}

// Adds a folder and a save to the tracking fixture. The window is not tracked in these tests: its
// entry comes from remember() and from the refresh inside the save.
class GeometrySaving : public GeometryTracking {
 public:
  // Built from `folder` at each call, so it follows a test that points `folder` somewhere else.
  std::filesystem::path file() const { return folder / geometry_file_name; }
  Status save() {
    std::vector<std::shared_ptr<Window>> open{window};
    return tracker->save(folder, geometry_file_name, open);
  }

  // Must stay declared before `folder`, whose initial value is made from its path.
  testing::TempDir dir;
  std::filesystem::path folder = dir.path() / "roaming" / "com.quillmoor.pos";
};

// "main" takes the window's current size and place, while "other", which has no open window, is
// written as it stands in the table.
TEST_F(GeometrySaving, RefreshesOpenWindowsAndReplacesTheWholeFile) {
  const WindowGeometry other{1, 2, 3, 4, 5, 6, true, false, true, false};
  remember(normal_entry);
  tracker->table().with_entries([&](GeometryEntries& e) { e["other"] = other; });
  window->inner = {1280, 720};
  window->outer = {300, 200};

  ASSERT_TRUE(save());  // creates the missing folders
  const GeometryEntries expected{{"main", {1280, 720, 300, 200, 90, 40, false, true, true, false}},
                                 {"other", other}};
  EXPECT_EQ(file_text(file()), format_geometry(expected));

  // A longer, damaged file is replaced whole, leaving nothing behind.
  std::ofstream(file(), std::ios::binary) << std::string(10000, '{');
  ASSERT_TRUE(save());
  EXPECT_EQ(file_text(file()), format_geometry(expected));
  EXPECT_EQ(folder_entries(folder), std::vector{std::string(geometry_file_name)});
}

TEST_F(GeometrySaving, AFailedSaveLeavesTheOldFile) {
  struct Case {
    const char* name;
    std::function<void(GeometrySaving&)> stage;
  };
  const Case cases[] = {
      {"a refresh fails", [](GeometrySaving& s) { s.window->failing = {"outer_position"}; }},
      // Written, it would be a file that the next start ignores whole.
      {"the table's text is larger than the reader takes",
       [](GeometrySaving& s) {
         s.tracker->table().with_entries([](GeometryEntries& e) { e.merge(other_windows(geometry_file_limit + 4096)); });
       }},
      {"the folder cannot be created",
       [](GeometrySaving& s) {
         s.folder = s.dir.path() / "blocked" / "com.quillmoor.pos";
         std::ofstream(s.dir.path() / "blocked") << "a file where the folder should be";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's temporary folder is shared by the cases, so the files of the case before are
    // removed and the old file is laid down again.
    std::filesystem::remove_all(dir.path());
    folder = dir.path() / "roaming" / "com.quillmoor.pos";
    // Taken before the case is staged, because a case may change `folder`, and file() would then
    // name another path.
    const auto old_file = file();
    std::filesystem::create_directories(folder);
    std::ofstream(old_file, std::ios::binary) << "old contents";
    remember(normal_entry);
    window->failing.clear();
    c.stage(*this);

    EXPECT_FALSE(save());
    EXPECT_EQ(file_text(old_file), "old contents");
  }
}

TEST_F(GeometrySaving, WritesATableTheReaderTookSoThatTheNextStartReadsItBack) {
  // As read from a file of many windows written without white space, 0.8 MiB: within
  // the reader's bound, but not once laid out with a member on each line. The saved file
  // must come back whole at the next start, with this run's window in it.
  auto table = other_windows(geometry_file_limit * 8 / 10);
  remember(normal_entry);
  // Merging moves entries out of its source, so a copy is given away and `table` stays whole for
  // the comparison at the end.
  tracker->table().with_entries([&](GeometryEntries& e) { e.merge(GeometryEntries(table)); });
  window->inner = {1280, 720};
  window->outer = {300, 200};

  ASSERT_TRUE(save());
  // Adds the refreshed window to the expected entries, so the final comparison covers both the
  // entries carried over and this run's own.
  table.emplace("main", WindowGeometry{1280, 720, 300, 200, 90, 40, false, true, true, false});
  // Equality is allowed because the reader accepts a file of exactly the limit.
  EXPECT_LE(std::filesystem::file_size(file()), geometry_file_limit);
  EXPECT_EQ(load_geometry_file(file()), table);
}

// The folder in the file's place is not empty, so the replacement must fail at its last step,
// after the new text has been written beside it. The listing then shows that the temporary file
// was cleared away, and the inner folder that nothing was deleted to make room.
TEST_F(GeometrySaving, AFailedRenameRemovesTheTemporaryFile) {
  // A folder in the file's place cannot be renamed over.
  std::filesystem::create_directories(file() / "occupied");
  remember(normal_entry);
  EXPECT_FALSE(save());
  EXPECT_TRUE(std::filesystem::exists(file() / "occupied"));
  EXPECT_EQ(folder_entries(folder), std::vector{std::string(geometry_file_name)});
}

}  // namespace
}  // namespace ravelin

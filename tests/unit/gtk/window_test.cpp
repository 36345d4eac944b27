// Where GTK places a window as it comes up under a window manager. What every backend's
// windows do is in tests/contract.

#include "unit/gtk/backend_fixture.hpp"

namespace ravelin::testing {
namespace {

using WindowTest = BackendTest;

TEST_F(WindowTest, OpensCentredOnThePrimaryDisplayAsIfItHadNoFrame) {
  open();
  // 320 x 240 logical is 640 x 480 physical at scale 2; the frame's corner goes to the
  // centre of the work area as if the window had no frame.
  const Point centred{(desktop_width - 640) / 2, (desktop_height - 480) / 2};
  EXPECT_TRUE(spin_until([&] { return window->outer_position().value_or(Point{}) == centred; }))
      << "last position: " << ::testing::PrintToString(window->outer_position().value_or(Point{}));
}

}  // namespace
}  // namespace ravelin::testing

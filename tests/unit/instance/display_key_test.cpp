/*
 * Checks how display_keys turns a Wayland socket name and an X display name into a list of keys,
 * the Wayland one first. An empty name adds no key. The runtime folder is passed in as text, so
 * the results do not depend on the environment.
 */
#include "instance/display_key.hpp"

#include <gtest/gtest.h>

namespace ravelin {
namespace {

TEST(DisplayKeys, NameTheDesktopALaunchShowsOn) {
  using Keys = std::vector<std::string>;
  struct Case {
    const char* name;
    const char* wayland;
    const char* x;
    Keys keys;
  };
  // Only a dot after the colon starts a screen number: "box.example:3.1" becomes "box.example:3".
  // A socket directly in the runtime folder shrinks to its file name, while one elsewhere keeps
  // its path with each slash as %2F. The percent sign is escaped too, so "a%b c" gives
  // "a%25b%20c".
  const Case cases[] = {
      {"X display", "", ":0", {":0"}},
      {"screen dropped", "", ":0.0", {":0"}},
      {"the local socket named", "", "unix:1.2", {":1"}},
      {"a forwarded display keeps its host", "", "localhost:10.0", {"localhost:10"}},
      {"host with dots", "", "box.example:3.1", {"box.example:3"}},
      {"Wayland desktop with its X server", "wayland-0", ":0", {"wayland-0", ":0"}},
      {"socket in the runtime folder, named in full", "/run/user/1000/wayland-1", "", {"wayland-1"}},
      {"socket in the runtime folder, by a longer path", "/run/user//1000/./wayland-1", "", {"wayland-1"}},
      {"socket elsewhere", "/srv/desk/wayland-1", "", {"%2Fsrv%2Fdesk%2Fwayland-1"}},
      {"socket in a folder below the runtime folder", "/run/user/1000/desk/wayland-1", "",
       {"%2Frun%2Fuser%2F1000%2Fdesk%2Fwayland-1"}},
      {"escapes its own escape", "a%b c", "", {"a%25b%20c"}},
      {"no display", "", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(display_keys(c.wayland, c.x, "/run/user/1000"), c.keys);
  }
  // Written with a final slash, the runtime folder is the same folder.
  EXPECT_EQ(display_keys("/run/user/1000/wayland-1", "", "/run/user/1000/"), Keys{"wayland-1"});
  // Without a runtime folder a full path stays one.
  EXPECT_EQ(display_keys("/run/user/1000/wayland-1", "", ""), Keys{"%2Frun%2Fuser%2F1000%2Fwayland-1"});
}

}  // namespace
}  // namespace ravelin

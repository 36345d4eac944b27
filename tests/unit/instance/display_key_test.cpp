#include "instance/display_key.hpp"

#include <gtest/gtest.h>

namespace ravelin {
namespace {

TEST(DisplayKey, NamesTheDisplayALaunchShowsOn) {
  struct Case {
    const char* name;
    const char* wayland;
    const char* x;
    const char* key;
  };
  const Case cases[] = {
      {"X display", "", ":0", ":0"},
      {"screen dropped", "", ":0.0", ":0"},
      {"the local socket named", "", "unix:1.2", ":1"},
      {"a forwarded display keeps its host", "", "localhost:10.0", "localhost:10"},
      {"host with dots", "", "box.example:3.1", "box.example:3"},
      {"Wayland before X", "wayland-0", ":0", "wayland-0"},
      {"Wayland by path", "/run/user/1000/wayland-1", "", "%2Frun%2Fuser%2F1000%2Fwayland-1"},
      {"escapes its own escape", "a%b c", "", "a%25b%20c"},
      {"no display", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(display_key(c.wayland, c.x), c.key);
  }
}

}  // namespace
}  // namespace ravelin

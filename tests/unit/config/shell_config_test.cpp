/*
 * Pins the configuration that make_shell_config builds into the program: its identity, its single
 * main window and its icon. The tests spell out the settings instead of deriving them, so changing
 * a default means changing it here as well. Each test builds a configuration of its own and shares
 * nothing with the others.
 */
#include "config/shell_config.hpp"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace ravelin {
namespace {

// The identity is the project's (top-level CMakeLists.txt), as the build passes it in.
TEST(ShellConfig, IdentityIsTheProjectsAndTheTitleRepeatsTheName) {
  const ShellConfig c = make_shell_config();
  EXPECT_EQ(c.product_name, PROJECT_PRODUCT_NAME);
  EXPECT_EQ(c.version, PROJECT_VERSION_TEXT);
  EXPECT_EQ(c.identifier, PROJECT_IDENTIFIER);
  // Fatal, because the next line indexes the first window.
  ASSERT_EQ(c.windows.size(), 1u);
  EXPECT_EQ(c.windows[0].title, c.product_name);
}

TEST(ShellConfig, PagesGetTheProgramsInterface) {
  EXPECT_TRUE(make_shell_config().inject_page_api);
}

TEST(ShellConfig, OneMainWindowFoundByLabel) {
  const ShellConfig c = make_shell_config();
  ASSERT_EQ(c.windows.size(), 1u);
  // Compares addresses, not contents: window() hands out a pointer into the configuration's own
  // list, valid only while that configuration lives and its list is unchanged.
  EXPECT_EQ(c.window("main"), &c.windows[0]);
  EXPECT_EQ(c.window("other"), nullptr);
  EXPECT_EQ(c.window(""), nullptr);
}

TEST(ShellConfig, MainWindowSettings) {
  const ShellConfig c = make_shell_config();
  const WindowSpec* w = c.window(main_window_label);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->start_page, "index.html");
  EXPECT_EQ(w->inner_width, 1200);
  EXPECT_EQ(w->inner_height, 800);
  EXPECT_EQ(w->min_inner_width, 900);
  EXPECT_EQ(w->min_inner_height, 600);
  EXPECT_FALSE(w->max_inner_width.has_value());
  EXPECT_FALSE(w->max_inner_height.has_value());
  // No fixed position is set; the centred flag checked below decides the placement instead.
  EXPECT_FALSE(w->x.has_value());
  EXPECT_FALSE(w->y.has_value());

  struct Flag {
    const char* name;
    // A pointer to member lets one loop read whichever flag the row names, and the name tells
    // which row failed.
    bool WindowSpec::*member;
    bool expected;
  };
  const Flag flags[] = {
      {"create_at_start", &WindowSpec::create_at_start, true},
      {"centred", &WindowSpec::centred, true},
      {"resizable", &WindowSpec::resizable, true},
      {"decorated", &WindowSpec::decorated, true},
      {"visible", &WindowSpec::visible, true},
      {"focus_on_create", &WindowSpec::focus_on_create, true},
      {"maximized", &WindowSpec::maximized, false},
      {"fullscreen", &WindowSpec::fullscreen, false},
      {"skip_taskbar", &WindowSpec::skip_taskbar, false},
      {"file_drop_events", &WindowSpec::file_drop_events, true},
      {"zoom_hotkeys", &WindowSpec::zoom_hotkeys, false},
      {"private_browsing", &WindowSpec::private_browsing, false},
      {"secure_local_scheme", &WindowSpec::secure_local_scheme, false},
      {"scripts_disabled", &WindowSpec::scripts_disabled, false},
      {"autofill", &WindowSpec::autofill, true},
  };
  for (const auto& f : flags) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(w->*f.member, f.expected);
  }
  // These optional settings must stay unset, which is different from being set to false or to an
  // empty text.
  EXPECT_FALSE(w->dev_tools.has_value());
  EXPECT_FALSE(w->data_folder.has_value());
  EXPECT_FALSE(w->user_agent.has_value());
}

TEST(ShellConfig, DefaultWindowIconIsCompiledIn) {
  // Binding the reference to a data member of the temporary keeps the whole configuration alive
  // until the test ends.
  const auto& icon = make_shell_config().default_window_icon;
  // 32 x 32 pixels at four bytes each, 4096 bytes in all.
  EXPECT_EQ(icon.rgba.size(), 32u * 32u * 4u);
  EXPECT_TRUE(std::ranges::any_of(icon.rgba, [](std::uint8_t b) { return b != 0; }))
      << "the icon's pixels were not copied in";
}

}  // namespace
}  // namespace ravelin

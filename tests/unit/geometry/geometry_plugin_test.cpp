// The geometry plug-in inside the shell, on the fake port: the file read at set-up, the
// window restored as it is created, the file written at exit.

#include "geometry/geometry_plugin.hpp"

#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "integration/shell_harness.hpp"
#include "permissions/permission_set.hpp"
#include "support/temp_dir.hpp"
#include "unit/geometry/test_helpers.hpp"

namespace ravelin::testing {
namespace {

using Log = std::vector<std::string>;

// Differs from the configured 1200 x 800, so a restored window can be told from a new one.
const WindowGeometry remembered{1000, 700, 100, 50, 90, 40, false, true, true, false};
// Stands for a window this program never opens; its entry must survive the rewrite at exit.
const WindowGeometry other_window{640, 480, -700, 10, -690, 5, true, false, false, true};

// Runs the whole program against the fake port for each test. A test may first place a file with
// write_file, then acts on the window inside run, and afterwards reads what the exit left on disk.
class GeometryPluginRun : public ::testing::Test {
 public:
  GeometryPluginRun() { port.folders[KnownFolder::roaming_data] = dir.path() / "roaming"; }

  // Runs the program; `in_window` runs once "main" is up and has settled, and then
  // "main" is closed.
  void run(const std::function<void(FakeWindow&)>& in_window) {
    auto probe = std::make_unique<RecordingPlugin>("probe", journal);
    // The builder takes ownership of the plug-in, so this plain pointer is kept to reach the App
    // from the callback.
    RecordingPlugin* recorder = probe.get();
    App::Builder builder;
    builder.plugin(std::make_unique<GeometryPlugin>()).plugin(std::move(probe));
    port.after_ready = [&](FakePort& p) {
      app = recorder->app;
      // Lets queued work finish first, so that in_window sees the complete log of the window's
      // creation.
      p.run_pending();
      in_window(*p.window("main"));
      p.window("main")->request_close();
    };
    // An error becomes -1, so both a failed start and a non-zero exit code fail the test.
    ASSERT_EQ(builder.run(test_context(), port).value_or(-1), 0);
  }

  void write_file(const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  FakePort port;
  // Must stay above `file`, whose initialiser reads its path.
  TempDir dir;
  // Neither the roaming folder nor the one below it exists at first, so a run without write_file
  // also checks that they get created.
  std::filesystem::path file = dir.path() / "roaming" / make_shell_config().identifier / ".window-state.json";
  std::vector<std::string> journal;
  App* app = nullptr;
};

TEST_F(GeometryPluginRun, FirstStartRecordsTheWindowAndCreatesTheFileAtExit) {
  run([](FakeWindow& window) {
    EXPECT_EQ(window.log, (Log{"show", "set_focus"}));
    window.user_resize({1000, 700});
    window.user_move({100, 50});
  });
  // The move turns the earlier position, 0, 0 on the fake port, into the previous one.
  EXPECT_EQ(file_text(file),
            format_geometry({{"main", {1000, 700, 100, 50, 0, 0, false, true, true, false}}}));
}

TEST_F(GeometryPluginRun, ARememberedWindowComesBackAndOtherEntriesAreKept) {
  write_file(format_geometry({{"main", remembered}, {"other", other_window}}));
  run([](FakeWindow& window) {
    // The geometry is applied before "show", so the window first appears where it belongs.
    EXPECT_EQ(window.log, (Log{"set_decorations 1", "set_outer_position 100 50",
                               "set_inner_size 1000 700", "set_fullscreen 0", "show",
                               "set_focus"}));
    window.user_move({200, 120});
  });
  // Moving to 200, 120 makes the restored 100, 50 the previous position; the 90, 40 from the file
  // is replaced.
  EXPECT_EQ(file_text(file),
            format_geometry({{"main", {1000, 700, 200, 120, 100, 50, false, true, true, false}},
                             {"other", other_window}}));
}

TEST_F(GeometryPluginRun, ADamagedFileIsIgnoredAndReplacedAtExit) {
  write_file(R"({"main": {"width": -1, "height": 800, "x": 0, "y": 0, "prev_x": 0, "prev_y": 0,
                          "maximized": false, "visible": true, "decorated": true,
                          "fullscreen": false}})");
  run([](FakeWindow& window) { EXPECT_EQ(window.log, (Log{"show", "set_focus"})); });
  // Nothing of the refused entry is used: the size is the configured 1200 x 800, not the -1 from
  // the file.
  EXPECT_EQ(file_text(file),
            format_geometry({{"main", {1200, 800, 0, 0, 0, 0, false, true, true, false}}}));
}

TEST_F(GeometryPluginRun, WithoutARoamingFolderNothingIsWritten) {
  port.folders.clear();
  run([](FakeWindow& window) { EXPECT_EQ(window.log, (Log{"show", "set_focus"})); });
  // Not even the "roaming" folder may appear.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(GeometryPluginRun, PagesAreRefusedTheGeometryOperations) {
  const std::string before = format_geometry({{"main", remembered}});
  write_file(before);
  run([&](FakeWindow& window) {
    // Taken after the restore, so that the comparison at the end shows only what the requests did.
    const Log restored = window.log;
    for (const char* cmd :
         {"geometry:save_window_state", "geometry:restore_state", "geometry:filename"}) {
      SCOPED_TRACE(cmd);
      // restore_state gets its arguments, so that a refusal cannot be put down to missing ones.
      const nlohmann::json args = std::string(cmd) == "geometry:restore_state"
                                      ? nlohmann::json{{"label", "main"}, {"flags", 63}}
                                      : nlohmann::json::object();
      auto answer =
          send(port, local_page, {{"key", app->bridge().key()}, {"cmd", cmd}, {"args", args}});
      // Two layers: the outer one tells whether an answer came at all, the inner one whether it is
      // a result or an error.
      ASSERT_TRUE(answer.has_value());
      ASSERT_FALSE(answer->has_value()) << "answered " << answer->value();
      EXPECT_EQ(answer->error(), refusal_text(cmd));
    }
    // Has to be checked while the program still runs, because the exit writes the file itself.
    EXPECT_EQ(file_text(file), before);
    EXPECT_EQ(window.log, restored);
  });
}

}  // namespace
}  // namespace ravelin::testing

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "lib/startup.hpp"
#include "integration/shell_harness.hpp"

namespace ravelin::testing {
namespace {

using ::testing::ElementsAre;

struct Lifecycle : ::testing::Test {
  FakePort port;
  std::vector<std::string> journal;
  std::ostringstream err;

  App::Builder three_plugins(std::vector<RecordingPlugin*>* out = nullptr) {
    App::Builder builder;
    for (const char* name : {"a", "b", "c"}) {
      auto plugin = std::make_unique<RecordingPlugin>(name, journal);
      if (out) out->push_back(plugin.get());
      builder.plugin(std::move(plugin));
    }
    return builder;
  }
  int start_app(App::Builder builder) { return start(std::move(builder), port, {"ravelin"}, err, test_context); }
};

TEST_F(Lifecycle, PluginsSeeSetUpAndEveryEventInRegistrationOrderAndClosingEndsWithZero) {
  port.after_ready = [](FakePort& p) { p.window("main")->request_close(); };
  EXPECT_EQ(start_app(three_plugins()), 0);
  EXPECT_THAT(journal, ElementsAre("a:setup", "b:setup", "c:setup", "a:window main", "b:window main",
                                   "c:window main", "a:ready", "b:ready", "c:ready", "a:exit", "b:exit", "c:exit"));
  EXPECT_EQ(port.cleanups, 1);
  EXPECT_EQ(err.str(), "");
}

TEST_F(Lifecycle, MainWindowComesFromTheConfigurationWithTheShellAndPluginScripts) {
  port.after_ready = [](FakePort& p) { p.window("main")->request_close(); };
  start_app(three_plugins());
  ASSERT_EQ(port.created.size(), 1u);
  EXPECT_EQ(port.created[0]->window_title, "Ravelin");
  const auto& setup = port.setups[0];
  EXPECT_EQ(setup.start_url, "ravelin://localhost/index.html");
  EXPECT_EQ(setup.data_folder, "com.quillmoor.pos");
  ASSERT_EQ(setup.page_scripts.size(), 4u);
  EXPECT_NE(setup.page_scripts[0].find("window.ravelin"), std::string::npos);
  EXPECT_EQ(setup.page_scripts[1], "(function () {\n/* a */\n})();");
  EXPECT_EQ(setup.page_scripts[0].find("@RAVELIN_BRIDGE_KEY@"), std::string::npos) << "the key was not written in";
}

TEST_F(Lifecycle, AFailingSetUpStopsStartUpWithTheFatalStatusAndTheText) {
  std::vector<RecordingPlugin*> plugins;
  auto builder = three_plugins(&plugins);
  plugins[1]->setup_result = [] { return Result<SetupOutcome>(fail("no lock")); };
  EXPECT_EQ(start_app(std::move(builder)), fatal_status);
  EXPECT_EQ(err.str(), "error while running application: plugin b failed to set up: no lock\n");
  EXPECT_THAT(journal, ElementsAre("a:setup", "b:setup"));
  EXPECT_FALSE(port.loop_started);
}

TEST_F(Lifecycle, ASetUpThatEndsTheProcessEndsItWithZeroBeforeAnyWindow) {
  std::vector<RecordingPlugin*> plugins;
  auto builder = three_plugins(&plugins);
  plugins[0]->setup_result = [] { return Result<SetupOutcome>(SetupOutcome::end_process); };
  EXPECT_EQ(start_app(std::move(builder)), 0);
  EXPECT_THAT(journal, ElementsAre("a:setup"));
  EXPECT_FALSE(port.loop_started);
  EXPECT_TRUE(port.created.empty());
  EXPECT_EQ(port.cleanups, 1);
}

TEST_F(Lifecycle, EventLoopThatCannotBeCreatedIsFatal) {
  port.init_error = Error{"cannot open display"};
  EXPECT_EQ(start_app(three_plugins()), fatal_status);
  EXPECT_EQ(err.str(), "error while running application: cannot open display\n");
  EXPECT_TRUE(journal.empty());
}

TEST_F(Lifecycle, AWindowThatCannotBeCreatedEndsTheProcessWithTheSetupText) {
  port.create_window_error = Error{"cannot create the data folder"};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(start_app(three_plugins()), fatal_status);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to setup app: cannot create the data folder\n");
  EXPECT_THAT(journal, ElementsAre("a:setup", "b:setup", "c:setup", "a:exit", "b:exit", "c:exit"));
}

TEST_F(Lifecycle, AContextThatFailsToBuildIsFatal) {
  EXPECT_EQ(start(three_plugins(), port, {}, err, []() -> EmbeddedContext { throw std::bad_alloc(); }), fatal_status);
  EXPECT_EQ(err.str(), "the embedded context failed while it was being created\n");
  EXPECT_TRUE(journal.empty());
}

}  // namespace
}  // namespace ravelin::testing

/*
 * Runs whole applications against a fake port and checks the order of plugin callbacks, the set-up
 * handed to the window, and the exit status and text of start-up failures. Recording plugins
 * append to one shared journal while start drives the app, so the journal shows how far a run
 * came. A test arranges the port and plugins first, often with an after_ready hook that closes the
 * main window to end the run, and then inspects the journal, the port and the error text.
 */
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
  // The plugins write here by reference, as "name:event". It belongs to the fixture because the
  // app takes over the plugins, while the entries must be readable after the run.
  std::vector<std::string> journal;
  std::ostringstream err;

  // The builder owns the plugins. The pointers placed in out do not, and are meant for changing a
  // plugin between its registration and the start of the app.
  App::Builder three_plugins(std::vector<RecordingPlugin*>* out = nullptr) {
    App::Builder builder;
    for (const char* name : {"a", "b", "c"}) {
      auto plugin = std::make_unique<RecordingPlugin>(name, journal);
      // The pointer has to be taken before the move below, which leaves plugin null.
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
  // Each event goes round all three plugins before the next one begins: "c:window main" comes
  // before "a:ready".
  EXPECT_THAT(journal, ElementsAre("a:setup", "b:setup", "c:setup", "a:window main", "b:window main",
                                   "c:window main", "a:ready", "b:ready", "c:ready", "a:exit", "b:exit", "c:exit"));
  EXPECT_EQ(port.cleanups, 1);
  EXPECT_EQ(err.str(), "");
}

// A system that ends the process as soon as the end of the session is answered gets
// the exit steps before the answer, once, and the program's status is 0.
TEST_F(Lifecycle, TheEndOfTheSessionRunsTheExitStepsBeforeItIsAnswered) {
  port.after_ready = [&](FakePort& p) {
    p.end_session();
    // Read inside the hook, straight after end_session returns, so the exit steps must have run
    // within that call. The set-up entries are in the journal too, hence a superset.
    EXPECT_THAT(journal, ::testing::IsSupersetOf({"a:exit", "b:exit", "c:exit"})) << "not ended before the answer";
    EXPECT_EQ(p.cleanups, 1);
  };
  EXPECT_EQ(start_app(three_plugins()), 0);
  // The same exit entries, still once each after the loop has ended: the ordinary end of the run
  // must not repeat what the end of the session already did.
  EXPECT_THAT(journal, ElementsAre("a:setup", "b:setup", "c:setup", "a:window main", "b:window main",
                                   "c:window main", "a:ready", "b:ready", "c:ready", "a:exit", "b:exit", "c:exit"));
  EXPECT_EQ(port.cleanups, 1);
}

TEST_F(Lifecycle, MainWindowComesFromTheConfigurationWithTheShellAndPluginScripts) {
  port.after_ready = [](FakePort& p) { p.window("main")->request_close(); };
  start_app(three_plugins());
  ASSERT_EQ(port.created.size(), 1u);
  const ShellConfig config = make_shell_config();
  EXPECT_EQ(port.created[0]->window_title, config.product_name);
  const auto& setup = port.setups[0];
  EXPECT_EQ(setup.start_url, "ravelin://localhost/index.html");
  EXPECT_EQ(setup.data_folder, config.identifier);
  // The shell's own script comes first, then one for each plugin in registration order: 1 + 3 = 4.
  ASSERT_EQ(setup.page_scripts.size(), 4u);
  EXPECT_NE(setup.page_scripts[0].find("window.ravelin"), std::string::npos);
  EXPECT_EQ(setup.page_scripts[1], "(function () {\n/* a */\n})();");
  EXPECT_EQ(setup.page_scripts[0].find("@RAVELIN_BRIDGE_KEY@"), std::string::npos) << "the key was not written in";
}

// The window's set-up follows the configuration where it departs from the defaults.
TEST_F(Lifecycle, TheWindowsSetUpHonoursTheConfiguration) {
  // A platform that offers both a plain and a secure scheme for local content, unlike the fake
  // port's own origin, which has no secure form.
  const LocalOrigin with_secure_form{"http", "https", "ravelin.localhost"};
  const std::string identifier = make_shell_config().identifier;
  struct Case {
    const char* name;
    std::function<void(ShellConfig&)> configure;
    LocalOrigin platform;
    std::string start_url, allowed_origin, data_folder;
    bool shell_script;
  };
  // Each row departs from the defaults in one respect, except the last, which needs both the
  // platform with a secure form and the setting that asks for it.
  const Case cases[] = {
      {"no page interface", [](ShellConfig& c) { c.inject_page_api = false; }, port.origin,
       "ravelin://localhost/index.html", "ravelin://localhost", identifier, false},
      {"a data folder of its own", [](ShellConfig& c) { c.windows[0].data_folder = "profiles/main"; },
       port.origin, "ravelin://localhost/index.html", "ravelin://localhost", "profiles/main", true},
      {"the plain scheme where there is a secure one", [](ShellConfig&) {}, with_secure_form,
       "http://ravelin.localhost/index.html", "http://ravelin.localhost", identifier, true},
      {"the secure scheme", [](ShellConfig& c) { c.windows[0].secure_local_scheme = true; }, with_secure_form,
       "https://ravelin.localhost/index.html", "https://ravelin.localhost", identifier, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh port for each case, so that setups.at(0) is the window of this run and not of an
    // earlier one.
    FakePort case_port;
    case_port.origin = c.platform;
    std::optional<OriginResponse> served;
    case_port.after_ready = [&](FakePort& p) {
      p.setups.at(0).on_origin_request(c.start_url, [&](OriginResponse r) { served = std::move(r); });
      // The response arrives through a callback and may come later, so the loop is pumped until it
      // is there. After five seconds the window closes anyway and the check on served below
      // reports the failure.
      p.pump_until([&] { return served.has_value(); }, std::chrono::seconds(5));
      p.window("main")->request_close();
    };
    const auto context = [&] {
      EmbeddedContext context = test_context();
      c.configure(context.config);
      return context;
    };
    std::vector<std::string> plugin_journal;
    App::Builder builder;
    builder.plugin(std::make_unique<RecordingPlugin>("a", plugin_journal));
    ASSERT_EQ(start(std::move(builder), case_port, {"ravelin"}, err, context), 0);

    const WebViewSetup& setup = case_port.setups.at(0);
    EXPECT_EQ(setup.start_url, c.start_url);
    EXPECT_EQ(setup.data_folder, c.data_folder);
    ASSERT_EQ(setup.page_scripts.size(), c.shell_script ? 2u : 1u);
    // With the page interface the first script is the shell's; without it the plugin's script is
    // the only one, both first and last, and must not mention window.ravelin.
    EXPECT_EQ(setup.page_scripts.front().find("window.ravelin") != std::string::npos, c.shell_script);
    EXPECT_EQ(setup.page_scripts.back(), "(function () {\n/* a */\n})();");
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->status, 200);
    ASSERT_FALSE(served->headers.empty());
    // The allowed origin is the start URL without its path, so it has to change together with the
    // scheme.
    EXPECT_EQ(served->headers[0], (std::pair<std::string, std::string>{"Access-Control-Allow-Origin", c.allowed_origin}));
  }
}

TEST_F(Lifecycle, ASecureLocalSchemeWithoutASecureFormIsAStartUpError) {
  const auto context = [] {
    EmbeddedContext context = test_context();
    context.config.windows[0].secure_local_scheme = true;
    return context;
  };
  port.after_ready = [](FakePort& p) {
    // No window is expected. Should one appear after all, closing it lets the run end and the
    // checks below fail.
    if (auto window = p.window("main")) window->request_close();
  };
  ::testing::internal::CaptureStderr();
  start(three_plugins(), port, {"ravelin"}, err, context);
  // This text goes to the process's standard error and not to the err stream passed to start, so
  // it has to be captured.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Failed to setup app: the window asks for the secure local scheme (secure_local_scheme), but this "
            "platform serves its own content only on ravelin://localhost\n");
  EXPECT_TRUE(port.created.empty());
}

TEST_F(Lifecycle, AFailingSetUpStopsStartUpWithTheFatalStatusAndTheText) {
  static_assert(fatal_status == 101, "the exit status of a fatal start-up failure is part of the interface");
  std::vector<RecordingPlugin*> plugins;
  auto builder = three_plugins(&plugins);
  plugins[1]->setup_result = [] { return Result<SetupOutcome>(fail("no lock")); };
  EXPECT_EQ(start_app(std::move(builder)), fatal_status);
  EXPECT_EQ(err.str(), "error while running application: plugin b failed to set up: no lock\n");
  // Plugin c has no entry: the first failure stops the round of set-ups.
  EXPECT_THAT(journal, ElementsAre("a:setup", "b:setup"));
  EXPECT_FALSE(port.loop_started);
}

TEST_F(Lifecycle, ASetUpThatEndsTheProcessEndsItWithZeroBeforeAnyWindow) {
  std::vector<RecordingPlugin*> plugins;
  auto builder = three_plugins(&plugins);
  // Ending the process is a successful outcome, not an error: the status is 0 and the port is
  // still cleaned up, but b and c are never set up.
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
  // The event loop is created before any plugin is set up, so a failure here leaves the journal
  // empty.
  EXPECT_TRUE(journal.empty());
}

TEST_F(Lifecycle, AWindowThatCannotBeCreatedEndsTheProcessWithTheSetupText) {
  port.create_window_error = Error{"cannot create the data folder"};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(start_app(three_plugins()), fatal_status);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to setup app: cannot create the data folder\n");
  // A start-up that failed runs no exit step: nothing is written for a program that never ran.
  EXPECT_THAT(journal, ElementsAre("a:setup", "b:setup", "c:setup"));
}

TEST_F(Lifecycle, AToolkitThatCannotStartIsFatalWithTheStartUpTextAndRunsNoExitStep) {
  port.loop_error = Error{"cannot start GTK: cannot open the display"};
  EXPECT_EQ(start_app(three_plugins()), fatal_status);
  EXPECT_EQ(err.str(), "error while running application: cannot start GTK: cannot open the display\n");
  // Unlike init_error, this failure comes after the plugins' set-up, yet still before any window
  // is created.
  EXPECT_THAT(journal, ElementsAre("a:setup", "b:setup", "c:setup"));
  EXPECT_TRUE(port.created.empty());
}

TEST_F(Lifecycle, AContextThatFailsToBuildIsFatal) {
  // The exception must not leave start: it becomes the fatal status and a fixed text, before any
  // plugin is set up.
  EXPECT_EQ(start(three_plugins(), port, {}, err, []() -> EmbeddedContext { throw std::bad_alloc(); }), fatal_status);
  EXPECT_EQ(err.str(), "the embedded context failed while it was being created\n");
  EXPECT_TRUE(journal.empty());
}

}  // namespace
}  // namespace ravelin::testing

/*
 * Proves that the bridge and the page objects end the program when they are entered from a thread
 * other than the event loop's. Each case starts a shell on the fake port, with a probe plug-in
 * that gets hold of the App, and calls one entry point from a second thread while the loop runs.
 * The shell lives in the child process of a death test, so every case starts afresh.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "shell/app.hpp"
#include "shell/bridge.hpp"
#include "support/fake_port.hpp"

namespace ravelin::testing {
namespace {

// Keeps the App it is set up with.
struct AppProbe : Plugin {
  // Null until setup has run. The App is only borrowed, so it may be used only while the shell
  // runs.
  App* app = nullptr;
  std::string_view name() const override { return "probe"; }
  Result<SetupOutcome> setup(App& a) override {
    app = &a;
    return SetupOutcome::proceed;
  }
};

// Runs a shell without windows on the fake port and, while its loop runs, enters it from
// a thread of its own.
void enter_from_another_thread(const std::function<void(App&)>& enter) {
  FakePort port;
  auto probe = std::make_unique<AppProbe>();
  // The builder takes ownership of the probe below, so a reference is kept to reach its app
  // pointer later.
  AppProbe& started = *probe;
  port.after_ready = [&](FakePort& loop) {
    // Joined at once: the loop's thread waits here, so everything captured by reference stays
    // alive during the call.
    std::thread([&] { enter(*started.app); }).join();
    // Reached only if the call did not stop the program. The run then ends normally and the death
    // test fails instead of hanging.
    loop.quit_loop(0);
  };
  App::Builder builder;
  builder.plugin(std::move(probe));
  ignore_failure(builder.run(EmbeddedContext{}, port));
}

TEST(LoopThread, EnteringTheBridgeOrThePageObjectsFromAnotherThreadStopsTheProgram) {
  // The threadsafe style runs the test binary anew for the child instead of only forking, which
  // matters as the tested code starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto image = std::make_shared<const Image>(Image{1, 1, {0, 0, 0, 0}});
  const struct {
    std::string entry;
    std::function<void(App&)> enter;
  } entries[] = {
      {"Bridge::handle",
       [](App& app) { app.bridge().handle({"main", "main", "ravelin://localhost/", "{}"}, [](BridgeAnswer) {}); }},
      {"Bridge::emit", [](App& app) { app.bridge().emit("app:exit-requested", nullptr); }},
      {"Bridge::listen", [](App& app) { app.bridge().listen("main", "tick"); }},
      {"Bridge::unlisten", [](App& app) { app.bridge().unlisten("main", "tick", 1); }},
      {"PageObjects::add", [&](App& app) { ignore_failure(app.page_objects().add("main", image)); }},
      {"PageObjects::get", [](App& app) { ignore_failure(app.page_objects().get<const Image>("main", 1)); }},
      {"PageObjects::all", [](App& app) { app.page_objects().all<MenuNode>("main"); }},
      {"PageObjects::close", [](App& app) { ignore_failure(app.page_objects().close("main", 1)); }},
      {"PageObjects::close_window", [](App& app) { app.page_objects().close_window("main"); }},
      {"PageObjects::clear", [](App& app) { app.page_objects().clear(); }},
  };
  for (const auto& [entry, enter] : entries) {
    SCOPED_TRACE(entry);
    // The message is matched as a regular expression, so entry names must not contain characters
    // with a special meaning there.
    EXPECT_DEATH(enter_from_another_thread(enter), entry + ".*called off the event-loop thread");
  }
}

}  // namespace
}  // namespace ravelin::testing

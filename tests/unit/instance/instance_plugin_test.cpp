// The plug-in inside the shell, on the fake port: with the platform channel replaced by
// a scripted one, and with the platform's own channel where the order of the exit matters.

#include "instance/instance_plugin.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "geometry/geometry_file.hpp"
#include "geometry/geometry_plugin.hpp"
#include "instance/handoff.hpp"
#include "shell/app.hpp"
#include "support/fake_port.hpp"
#include "support/temp_dir.hpp"

namespace ravelin {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::FakePort;

struct ChannelScript {
  InstanceRole role = InstanceRole::first;
  std::optional<std::string> deliver_at_once;  // a hand-off that arrives during set-up
  std::string identifier, payload;
  InstanceChannel::Receiver receiver;
  bool answering = true;
};

class ScriptedChannel : public InstanceChannel {
 public:
  explicit ScriptedChannel(std::shared_ptr<ChannelScript> script) : script_(std::move(script)) {}
  InstanceRole acquire(const std::string& identifier, std::string_view payload, Receiver receiver) override {
    script_->identifier = identifier;
    script_->payload = payload;
    script_->receiver = std::move(receiver);
    if (script_->deliver_at_once) script_->receiver(*script_->deliver_at_once);
    return script_->role;
  }
  void stop_answering() override { script_->answering = false; }

 private:
  std::shared_ptr<ChannelScript> script_;
};

Result<int> run_app(FakePort& port, const std::shared_ptr<ChannelScript>& script) {
  App::Builder builder;
  builder.plugin(std::make_unique<InstancePlugin>(on_second_launch, std::make_unique<ScriptedChannel>(script)));
  return builder.run(EmbeddedContext{make_shell_config(), {}, nullptr, {}, {}}, port,
                     {"ravelin", "--flag"});
}

TEST(InstancePlugin, OnlyAHandedOffLaunchEndsBeforeAnyWindow) {
  struct Case {
    const char* name;
    InstanceRole role;
    bool runs;
  };
  const Case cases[] = {
      {"first", InstanceRole::first, true},
      {"independent", InstanceRole::independent, true},
      {"handed off", InstanceRole::handed_off, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePort port;
    port.after_ready = [](FakePort& p) { p.window("main")->request_close(); };
    auto script = std::make_shared<ChannelScript>();
    script->role = c.role;
    EXPECT_EQ(run_app(port, script), 0);
    EXPECT_EQ(port.loop_started, c.runs);
    EXPECT_EQ(port.created.size(), c.runs ? 1u : 0u);
    EXPECT_EQ(port.cleanups, 1);
    EXPECT_EQ(script->identifier, make_shell_config().identifier);
    EXPECT_EQ(decode_handoff_payload(script->payload).args, (std::vector<std::string>{"ravelin", "--flag"}));
    EXPECT_EQ(script->payload.back(), '\0');
  }
}

TEST(InstancePlugin, HandOffBringsMainToTheFrontUntilTheWindowIsGone) {
  FakePort port;
  auto script = std::make_shared<ChannelScript>();
  port.after_ready = [&script](FakePort& p) {
    auto main = p.window("main");
    main->log.clear();  // the shell showed it at creation
    main->minimized = true;
    main->focused = false;
    script->receiver("/w|ravelin|file.txt\0"s);
    EXPECT_EQ(main->log, (std::vector<std::string>{"unminimize", "set_focus"}));
    EXPECT_TRUE(script->answering);
    main->request_close();
  };
  EXPECT_EQ(run_app(port, script), 0);
  EXPECT_FALSE(script->answering);
}

TEST(InstancePlugin, ALaunchsActivationTokenTravelsToTheWindowBeforeItIsBroughtBack) {
  setenv("DESKTOP_STARTUP_ID", "menu-launch_TIME42", 1);
  FakePort port;
  auto script = std::make_shared<ChannelScript>();
  port.after_ready = [&script](FakePort& p) {
    auto main = p.window("main");
    main->log.clear();
    main->focused = false;
    script->receiver(script->payload);  // this launch's own message, as a running instance gets it
    EXPECT_EQ(main->log, (std::vector<std::string>{"take_activation_token menu-launch_TIME42", "set_focus"}));
    main->request_close();
  };
  EXPECT_EQ(run_app(port, script), 0);
  unsetenv("DESKTOP_STARTUP_ID");
  EXPECT_EQ(decode_handoff_payload(script->payload).args, (std::vector<std::string>{"ravelin", "--flag"}));
}

TEST(InstancePlugin, HandOffBeforeMainExistsDoesNothing) {
  FakePort port;
  port.after_ready = [](FakePort& p) { p.window("main")->request_close(); };
  auto script = std::make_shared<ChannelScript>();
  script->deliver_at_once = "/w|ravelin\0"s;
  EXPECT_EQ(run_app(port, script), 0);
  ASSERT_EQ(port.created.size(), 1u);
  EXPECT_EQ(port.created[0]->log, (std::vector<std::string>{"show", "set_focus"}))
      << "only the shell's own showing at creation";
}

// The plug-in with the platform's channel, in the program's order, on the fake port.
class InstanceLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");
    port.folders[KnownFolder::roaming_data] = dir.path() / "config";
  }
  // What a later launch of the program would be now.
  static InstanceRole later_launch() {
    return make_instance_channel(300ms)->acquire("com.quillmoor.pos", "|ravelin\0"s, {});
  }
  Result<int> run_app(std::unique_ptr<Plugin> last = nullptr) {
    App::Builder builder;
    builder.plugin(std::make_unique<InstancePlugin>(on_second_launch)).plugin(std::make_unique<GeometryPlugin>());
    if (last) builder.plugin(std::move(last));
    return builder.run(EmbeddedContext{make_shell_config(), {}, nullptr, "Ravelin", "1.1.0"}, port, {"ravelin"});
  }

  testing::TempDir dir;
  FakePort port;
};

// With the last window gone there is nothing to bring to the front: a launch from then
// on must not be told that it was handed over, but run on its own.
TEST_F(InstanceLifecycle, ALaunchAfterTheLastWindowHasClosedRunsOnItsOwn) {
  std::optional<InstanceRole> role;
  port.after_ready = [&role](FakePort& p) {
    p.window("main")->request_close();
    role = later_launch();  // the loop is ending but has not ended
  };
  EXPECT_EQ(run_app(), 0);
  EXPECT_EQ(role, InstanceRole::independent);
}

// The lock outlives every exit handler, so the launch that takes it next reads the
// geometry file this instance has written, and never writes over it with an older one.
TEST_F(InstanceLifecycle, TheLockIsReleasedOnlyAfterTheGeometryIsSaved) {
  struct AtExit : Plugin {
    std::function<void()> run;
    std::string_view name() const override { return "probe"; }
    void on_event(App&, RunEvent event) override {
      if (event == RunEvent::exit) run();
    }
  };
  const auto geometry_file = dir.path() / "config" / "com.quillmoor.pos" / geometry_file_name;
  bool saved_before = false;
  std::optional<InstanceRole> role_before;
  auto probe = std::make_unique<AtExit>();
  probe->run = [&] {
    saved_before = std::filesystem::exists(geometry_file);
    role_before = later_launch();
  };
  port.after_ready = [](FakePort& p) { p.window("main")->request_close(); };
  EXPECT_EQ(run_app(std::move(probe)), 0);
  EXPECT_TRUE(saved_before);
  EXPECT_EQ(role_before, InstanceRole::independent) << "the lock was free before every exit handler had run";
  EXPECT_EQ(later_launch(), InstanceRole::first);
}

}  // namespace
}  // namespace ravelin

// The plug-in inside the shell, on the fake port, with the platform channel replaced by
// a scripted one.

#include "instance/instance_plugin.hpp"

#include <gtest/gtest.h>

#include "instance/handoff.hpp"
#include "shell/app.hpp"
#include "support/fake_port.hpp"

namespace ravelin {
namespace {

using namespace std::string_literals;
using testing::FakePort;

struct ChannelScript {
  InstanceRole role = InstanceRole::first;
  std::optional<std::string> deliver_at_once;  // a hand-off that arrives during set-up
  std::string identifier, payload;
  InstanceChannel::Receiver receiver;
  int closes = 0;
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
  void close() override { ++script_->closes; }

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

TEST(InstancePlugin, HandOffBringsMainToTheFrontAndExitClosesTheChannel) {
  FakePort port;
  auto script = std::make_shared<ChannelScript>();
  port.after_ready = [&script](FakePort& p) {
    auto main = p.window("main");
    main->log.clear();  // the shell showed it at creation
    main->minimized = true;
    main->focused = false;
    script->receiver("/w|ravelin|file.txt\0"s);
    EXPECT_EQ(main->log, (std::vector<std::string>{"unminimize", "set_focus"}));
    EXPECT_EQ(script->closes, 0);
    main->request_close();
  };
  EXPECT_EQ(run_app(port, script), 0);
  EXPECT_EQ(script->closes, 1);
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

}  // namespace
}  // namespace ravelin

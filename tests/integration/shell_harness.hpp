#pragma once
// Runs the shell on the fake port with recording plug-ins, and talks to it as a page would.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "areas/areas.hpp"
#include "shell/app.hpp"
#include "shell/bridge.hpp"
#include "shell/embedded_context.hpp"
#include "support/fake_port.hpp"

namespace ravelin::testing {

// Records every hook it sees into a shared journal as "<name>:<hook>".
class RecordingPlugin : public Plugin {
 public:
  RecordingPlugin(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}

  Result<SetupOutcome> (*setup_result)() = [] { return Result<SetupOutcome>(SetupOutcome::proceed); };
  // An area named `area` whose rows (`operations`, run where the row says) all answer
  // through on_command; none when `area` is empty.
  std::string area;
  std::vector<Operation> operations;
  std::function<Result<nlohmann::json>(const Command&)> on_command;
  App* app = nullptr;

  // A row of the recording plug-in's area.
  static Operation row(std::string_view name, CommandThread thread = CommandThread::pool) {
    return {name, "", thread, [](App& app, const Command& c) -> Result<nlohmann::json> {
              for (auto* plugin : app.plugins())
                if (auto* recording = dynamic_cast<RecordingPlugin*>(plugin); recording && recording->area == area_of(c.name))
                  return recording->on_command ? recording->on_command(c) : nlohmann::json(nullptr);
              return fail("no recording plug-in for " + c.name);
            }};
  }

  std::string_view name() const override { return name_; }
  Result<SetupOutcome> setup(App& a) override {
    app = &a;
    journal_.push_back(name_ + ":setup");
    return setup_result();
  }
  void on_event(App&, RunEvent e) override { journal_.push_back(name_ + (e == RunEvent::ready ? ":ready" : ":exit")); }
  void on_window_created(App&, const std::shared_ptr<Window>& w) override {
    journal_.push_back(name_ + ":window " + w->label());
  }
  std::string page_script() const override { return "/* " + name_ + " */"; }
  std::vector<Area> areas() const override {
    if (area.empty()) return {};
    return {{area, operations}};
  }

 private:
  std::string name_;
  std::vector<std::string>& journal_;
};

inline EmbeddedContext test_context() {
  EmbeddedContext c{make_shell_config(), make_permission_set(), &embedded_assets(), {}, {}};
  c.package_name = c.config.product_name;
  c.package_version = c.config.version;
  return c;
}

inline const std::string local_page = "ravelin://localhost/index.html";
inline const std::string remote_page = "https://service.example/today";

// Sends a page's message on the loop thread and waits for the answer.
inline BridgeAnswer send(FakePort& port, const std::string& page_url, const nlohmann::json& body) {
  std::optional<BridgeAnswer> answer;
  port.setups.at(0).on_message({"main", "main", page_url, body.dump()},
                               [&](BridgeAnswer a) { answer = std::move(a); });
  port.pump_until([&] { return answer.has_value(); }, std::chrono::seconds(5));
  return answer.value_or(BridgeAnswer(std::unexpected(std::string("no answer within 5 s"))));
}

}  // namespace ravelin::testing

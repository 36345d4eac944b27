#pragma once
// One instance per user session. In a later launch the set-up hands the command line to
// the running instance and asks start-up to end the process (status 0) before any
// window exists. The first instance answers hand-offs until its last window is gone and
// holds the lock until the plug-in is destroyed, which the shell does after every exit
// handler: the launch that takes the lock next finds the geometry file already written.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "port/instance_channel.hpp"
#include "shell/plugin.hpp"

namespace ravelin {

// The running instance's answer to a later launch: brings the `main` window back to
// the front. The later launch's arguments and working directory are not used.
void on_second_launch(App& app, std::vector<std::string> args, std::string cwd);

class InstancePlugin : public Plugin {
 public:
  using SecondLaunch = std::function<void(App&, std::vector<std::string> args, std::string cwd)>;

  explicit InstancePlugin(SecondLaunch on_second_launch,
                          std::unique_ptr<InstanceChannel> channel = make_instance_channel());

  std::string_view name() const override { return "single-instance"; }
  Result<SetupOutcome> setup(App& app) override;
  void on_event(App& app, RunEvent event) override;
  void on_window_created(App& app, const std::shared_ptr<Window>& window) override;

 private:
  SecondLaunch on_second_launch_;
  std::unique_ptr<InstanceChannel> channel_;
};

}  // namespace ravelin

#include "instance/instance_plugin.hpp"

#include "instance/bring_to_front.hpp"
#include "instance/handoff.hpp"
#include "shell/app.hpp"

namespace ravelin {

void on_second_launch(App& app, std::vector<std::string>, std::string) {
  if (auto window = app.window(main_window_label)) bring_to_front(*window);
}

InstancePlugin::InstancePlugin(SecondLaunch on_second_launch, std::unique_ptr<InstanceChannel> channel)
    : on_second_launch_(std::move(on_second_launch)), channel_(std::move(channel)) {}

Result<SetupOutcome> InstancePlugin::setup(App& app) {
  const std::string payload = encode_handoff_payload(current_directory(), app.args());
  auto receive = [this, &app](std::string_view received) {
    auto handoff = decode_handoff_payload(received);
    on_second_launch_(app, std::move(handoff.args), std::move(handoff.cwd));
  };
  switch (channel_->acquire(app.config().identifier, payload, std::move(receive))) {
    case InstanceRole::handed_off:
      return SetupOutcome::end_process;
    case InstanceRole::first:
    case InstanceRole::independent:
      break;
  }
  return SetupOutcome::proceed;
}

void InstancePlugin::on_event(App&, RunEvent event) {
  if (event == RunEvent::exit) channel_->close();
}

}  // namespace ravelin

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
  const std::string payload = encode_handoff_payload(current_directory(), app.args(), activation_token_from_environment());
  auto receive = [this, &app](std::string_view received) {
    auto handoff = decode_handoff_payload(received);
    if (auto window = app.window(main_window_label); window && !handoff.activation_token.empty())
      window->take_activation_token(std::move(handoff.activation_token));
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
  if (event == RunEvent::exit) channel_->stop_answering();
}

void InstancePlugin::on_window_created(App& app, const std::shared_ptr<Window>& window) {
  // With the last window gone there is nothing left to bring to the front, and the
  // process is ending: a later launch must run on its own, not be told it was handed
  // over. The shell's own listener comes first, so the window is off the list by now.
  window->add_listener([this, &app](const WindowEvent& event) {
    if (event.kind == WindowEventKind::destroyed && app.windows().empty()) channel_->stop_answering();
  });
}

}  // namespace ravelin

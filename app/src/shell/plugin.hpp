#pragma once
// A plug-in of the shell. Hooks run on the event-loop thread in registration order,
// except handle_command, which runs where the plug-in's command_thread says.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "permissions/permission_set.hpp"
#include "base/error.hpp"
#include "shell/window.hpp"

namespace ravelin {

class App;

enum class RunEvent { ready, exit };

// What a set-up asks of start-up: go on, or end the process now with status 0
// (a later launch that has handed over to the running instance).
enum class SetupOutcome { proceed, end_process };

// A page's request that passed the permission check.
struct Command {
  std::string name;            // as the page sent it, e.g. "links:open_external_url"
  std::string operation;       // the part after the area, e.g. "open_external_url"
  nlohmann::json args;         // an object (empty when the page sent none)
  std::string window_label;
  std::vector<const Grant*> grants;  // the grants that allowed it
  const Scope* area_scope = nullptr; // the scope of the command's area, if any
};

// A command's answer: a JSON result, or an error text for the page.
using CommandResult = std::expected<nlohmann::json, std::string>;

// Where the commands of an area run.
enum class CommandThread {
  loop,  // the event-loop thread, where pages' messages arrive: quick work, windows
  pool,  // the task pool: work that may block, such as starting a system handler
};

class Plugin {
 public:
  virtual ~Plugin() = default;

  virtual std::string_view name() const = 0;

  virtual Result<SetupOutcome> setup(App&) { return SetupOutcome::proceed; }
  virtual void on_event(App&, RunEvent) {}
  virtual void on_window_created(App&, const std::shared_ptr<Window>&) {}

  // Script injected into every top-level document after the shell's own page script.
  virtual std::string page_script() const { return {}; }

  // The area whose commands this plug-in answers ("links", "geometry"); empty for none.
  virtual std::string_view command_area() const { return {}; }
  virtual CommandThread command_thread() const { return CommandThread::pool; }
  // std::nullopt: the plug-in does not know the operation.
  virtual std::optional<CommandResult> handle_command(App&, const Command&) { return std::nullopt; }
};

}  // namespace ravelin

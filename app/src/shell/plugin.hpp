#pragma once
// A plug-in of the shell. Hooks run on the event-loop thread in registration order; the
// operations of its page areas run where their rows say.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "shell/area.hpp"
#include "port/window.hpp"

namespace ravelin {

class App;

enum class RunEvent { ready, exit };

// What a set-up asks of start-up: go on, or end the process now with status 0
// (a later launch that has handed over to the running instance).
enum class SetupOutcome { proceed, end_process };

class Plugin {
 public:
  virtual ~Plugin() = default;

  virtual std::string_view name() const = 0;

  virtual Result<SetupOutcome> setup(App&) { return SetupOutcome::proceed; }
  virtual void on_event(App&, RunEvent) {}
  virtual void on_window_created(App&, const std::shared_ptr<Window>&) {}

  // Script injected into every top-level document after the shell's own page script.
  virtual std::string page_script() const { return {}; }

  // The page areas whose operations this plug-in answers. Read once, at start; no two
  // areas of the program may share a name.
  virtual std::vector<Area> areas() const { return {}; }
};

}  // namespace ravelin

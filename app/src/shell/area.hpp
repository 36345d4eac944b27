#pragma once
// A page area: the operations that pages call as "<area>:<operation>", one row each. The
// program's own areas and the plug-ins' come in this one shape (Plugin::areas); the bridge
// answers exactly the rows of the areas it was given, and writes the page interface's
// functions from them.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "permissions/permission_set.hpp"

namespace ravelin {

class App;

// A page's request that passed the permission check.
struct Command {
  std::string name;            // as the page sent it, e.g. "links:open_external_url"
  std::string operation;       // the part after the area, e.g. "open_external_url"
  nlohmann::json args;         // an object (empty when the page sent none)
  std::string window_label;
  std::vector<const Grant*> grants;  // the grants that allowed it
  const Scope* area_scope = nullptr; // the scope of the command's area, if any
};

// Where an operation runs.
enum class CommandThread {
  loop,  // the event-loop thread, where pages' messages arrive: quick work, windows
  pool,  // the task pool: work that may block, such as starting a system handler
};

struct Operation {
  std::string_view name;    // "inner_size"
  // The page interface's function for it, window.ravelin.<area>.<method>, which takes the
  // arguments as one object. Empty: the area's plug-in writes the page's function itself
  // in its page script, where the page interface wants another signature.
  std::string_view method;  // "innerSize"
  CommandThread thread;
  // The answer: a JSON result, or an error whose message is the page's text.
  Result<nlohmann::json> (*run)(App&, const Command&);
};

struct Area {
  std::string_view name;  // "window"
  std::span<const Operation> operations;
};

}  // namespace ravelin

// The event area: events between pages, and pages listening for the program's events.

#include "areas/areas.hpp"
#include "areas/operation_support.hpp"
#include "shell/bridge.hpp"

namespace ravelin {
namespace {

Result<json> listen(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto event, required_text(c.operation, c.args, "event"));
  return app.bridge().listen(c.window_label, event);
}

Result<json> unlisten(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto event, required_text(c.operation, c.args, "event"));
  RAVELIN_TRY_SET(auto id, required_arg<std::uint64_t>(c.operation, c.args, "eventId"));
  app.bridge().unlisten(c.window_label, event, id);
  return nullptr;
}

Result<json> emit(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto event, required_text(c.operation, c.args, "event"));
  app.bridge().emit(event, c.args.value("payload", json(nullptr)));
  return nullptr;
}

Result<json> emit_to(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto event, required_text(c.operation, c.args, "event"));
  RAVELIN_TRY_SET(auto target, required_text(c.operation, c.args, "target"));
  app.bridge().emit(event, c.args.value("payload", json(nullptr)), target);
  return nullptr;
}

// The page interface wraps listen and unlisten with its own handler table.
constexpr Operation event_table[] = {
    {"listen", "listen", loop, listen},
    {"unlisten", "unlisten", loop, unlisten},
    {"emit", "emit", loop, emit},
    {"emit_to", "emitTo", loop, emit_to},
};

}  // namespace

Area event_area() { return {"event", event_table}; }

}  // namespace ravelin

// The application and event areas: the program's identity, its packaging, and events
// between pages.

#include "shell/bridge.hpp"
#include "shell/operation_support.hpp"
#include "shell/operations.hpp"

namespace ravelin {
namespace {

// Answered by get_shell_version. The program's own version is a separate value, read from the
// embedded context by version().
constexpr std::string_view shell_version = "1.0.0";

// How the program was packaged, as the build says (RAVELIN_PACKAGE_TYPE); none for a
// program run from its build.
#ifdef RAVELIN_PACKAGE_TYPE
constexpr std::string_view package_type = RAVELIN_PACKAGE_TYPE;
#else
constexpr std::string_view package_type;
#endif

CommandResult name(App& app, const Command&) { return app.context().package_name; }
CommandResult version(App& app, const Command&) { return app.context().package_version; }
CommandResult identifier(App& app, const Command&) { return app.context().config.identifier; }
CommandResult get_shell_version(App&, const Command&) { return shell_version; }
// A build without a package type answers null, so a page can tell it from a packaged one without
// comparing texts.
CommandResult bundle_type(App&, const Command&) {
  return package_type.empty() ? nlohmann::json(nullptr) : nlohmann::json(package_type);
}
CommandResult supports_multiple_windows(App&, const Command&) { return true; }

// Application events go to pages as events named "app:<event>" ("app:exit-requested").
std::string app_event(std::string_view event) { return "app:" + std::string(event); }

// Listens under the command's window and the prefixed name: a page that sends "exit-requested" is
// registered for "app:exit-requested". The answer is the listener's id, which the page sends back
// as eventId to remove_listener.
CommandResult register_listener(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto event, required_text(c.operation, c.args, "event"));
  return app.bridge().listen(c.window_label, app_event(event));
}

// Adds the same prefix as register_listener, since listeners are kept by window label and full
// event name; with the bare name the id would be sought under another key. The answer is null
// whether or not the id was registered.
CommandResult remove_listener(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto event, required_text(c.operation, c.args, "event"));
  RAVELIN_TRY_SET(auto id, required_arg<std::uint64_t>(c.operation, c.args, "eventId"));
  app.bridge().unlisten(c.window_label, app_event(event), id);
  return nullptr;
}

// Takes the name as the page wrote it. Both listen functions end in the same bridge table, so
// "app:exit-requested" sent here names the same event as "exit-requested" sent to
// register_listener.
CommandResult listen(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto event, required_text(c.operation, c.args, "event"));
  return app.bridge().listen(c.window_label, event);
}

// The window label comes from the command and not from an argument, so the id is sought among that
// window's own listeners.
CommandResult unlisten(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto event, required_text(c.operation, c.args, "event"));
  RAVELIN_TRY_SET(auto id, required_arg<std::uint64_t>(c.operation, c.args, "eventId"));
  app.bridge().unlisten(c.window_label, event, id);
  return nullptr;
}

// A request without a payload delivers null. value() throws unless args is an object, which is the
// form BridgeRequest gives it.
CommandResult emit(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto event, required_text(c.operation, c.args, "event"));
  app.bridge().emit(event, c.args.value("payload", nlohmann::json(nullptr)));
  return nullptr;
}

// The target is required because the bridge reads an absent one as every page: leaving it out is
// an error here and does not become a broadcast.
CommandResult emit_to(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto event, required_text(c.operation, c.args, "event"));
  RAVELIN_TRY_SET(auto target, required_text(c.operation, c.args, "target"));
  app.bridge().emit(event, c.args.value("payload", nlohmann::json(nullptr)), target);
  return nullptr;
}

// The bridge's listen, unlisten and emit stop the program when called off the event-loop thread,
// so the rows that use them cannot move to the task pool.
constexpr auto loop = CommandThread::loop;

constexpr Operation app_table[] = {
    {"name", "getName", loop, name},
    {"version", "getVersion", loop, version},
    {"identifier", "getIdentifier", loop, identifier},
    {"shell_version", "getShellVersion", loop, get_shell_version},
    {"bundle_type", "getBundleType", loop, bundle_type},
    {"supports_multiple_windows", "supportsMultipleWindows", loop, supports_multiple_windows},
    {"register_listener", "registerListener", loop, register_listener},
    {"remove_listener", "removeListener", loop, remove_listener},
};

// The page interface wraps listen and unlisten with its own handler table.
constexpr Operation event_table[] = {
    {"listen", "listen", loop, listen},
    {"unlisten", "unlisten", loop, unlisten},
    {"emit", "emit", loop, emit},
    {"emit_to", "emitTo", loop, emit_to},
};

}  // namespace

std::span<const Operation> app_operations() { return app_table; }
std::span<const Operation> event_operations() { return event_table; }

}  // namespace ravelin

// The application area: the program's identity, its packaging, and its events for pages.

#include "areas/areas.hpp"
#include "areas/operation_support.hpp"
#include "shell/bridge.hpp"

namespace ravelin {
namespace {

constexpr std::string_view shell_version = "1.0.0";

// How the program was packaged, as the build says (RAVELIN_PACKAGE_TYPE); none for a
// program run from its build.
#ifdef RAVELIN_PACKAGE_TYPE
constexpr std::string_view package_type = RAVELIN_PACKAGE_TYPE;
#else
constexpr std::string_view package_type;
#endif

Result<json> name(App& app, const Command&) { return app.context().package_name; }
Result<json> version(App& app, const Command&) { return app.context().package_version; }
Result<json> identifier(App& app, const Command&) { return app.context().config.identifier; }
Result<json> get_shell_version(App&, const Command&) { return shell_version; }
Result<json> bundle_type(App&, const Command&) {
  return package_type.empty() ? json(nullptr) : json(package_type);
}
Result<json> supports_multiple_windows(App&, const Command&) { return true; }

// Application events go to pages as events named "app:<event>" ("app:exit-requested").
std::string app_event(std::string_view event) { return "app:" + std::string(event); }

Result<json> register_listener(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto event, required_text(c.operation, c.args, "event"));
  return app.bridge().listen(c.window_label, app_event(event));
}

Result<json> remove_listener(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto event, required_text(c.operation, c.args, "event"));
  RAVELIN_TRY_SET(auto id, required_arg<std::uint64_t>(c.operation, c.args, "eventId"));
  app.bridge().unlisten(c.window_label, app_event(event), id);
  return nullptr;
}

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

}  // namespace

Area app_area() { return {"app", app_table}; }

}  // namespace ravelin

#include "shell/bridge.hpp"

#include <algorithm>
#include <exception>
#include <iostream>

#include "shell/app.hpp"
#include "shell/command_args.hpp"

namespace ravelin {

extern const std::string_view shell_page_api_js;

namespace {

constexpr std::string_view shell_version = "1.0.0";
constexpr std::string_view key_placeholder = "@RAVELIN_BRIDGE_KEY@";
constexpr std::string_view window_operations_placeholder = "@RAVELIN_WINDOW_OPERATIONS@";

nlohmann::json to_json(Size s) { return {{"width", s.width}, {"height", s.height}}; }
nlohmann::json to_json(Point p) { return {{"x", p.x}, {"y", p.y}}; }
nlohmann::json to_json(bool b) { return b; }
nlohmann::json to_json(double d) { return d; }
nlohmann::json to_json(const std::string& s) { return s; }

// A window query's answer for the page.
template <auto query>
CommandResult answer_query(Window& w) {
  auto r = (w.*query)();
  if (!r) return std::unexpected(r.error().message);
  return to_json(*r);
}

CommandResult toggle_maximize(Window& w) {
  auto maximized = w.is_maximized();
  if (!maximized) return std::unexpected(maximized.error().message);
  auto done = *maximized ? w.unmaximize() : w.maximize();
  if (!done) return std::unexpected(done.error().message);
  return nlohmann::json(nullptr);
}

// The window operations that the permission table grants to the program's own pages and
// that a Window can answer.
constexpr WindowOperation window_operation_table[] = {
    {"innerSize", "inner_size", answer_query<&Window::inner_size>},
    {"outerSize", "outer_size", answer_query<&Window::outer_size>},
    {"innerPosition", "inner_position", answer_query<&Window::inner_position>},
    {"outerPosition", "outer_position", answer_query<&Window::outer_position>},
    {"scaleFactor", "scale_factor", answer_query<&Window::scale_factor>},
    {"isFullscreen", "is_fullscreen", answer_query<&Window::is_fullscreen>},
    {"isMinimized", "is_minimized", answer_query<&Window::is_minimized>},
    {"isMaximized", "is_maximized", answer_query<&Window::is_maximized>},
    {"isFocused", "is_focused", answer_query<&Window::is_focused>},
    {"isDecorated", "is_decorated", answer_query<&Window::is_decorated>},
    {"isResizable", "is_resizable", answer_query<&Window::is_resizable>},
    {"isVisible", "is_visible", answer_query<&Window::is_visible>},
    {"title", "title", answer_query<&Window::title>},
    {"toggleMaximize", "toggle_maximize", toggle_maximize},
};

void fill_in(std::string& script, std::string_view placeholder, std::string_view text) {
  if (auto at = script.find(placeholder); at != std::string::npos) script.replace(at, placeholder.size(), text);
}

// Pages write the requests, and any page may send them, so their size and shape are
// bounded before anything walks them. They are parsed on the loop thread: the longest
// request a page of ours sends is a link address for the system, a few kilobytes, and
// 1 MiB is far above that while its parse stays a pause of under a tenth of a second,
// not a freeze. The JSON library copies and prints nested values recursively.
constexpr std::size_t largest_request = 1 << 20;
constexpr int deepest_request = 32;

bool nested_deeper_than(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// A command's answer for the page. A handler that throws fails the page's call with the
// exception's text.
BridgeAnswer answer_command(const Bridge::AreaHandler& handler, const Command& command) {
  try {
    auto result = handler(command);
    if (!result) return std::unexpected(not_found_text(command.name));
    if (!*result) return std::unexpected(std::move(result->error()));
    return result->value().dump();
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  } catch (...) {
    return std::unexpected("Command " + command.name + " failed");
  }
}

}  // namespace

Bridge::Bridge(App& app, std::string key) : app_(app), key_(std::move(key)) { add_builtin_areas(); }

std::span<const WindowOperation> window_operations() { return window_operation_table; }

std::string Bridge::page_script() const {
  nlohmann::json methods = nlohmann::json::array();
  for (const auto& op : window_operations()) methods.push_back({op.method, "window:" + std::string(op.operation)});
  std::string script(shell_page_api_js);
  fill_in(script, key_placeholder, key_);
  fill_in(script, window_operations_placeholder, methods.dump());
  return script;
}

void Bridge::add_area(std::string area, CommandThread thread, AreaHandler handler) {
  areas_[std::move(area)] = Area{thread, std::move(handler)};
}

void Bridge::handle(BridgeMessage message, BridgeResponder respond) {
  if (message.body.size() > largest_request) {
    std::cerr << "bridge: a request larger than 1 MiB was dropped\n";
    respond(std::nullopt);
    return;
  }
  if (nested_deeper_than(message.body, deepest_request)) {
    std::cerr << "bridge: a request nested too deeply was dropped\n";
    respond(std::nullopt);
    return;
  }
  auto request = nlohmann::json::parse(message.body, nullptr, /*allow_exceptions=*/false);
  auto key = request.is_object() ? request.find("key") : request.end();
  if (!request.is_object() || key == request.end() || !key->is_string() || key->get<std::string>() != key_) {
    std::cerr << "bridge: a request's key did not match this run's key; the request was dropped\n";
    respond(std::nullopt);
    return;
  }
  auto cmd = request.find("cmd");
  if (cmd == request.end() || !cmd->is_string()) {
    respond(std::unexpected(std::string("invalid request: missing command name")));
    return;
  }

  Command command;
  command.name = cmd->get<std::string>();
  command.window_label = message.window_label;
  auto args = request.find("args");
  command.args = (args != request.end() && args->is_object()) ? std::move(*args) : nlohmann::json::object();

  const auto origin = classify_origin(message.page_url, app_.port().local_origin());
  std::optional<std::vector<const Grant*>> grants;
  {
    std::lock_guard lock(permissions_mutex_);
    grants = app_.context().permissions.check(command.name, message.window_label,
                                              message.webview_label, origin);
  }
  const bool qualified = is_area_qualified(command.name);
  if (!grants && (qualified || !origin.local)) {
    respond(std::unexpected(refusal_text(command.name)));
    return;
  }
  if (grants) command.grants = std::move(*grants);
  if (qualified) {
    command.operation = std::string(command.name.substr(area_of(command.name).size() + 1));
    command.area_scope = app_.context().permissions.area_scope(area_of(command.name));
  }

  auto area = area_for(command);
  if (!area) {
    respond(std::unexpected(not_found_text(command.name)));
    return;
  }
  if (area->thread == CommandThread::loop) {
    respond(answer_command(area->handler, command));
    return;
  }
  app_.tasks().submit([this, handler = std::move(area->handler), command = std::move(command),
                       respond = std::move(respond)]() mutable {
    app_.port().post([respond = std::move(respond), answer = answer_command(handler, command)]() mutable {
      respond(std::move(answer));
    });
  });
}

std::optional<Bridge::Area> Bridge::area_for(const Command& command) {
  if (!is_area_qualified(command.name)) return std::nullopt;  // the program defines no commands
  const auto area = area_of(command.name);
  if (auto it = areas_.find(area); it != areas_.end()) return it->second;
  for (auto* plugin : app_.plugins())
    if (plugin->command_area() == area)
      return Area{plugin->command_thread(),
                  [this, plugin](const Command& c) { return plugin->handle_command(app_, c); }};
  return std::nullopt;
}

void Bridge::emit(const std::string& event, const nlohmann::json& payload,
                  std::optional<std::string> target_label) {
  std::set<std::string> labels;
  for (const auto& [key, ids] : listeners_)
    if (key.second == event && !ids.empty() && (!target_label || *target_label == key.first))
      labels.insert(key.first);
  const std::string script = "window.ravelin && window.ravelin.__event(" + nlohmann::json(event).dump() +
                             ", " + payload.dump() + ");";
  for (const auto& label : labels)
    if (auto w = app_.window(label)) w->evaluate_script(script);
}

void Bridge::add_builtin_areas() {
  // The shell's areas read the configuration or touch windows and pages: quick work,
  // answered on the loop thread without a round trip through the pool.
  add_area("app", CommandThread::loop, [this](const Command& c) -> std::optional<CommandResult> {
    const auto& ctx = app_.context();
    if (c.operation == "name") return nlohmann::json(ctx.package_name);
    if (c.operation == "version") return nlohmann::json(ctx.package_version);
    if (c.operation == "identifier") return nlohmann::json(ctx.config.identifier);
    if (c.operation == "shell_version") return nlohmann::json(shell_version);
    return std::nullopt;
  });

  add_area("event", CommandThread::loop, [this](const Command& c) -> std::optional<CommandResult> {
    if (c.operation != "listen" && c.operation != "unlisten" && c.operation != "emit" && c.operation != "emit_to")
      return std::nullopt;
    RAVELIN_TRY_SET(auto event, required_text(c.operation, c.args, "event"));
    if (c.operation == "listen") {
      const auto id = next_listener_id_++;
      listeners_[{c.window_label, event}].insert(id);
      return nlohmann::json(id);
    }
    if (c.operation == "unlisten") {
      auto id = c.args.find("eventId");
      if (id == c.args.end() || !id->is_number_unsigned())
        return std::unexpected(argument_error(c.operation, "missing required key eventId"));
      listeners_[{c.window_label, event}].erase(id->get<std::uint64_t>());
      return nlohmann::json(nullptr);
    }
    std::optional<std::string> target;
    if (c.operation == "emit_to") {
      RAVELIN_TRY_SET(auto named, required_text(c.operation, c.args, "target"));
      target = std::move(named);
    }
    emit(event, c.args.value("payload", nlohmann::json(nullptr)), target);
    return nlohmann::json(nullptr);
  });

  add_area("window", CommandThread::loop, [this](const Command& c) -> std::optional<CommandResult> {
    const auto op = std::ranges::find(window_operation_table, c.operation, &WindowOperation::operation);
    if (op == std::ranges::end(window_operation_table)) return std::nullopt;
    RAVELIN_TRY_SET(auto named, optional_text(c.operation, c.args, "label"));
    const std::string label = named.value_or(c.window_label);
    auto w = app_.window(label);
    if (!w) return std::unexpected("window not found: " + label);
    return op->run(*w);
  });
}

}  // namespace ravelin

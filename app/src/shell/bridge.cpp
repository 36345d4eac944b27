#include "shell/bridge.hpp"

#include <algorithm>
#include <exception>
#include <iostream>

#include "base/loop_thread.hpp"
#include "shell/app.hpp"

namespace ravelin {

extern const std::string_view shell_page_api_js;

namespace {

constexpr std::string_view key_placeholder = "@RAVELIN_BRIDGE_KEY@";
constexpr std::string_view operations_placeholder = "@RAVELIN_OPERATIONS@";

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

// A request too large, too deep or not well-formed enough to be parsed fails the page's
// call, as any refused request does, when it carries this run's key where the page
// interface writes it: first.
// Without the key it is dropped, as every request without it is.
BridgeRequest refuse_unparsed(std::string_view body, std::string_view key, std::string why, std::string error) {
  if (!body.starts_with(R"({"key":)" + nlohmann::json(key).dump())) return {BridgeRequest::dropped, std::move(why)};
  return {BridgeRequest::invalid, std::move(error)};
}

// A command's answer for the page: its result as JSON text, or its error's message. An
// operation that throws fails the page's call with the exception's text.
BridgeAnswer answer_command(const Operation& operation, App& app, const Command& command) {
  try {
    auto result = operation.run(app, command);
    if (!result) return std::unexpected(std::move(result.error().message));
    return result->dump();
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  } catch (...) {
    return std::unexpected("Command " + command.name + " failed");
  }
}

}  // namespace

Result<std::unique_ptr<Bridge>> Bridge::make(App& app, std::string key, std::span<Plugin* const> plugins) {
  std::map<std::string_view, Area> areas;
  for (const auto* plugin : plugins)
    for (const auto& area : plugin->areas())
      if (!areas.emplace(area.name, area).second)
        return fail("two page areas are named " + std::string(area.name));
  return std::unique_ptr<Bridge>(new Bridge(app, std::move(key), std::move(areas)));
}

Bridge::Bridge(App& app, std::string key, std::map<std::string_view, Area> areas)
    : app_(app), key_(std::move(key)), areas_(std::move(areas)) {}

std::string Bridge::page_script() const {
  // {"window": [["innerSize", "window:inner_size"], ...], ...}: the rows with a method.
  nlohmann::json areas = nlohmann::json::object();
  for (const auto& [name, area] : areas_)
    for (const auto& op : area.operations)
      if (!op.method.empty())
        areas[std::string(name)].push_back({op.method, std::string(name) + ":" + std::string(op.name)});
  std::string script(shell_page_api_js);
  fill_in(script, key_placeholder, key_);
  fill_in(script, operations_placeholder, areas.dump());
  return script;
}

BridgeRequest read_bridge_request(std::string_view body, std::string_view key) {
  if (body.size() > largest_request)
    return refuse_unparsed(body, key, "a request larger than 1 MiB", "Request too large: at most 1 MiB");
  if (nested_deeper_than(body, deepest_request))
    return refuse_unparsed(body, key, "a request nested too deeply", "Request nested too deeply: at most 32 levels");
  auto request = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  // A page's text with a lone UTF-16 surrogate, escaped or not, is no JSON text.
  if (request.is_discarded())
    return refuse_unparsed(body, key, "a request that is not JSON text", "invalid request: not JSON text");
  auto sent_key = request.is_object() ? request.find("key") : request.end();
  if (!request.is_object() || sent_key == request.end() || !sent_key->is_string() ||
      sent_key->get<std::string>() != key)
    return {BridgeRequest::dropped, "a request whose key did not match this run's key"};
  auto cmd = request.find("cmd");
  if (cmd == request.end() || !cmd->is_string()) return {BridgeRequest::invalid, "invalid request: missing command name"};
  auto args = request.find("args");
  return {BridgeRequest::valid, cmd->get<std::string>(),
          (args != request.end() && args->is_object()) ? std::move(*args) : nlohmann::json::object()};
}

void Bridge::handle(BridgeMessage message, BridgeResponder respond) {
  assert_loop_thread(app_.port().on_loop_thread());
  auto request = read_bridge_request(message.body, key_);
  if (request.state == BridgeRequest::dropped) {
    std::cerr << "bridge: " << request.text << " was dropped\n";
    respond(std::nullopt);
    return;
  }
  if (request.state == BridgeRequest::invalid) {
    respond(std::unexpected(std::move(request.text)));
    return;
  }

  Command command;
  command.name = std::move(request.text);
  command.window_label = message.window_label;
  command.args = std::move(request.args);

  const auto origin = classify_origin(message.page_url, app_.port().local_origin());
  // The permission table is part of the App's context, constant from start-up on: pool
  // workers read it too, and none needs a lock.
  auto grants = app_.context().permissions.check(command.name, message.window_label, message.webview_label, origin);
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

  const Operation* operation = operation_for(command);
  if (!operation) {
    respond(std::unexpected(not_found_text(command.name)));
    return;
  }
  if (operation->thread == CommandThread::loop) {
    respond(answer_command(*operation, app_, command));
    return;
  }
  app_.tasks().submit([this, operation, command = std::move(command), respond = std::move(respond)]() mutable {
    app_.port().post([respond = std::move(respond), answer = answer_command(*operation, app_, command)]() mutable {
      respond(std::move(answer));
    });
  });
}

const Operation* Bridge::operation_for(const Command& command) const {
  if (!is_area_qualified(command.name)) return nullptr;  // the program defines no commands
  const auto area = areas_.find(area_of(command.name));
  if (area == areas_.end()) return nullptr;
  const auto op = std::ranges::find(area->second.operations, command.operation, &Operation::name);
  return op == area->second.operations.end() ? nullptr : &*op;
}

void Bridge::emit(const std::string& event, const nlohmann::json& payload,
                  std::optional<std::string> target_label) {
  assert_loop_thread(app_.port().on_loop_thread());
  std::set<std::string> labels;
  for (const auto& [key, ids] : listeners_)
    if (key.second == event && !ids.empty() && (!target_label || *target_label == key.first))
      labels.insert(key.first);
  const std::string script = "window.ravelin && window.ravelin.__event(" + nlohmann::json(event).dump() +
                             ", " + payload.dump() + ");";
  for (const auto& label : labels)
    if (auto w = app_.window(label)) w->evaluate_script(script);
}

std::uint64_t Bridge::listen(const std::string& window_label, const std::string& event) {
  assert_loop_thread(app_.port().on_loop_thread());
  const auto id = next_listener_id_++;
  listeners_[{window_label, event}].insert(id);
  return id;
}

void Bridge::unlisten(const std::string& window_label, const std::string& event, std::uint64_t id) {
  assert_loop_thread(app_.port().on_loop_thread());
  listeners_[{window_label, event}].erase(id);
}

}  // namespace ravelin

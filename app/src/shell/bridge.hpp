#pragma once
// The page-to-program bridge: the per-run key, the permission check, dispatch of
// allowed commands to the shell's areas and the plug-ins on the task pool, and replies.
//
// A page sends the JSON text {"key": <run key>, "cmd": <operation>, "args": {...}}.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "shell/plugin.hpp"
#include "shell/port.hpp"

namespace ravelin {

class App;

class Bridge {
 public:
  // Runs on the task pool. std::nullopt: the area does not know the operation.
  using AreaHandler = std::function<std::optional<CommandResult>(const Command&)>;

  Bridge(App& app, std::string key);

  const std::string& key() const { return key_; }

  // The shell's page-side interface, with this run's key written in.
  std::string page_script() const;

  // Adds an area of the shell's own ("app", "event", "window", ...).
  void add_area(std::string area, AreaHandler handler);

  // Called on the loop thread for every message a page sends.
  void handle(BridgeMessage message, BridgeResponder respond);

  // Delivers an event to every page listening for it (loop thread).
  void emit(const std::string& event, const nlohmann::json& payload,
            std::optional<std::string> target_label = std::nullopt);

 private:
  void add_builtin_areas();
  std::optional<CommandResult> dispatch(const Command& command);
  BridgeAnswer answer_command(const Command& command);

  App& app_;
  std::string key_;
  std::mutex permissions_mutex_;
  std::map<std::string, AreaHandler, std::less<>> areas_;

  // Event listeners: (window label, event name) -> listener ids.
  std::mutex listeners_mutex_;
  std::map<std::pair<std::string, std::string>, std::set<std::uint64_t>> listeners_;
};

}  // namespace ravelin

#pragma once
// The page-to-program bridge: the per-run key, the permission check, dispatch of
// allowed commands to the plug-ins' page areas, and replies.
//
// A page sends the JSON text {"key": <run key>, "cmd": <operation>, "args": {...}}.
// Every operation's row says where it runs (CommandThread): on the loop thread, where the
// message arrives, the answer goes back at once; on the task pool, it is posted back to
// the loop when the command is done. Here, and only here, an answer becomes the text the
// page reads.
//
// Threads: make() runs on the main thread before the loop; every other entry runs on the
// event-loop thread only, and a call from another thread stops the program. key() and
// page_script() read what never changes after make().

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "shell/plugin.hpp"
#include "port/port.hpp"

namespace ravelin {

class App;

// A page's request as read before the permission check: dropped unanswered (not this
// run's key), invalid (answered with the error `text`: oversized, nested too deeply, not
// JSON text, no command), or the command `text` with its arguments (an object).
struct BridgeRequest {
  enum { dropped, invalid, valid } state;
  std::string text;  // why it was dropped, the error text, or the command's name
  nlohmann::json args = nlohmann::json::object();
};
BridgeRequest read_bridge_request(std::string_view body, std::string_view key);


class Bridge {
 public:
  // The bridge to the plug-ins' areas; fails when two areas share a name.
  static Result<std::unique_ptr<Bridge>> make(App& app, std::string key, std::span<Plugin* const> plugins);

  const std::string& key() const { return key_; }

  // The shell's page-side interface, with this run's key and the areas' page functions
  // written in.
  std::string page_script() const;

  // Called for every message a page sends.
  void handle(BridgeMessage message, BridgeResponder respond);

  // Delivers an event to every page listening for it.
  void emit(const std::string& event, const nlohmann::json& payload,
            std::optional<std::string> target_label = std::nullopt);
  // A window's page listens for an event, until it stops.
  std::uint64_t listen(const std::string& window_label, const std::string& event);
  void unlisten(const std::string& window_label, const std::string& event, std::uint64_t id);

 private:
  Bridge(App& app, std::string key, std::map<std::string_view, Area> areas);

  // The row that answers a command; null when no area has it.
  const Operation* operation_for(const Command& command) const;

  App& app_;
  std::string key_;
  std::map<std::string_view, Area> areas_;  // by name

  // Event listeners: (window label, event name) -> listener ids.
  std::uint64_t next_listener_id_ = 1;
  std::map<std::pair<std::string, std::string>, std::set<std::uint64_t>> listeners_;
};

}  // namespace ravelin

#pragma once
// The external-link hand-off: a click script in every page that diverts new-window link
// clicks to open_external_url, and that operation itself.

#include <optional>
#include <string>
#include <string_view>

#include "shell/plugin.hpp"
#include "shell/port.hpp"

namespace ravelin {

class LinksPlugin : public Plugin {
 public:
  std::string_view name() const override { return "links"; }
  // The click script, then the page-side interface (window.ravelin.opener).
  std::string page_script() const override;
  std::string_view command_area() const override { return "links"; }
  // Starting the system's handler may take a while: never on the loop thread.
  CommandThread command_thread() const override { return CommandThread::pool; }
  std::optional<CommandResult> handle_command(App& app, const Command& command) override;
};

// The area's commands against a port and a permission table; std::nullopt for an
// operation the plug-in does not carry out.
std::optional<CommandResult> handle_links_command(Port& port, const PermissionSet& permissions,
                                                  const Command& command);

}  // namespace ravelin

#include "links/links_plugin.hpp"

#include "links/open_external_url.hpp"
#include "links/reveal_item.hpp"
#include "shell/app.hpp"

namespace ravelin {

extern const std::string_view links_click_script_js;
extern const std::string_view links_page_api_js;

std::string LinksPlugin::page_script() const {
  return std::string(links_click_script_js) + "\n" + std::string(links_page_api_js);
}

std::optional<CommandResult> LinksPlugin::handle_command(App& app, const Command& command) {
  return handle_links_command(app.port(), app.context().permissions, command);
}

// Opening a local path is never granted, and not carried out: the bridge answers it as
// unknown.
std::optional<CommandResult> handle_links_command(Port& port, const PermissionSet& permissions,
                                                  const Command& command) {
  if (command.operation == "open_external_url")
    return open_external_url(port, permissions, command);
  if (command.operation == "reveal_item_in_dir") return reveal_item_in_dir(port, permissions, command);
  return std::nullopt;
}

}  // namespace ravelin

#include "links/links_plugin.hpp"

#include "links/open_external_url.hpp"
#include "links/reveal_item.hpp"
#include "shell/app.hpp"

namespace ravelin {

extern const std::string_view links_click_script_js;
extern const std::string_view links_page_api_js;

namespace {

Result<nlohmann::json> open_url(App& app, const Command& c) {
  return open_external_url(app.port(), app.context().permissions, c);
}

Result<nlohmann::json> reveal_item(App& app, const Command& c) {
  return reveal_item_in_dir(app.port(), app.context().permissions, c);
}

// Starting the system's handler may take a while: never on the loop thread. Opening a
// local path is never granted, and not carried out: the bridge answers it as unknown.
constexpr Operation links_table[] = {
    {"open_external_url", "", CommandThread::pool, open_url},
    {"reveal_item_in_dir", "", CommandThread::pool, reveal_item},
};

}  // namespace

std::string LinksPlugin::page_script() const {
  return std::string(links_click_script_js) + "\n" + std::string(links_page_api_js);
}

std::vector<Area> LinksPlugin::areas() const { return {{"links", links_table}}; }

}  // namespace ravelin

// The resources area: closing what a page made (images, menus and their items, tray
// icons) before its window goes.

#include <algorithm>

#include "areas/areas.hpp"
#include "areas/operation_support.hpp"

namespace ravelin {
namespace {

Result<json> close(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto id, required_arg<std::uint64_t>(c.operation, c.args, "rid"));
  const bool installed = std::ranges::any_of(app.page_objects().window_menus,
                                             [&](const auto& menu) { return menu.second == id; });
  RAVELIN_TRY(app.page_objects().close(c.window_label, id));
  // A window menu that is closed leaves its window.
  if (installed)
    if (auto w = app.window(c.window_label)) RAVELIN_TRY(w->set_menu(nullptr, {}));
  return nullptr;
}

constexpr Operation resources_table[] = {
    {"close", "close", loop, close},
};

}  // namespace

Area resources_area() { return {"resources", resources_table}; }

}  // namespace ravelin

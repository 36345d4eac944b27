// The web view area: the web view of each window, which fills its content area.

#include "areas/areas.hpp"
#include "areas/operation_support.hpp"

namespace ravelin {
namespace {

// Each window holds one web view, labelled as the window, filling its content area.
Result<json> get_all_webviews(App& app, const Command&) {
  json list = json::array();
  for (const auto& w : app.windows()) list.push_back({{"label", w->label()}, {"windowLabel", w->label()}});
  return list;
}

Result<json> webview_position(App& app, const Command& c) {
  RAVELIN_TRY(target_window(app, c));
  return to_json(Point{0, 0});
}

Result<json> webview_size(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto w, target_window(app, c));
  RAVELIN_TRY_SET(auto size, w->inner_size());
  return to_json(size);
}

// The program's web views are made without developer tools, and nothing turns them on:
// the toggle leaves them closed and answers that they are.
Result<json> toggle_devtools(App& app, const Command& c) {
  RAVELIN_TRY(target_window(app, c));
  return false;
}

constexpr Operation webview_table[] = {
    {"get_all_webviews", "getAll", loop, get_all_webviews},
    {"webview_position", "position", loop, webview_position},
    {"webview_size", "size", loop, webview_size},
    {"toggle_devtools", "toggleDevtools", loop, toggle_devtools},
};

}  // namespace

Area webview_area() { return {"webview", webview_table}; }

}  // namespace ravelin

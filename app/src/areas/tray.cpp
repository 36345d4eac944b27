// The tray area: tray icons in the system's notification area, with a page's menu.

#include <filesystem>

#include "areas/areas.hpp"
#include "areas/operation_support.hpp"
#include "shell/bridge.hpp"
#include "port/tray_icon.hpp"

namespace ravelin {
namespace {

// Reads the id from the "rid" argument and looks it up under the calling window's label. The
// shared pointer it returns keeps the entry alive for the rest of the operation.
Result<std::shared_ptr<TrayEntry>> tray_arg(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto id, required_arg<std::uint64_t>(c.operation, c.args, "rid"));
  return app.page_objects().get<TrayEntry>(c.window_label, id);
}

// Without a menu id the tray loses its menu. With one, the id is looked up under the same window
// label as the tray.
Status set_tray_menu(App& app, const Command& c, TrayEntry& tray, std::optional<ResourceId> menu_id) {
  if (!menu_id) {
    tray.menu = 0;
    return tray.icon->set_menu(nullptr);
  }
  RAVELIN_TRY_SET(auto menu, app.page_objects().get<MenuNode>(c.window_label, *menu_id));
  // A MenuNode can also be a single item, which has no layout to show as a tray menu, so it is
  // refused before the icon is touched.
  if (!menu->holds_items()) return fail("the resource is a menu item, not a menu");
  // The layout lives only until this function returns; the icon gets a pointer that is good for
  // the call alone.
  const MenuLayout layout = menu->layout();
  RAVELIN_TRY(tray.icon->set_menu(&layout));
  // Recorded only once the icon has taken the menu, so after a failure the entry still names the
  // previous one.
  tray.menu = *menu_id;
  return {};
}

Status set_tray_icon(App& app, const Command& c, TrayEntry& tray, const char* key) {
  RAVELIN_TRY_SET(auto image, optional_image(app, c, key));
  return tray.icon->set_icon(image.get());
}

// All arguments are read before anything is made, so a malformed one returns early with nothing to
// undo.
Result<json> tray_create(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto id, optional_text(c.operation, c.args, "id"));
  RAVELIN_TRY_SET(auto menu, optional_arg<std::uint64_t>(c.operation, c.args, "menu"));
  RAVELIN_TRY_SET(auto tooltip, optional_text(c.operation, c.args, "tooltip"));
  RAVELIN_TRY_SET(auto title, optional_text(c.operation, c.args, "title"));
  RAVELIN_TRY_SET(auto temp_dir, optional_text(c.operation, c.args, "tempDir"));
  RAVELIN_TRY_SET(auto menu_on_left, optional_arg<bool>(c.operation, c.args, "menuOnLeftClick"));
  auto tray = std::make_shared<TrayEntry>();
  // The entry is registered while its icon is still empty, because the default id is built from
  // the resource id: rid 7 without an "id" argument gives "tray-7". From here on a failure must go
  // through fail_with, or the half-made entry would stay registered.
  RAVELIN_TRY_SET(const ResourceId rid, app.page_objects().add(c.window_label, tray));
  tray->id = id.value_or("tray-" + std::to_string(rid));
  const std::string owner = c.window_label;
  // The handlers outlive this command, so the label and the id are captured by value; app is held
  // by reference and must outlive the icon. Capturing the id and not the entry avoids a cycle,
  // since the entry owns the icon that is given these handlers.
  TrayHandlers handlers{menu_chooser(app, owner), [&app, owner, tray_id = tray->id](std::string_view button) {
                          app.bridge().emit("tray-event", {{"id", tray_id}, {"button", button}}, owner);
                        }};
  // A tray icon that cannot be made or set up leaves nothing behind.
  auto fail_with = [&](std::string text) -> Result<json> {
    // The set-up error is the one worth reporting, so a failure to close does not replace it.
    ignore_failure(app.page_objects().close(owner, rid));
    return fail(std::move(text));
  };
  auto made = app.port().create_tray_icon(tray->id, std::move(handlers));
  if (!made) return fail_with(made.error().message);
  tray->icon = std::move(*made);
  // Each step below runs only while set_up holds success, so the first error is kept and the later
  // steps are skipped. The folder is set before the icon image, so it is already in place when the
  // image arrives.
  Status set_up = temp_dir ? tray->icon->set_temp_dir(std::filesystem::u8path(*temp_dir)) : Status{};
  if (set_up) set_up = set_tray_icon(app, c, *tray, "icon");
  if (set_up && menu) set_up = set_tray_menu(app, c, *tray, menu);
  if (set_up && tooltip) set_up = tray->icon->set_tooltip(*tooltip);
  if (set_up && title) set_up = tray->icon->set_title(*title);
  if (set_up) set_up = tray->icon->set_menu_on_left_click(menu_on_left.value_or(true));
  // Shown last, once image, menu and texts are in place.
  if (set_up) set_up = tray->icon->set_visible(true);
  if (!set_up) return fail_with(set_up.error().message);
  return json{{"rid", rid}, {"id", tray->id}};
}

// Searches only the calling window's entries. If two share an id, the first one that all() yields
// is returned.
std::optional<ResourceId> tray_by_id(App& app, const Command& c, const std::string& id) {
  for (const auto& [rid, tray] : app.page_objects().all<TrayEntry>(c.window_label))
    if (tray->id == id) return rid;
  return std::nullopt;
}

Result<json> tray_find(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto id, required_text(c.operation, c.args, "id"));
  const auto rid = tray_by_id(app, c, id);
  // An unknown id is a normal answer here, null, whereas tray_remove treats it as an error.
  return rid ? json{{"rid", *rid}, {"id", id}} : json(nullptr);
}

Result<json> tray_remove(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto id, required_text(c.operation, c.args, "id"));
  const auto rid = tray_by_id(app, c, id);
  if (!rid) return fail("no tray icon " + id);
  RAVELIN_TRY(app.page_objects().close(c.window_label, *rid));
  return nullptr;
}

Result<json> tray_set_icon(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto tray, tray_arg(app, c));
  RAVELIN_TRY(set_tray_icon(app, c, *tray, "icon"));
  return nullptr;
}

// Template icons are a macOS look (drawn in the menu bar's colour); here an icon is
// shown as it is, so a template icon is set as the icon and the flag changes nothing.
Result<json> tray_set_icon_is_template(App& app, const Command& c) {
  // Both arguments are still checked, so a wrong rid or a missing flag fails as it would in the
  // other operations.
  RAVELIN_TRY(tray_arg(app, c));
  RAVELIN_TRY(required_arg<bool>(c.operation, c.args, "asTemplate"));
  return nullptr;
}

// Leaving out "menu" takes the current menu away, unlike in tray_create, where the step is
// skipped.
Result<json> tray_set_menu(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto tray, tray_arg(app, c));
  RAVELIN_TRY_SET(auto menu, optional_arg<std::uint64_t>(c.operation, c.args, "menu"));
  RAVELIN_TRY(set_tray_menu(app, c, *tray, menu));
  return nullptr;
}

// The setter is a template argument, so each text property gets a plain function of its own that
// fits the operation table.
template <Status (TrayIcon::*set)(const std::string&)>
Result<json> tray_set_text(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto tray, tray_arg(app, c));
  RAVELIN_TRY_SET(auto text, optional_text(c.operation, c.args, "text"));
  // A missing text is passed on as an empty string. The inner parentheses are needed because a
  // call binds tighter than the member-pointer operator.
  RAVELIN_TRY(((*tray->icon).*set)(text.value_or("")));
  return nullptr;
}

Result<json> tray_set_visible(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto tray, tray_arg(app, c));
  RAVELIN_TRY_SET(auto visible, required_arg<bool>(c.operation, c.args, "visible"));
  RAVELIN_TRY(tray->icon->set_visible(visible));
  return nullptr;
}

Result<json> tray_set_menu_on_left_click(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto tray, tray_arg(app, c));
  RAVELIN_TRY_SET(auto on, required_arg<bool>(c.operation, c.args, "onLeft"));
  RAVELIN_TRY(tray->icon->set_menu_on_left_click(on));
  return nullptr;
}

Result<json> tray_set_temp_dir(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto tray, tray_arg(app, c));
  RAVELIN_TRY_SET(auto folder, required_text(c.operation, c.args, "path"));
  // The argument is UTF-8; u8path keeps it from being read in the system's narrow encoding on
  // Windows.
  RAVELIN_TRY(tray->icon->set_temp_dir(std::filesystem::u8path(folder)));
  return nullptr;
}

// Two rows share tray_set_icon, so a template icon takes the same path as an ordinary one.
constexpr Operation tray_table[] = {
    {"create", "create", loop, tray_create},
    {"find", "find", loop, tray_find},
    {"remove", "remove", loop, tray_remove},
    {"set_icon", "setIcon", loop, tray_set_icon},
    {"set_template_icon", "setTemplateIcon", loop, tray_set_icon},
    {"set_icon_is_template", "setIconIsTemplate", loop, tray_set_icon_is_template},
    {"set_menu", "setMenu", loop, tray_set_menu},
    {"set_show_menu_on_left_click", "setShowMenuOnLeftClick", loop, tray_set_menu_on_left_click},
    {"set_temp_dir", "setTempDir", loop, tray_set_temp_dir},
    {"set_title", "setTitle", loop, tray_set_text<&TrayIcon::set_title>},
    {"set_tooltip", "setTooltip", loop, tray_set_text<&TrayIcon::set_tooltip>},
    {"set_visible", "setVisible", loop, tray_set_visible},
};

}  // namespace

Area tray_area() { return {"tray", tray_table}; }

}  // namespace ravelin

/*
 * Holds the permission catalogue as constant tables and expands them into searchable entries. On
 * the first call of permission_catalogue(), build_area() turns each row of area_rows into an area
 * with its operations, its entries and a default bundle of identifiers. entry() finds a single
 * entry, while resolve() also accepts a bundle's identifier and follows it down to entries. The
 * lookups return pointers into the catalogue, so they are valid only as long as it exists
 * unchanged.
 */
#include "permissions/catalogue.hpp"

#include <span>

namespace ravelin {
namespace {

using Names = std::span<const std::string_view>;

// A scope entry that allows a list of address patterns.
struct UrlScopeRow {
  std::string_view name;
  Names allowed_urls;
};

// One area as written here: its operations, split by whether the area's default bundle
// holds them, its scope entries (always in the default bundle) and, for the shell core,
// the areas whose default bundles its own bundle lists.
struct AreaRow {
  std::string_view name;
  Names bundled;
  Names unbundled;
  std::span<const UrlScopeRow> url_scopes;
  Names bundled_areas;
};

// Each name here must also be a row of area_rows. resolve() yields nothing for an unknown area, so
// a misspelt name would drop that area's bundle without an error.
constexpr std::string_view core_areas[] = {
    "app", "event", "image", "menu", "path", "resources", "tray", "webview", "window"};

constexpr std::string_view app_bundled[] = {
    "name", "version", "identifier", "shell_version", "bundle_type",
    "supports_multiple_windows", "register_listener", "remove_listener"};
// Unbundled operations get the same allow and deny entries as bundled ones; they are merely left
// out of the default bundle. Moving a name between two such lists therefore changes what
// "app:default" resolves to, but not which identifiers exist.
constexpr std::string_view app_unbundled[] = {
    "hide", "show", "set_theme", "default_window_icon", "data_store_identifiers",
    "remove_data_store", "set_dock_visibility"};

constexpr std::string_view event_bundled[] = {"listen", "unlisten", "emit", "emit_to"};

constexpr std::string_view image_bundled[] = {
    "from_bytes", "from_path", "from_rgba", "rgba", "size"};

constexpr std::string_view menu_bundled[] = {
    "create", "create_default",
    "find", "append", "prepend", "insert", "remove", "remove_at", "items",
    "text", "set_text", "is_enabled", "set_enabled", "is_checked", "set_checked",
    "set_accelerator", "set_icon", "popup",
    "set_as_app_menu", "set_as_window_menu", "set_as_window_list_menu", "set_as_help_menu"};

constexpr std::string_view path_bundled[] = {
    "resolve_directory", "resolve", "normalize", "join",
    "dirname", "extname", "basename", "is_absolute"};

constexpr std::string_view resources_bundled[] = {"close"};

constexpr std::string_view tray_bundled[] = {
    "create", "find", "remove",
    "set_icon", "set_template_icon", "set_icon_is_template", "set_menu",
    "set_show_menu_on_left_click", "set_temp_dir", "set_title", "set_tooltip", "set_visible"};

constexpr std::string_view webview_bundled[] = {
    "get_all_webviews", "webview_position", "webview_size", "toggle_devtools"};
constexpr std::string_view webview_unbundled[] = {
    "create_webview", "create_webview_window", "close", "hide", "show",
    "set_position", "set_size", "reparent", "set_focus", "set_zoom", "print",
    "set_background_color", "set_auto_resize", "clear_browsing_data"};

constexpr std::string_view window_bundled[] = {
    "get_all_windows", "scale_factor",
    "inner_position", "outer_position", "inner_size", "outer_size",
    "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated",
    "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible",
    "is_enabled", "is_always_on_top", "title", "theme",
    "current_monitor", "primary_monitor", "available_monitors", "monitor_from_point",
    "cursor_position", "activity_name", "scene_identifier",
    "toggle_maximize"};
constexpr std::string_view window_unbundled[] = {
    "create", "close", "destroy", "show", "hide",
    "set_position", "set_size", "center", "minimize", "unminimize", "maximize", "unmaximize",
    "set_title", "set_icon", "set_min_size", "set_max_size", "set_size_constraints",
    "set_focus", "set_focusable", "set_fullscreen", "set_simple_fullscreen",
    "set_decorations", "set_shadow",
    "set_cursor_grab", "set_cursor_visible", "set_cursor_icon", "set_cursor_position",
    "set_ignore_cursor_events",
    "set_progress_bar", "set_badge_count", "set_badge_label", "set_overlay_icon",
    "start_dragging", "start_resize_dragging",
    "set_resizable", "set_maximizable", "set_minimizable", "set_closable", "set_enabled",
    "set_always_on_top", "set_always_on_bottom", "set_visible_on_all_workspaces",
    "set_content_protected", "set_skip_taskbar", "request_user_attention",
    "set_effects", "set_title_bar_style", "set_theme", "set_background_color",
    "set_window_controls_position"};

constexpr std::string_view links_bundled[] = {"open_external_url", "reveal_item_in_dir"};
constexpr std::string_view links_unbundled[] = {"open_path"};
// Each pattern becomes its own object in the entry's allow list, under the name "url".
constexpr std::string_view default_urls[] = {"mailto:*", "tel:*", "http://*", "https://*"};
// The name shares the form of the identifiers made for operations. An operation called
// "default-urls" would produce the same "links:allow-default-urls", and entry() would find that
// one first.
constexpr UrlScopeRow links_scopes[] = {{"allow-default-urls", default_urls}};

constexpr std::string_view geometry_bundled[] = {"save_window_state", "restore_state", "filename"};

// The columns follow AreaRow: bundled, unbundled, URL scopes, bundled areas. The row order is the
// order of the areas in the catalogue. "core" has no operations of its own, so it gets no entries,
// only a default bundle.
constexpr AreaRow area_rows[] = {
    {"core", {}, {}, {}, core_areas},
    {"app", app_bundled, app_unbundled, {}, {}},
    {"event", event_bundled, {}, {}, {}},
    {"image", image_bundled, {}, {}, {}},
    {"menu", menu_bundled, {}, {}, {}},
    {"path", path_bundled, {}, {}, {}},
    {"resources", resources_bundled, {}, {}, {}},
    {"tray", tray_bundled, {}, {}, {}},
    {"webview", webview_bundled, webview_unbundled, {}, {}},
    {"window", window_bundled, window_unbundled, {}, {}},
    {"links", links_bundled, links_unbundled, links_scopes, {}},
    {"geometry", geometry_bundled, {}, {}, {}},
};

// Joins with a colon: "window" and "allow-close" give "window:allow-close".
std::string qualified(std::string_view area, std::string_view name) {
  return std::string(area) + ":" + std::string(name);
}

// The "links" row shows the result: three operations make six allow and deny entries, and the
// scope makes a seventh. The default bundle holds three identifiers, two for the bundled
// operations and one for the scope.
CatalogueArea build_area(const AreaRow& row) {
  CatalogueArea area;
  area.name = row.name;
  auto add_operation = [&](std::string_view op, bool bundled) {
    std::string operation = qualified(row.name, op);
    std::string allow_id = qualified(row.name, "allow-" + std::string(op));
    // The bundle takes its copy before the next line moves allow_id away.
    if (bundled) area.default_bundle.push_back(allow_id);
    area.entries.push_back({std::move(allow_id), EntryKind::allow, operation, {}});
    area.entries.push_back(
        {qualified(row.name, "deny-" + std::string(op)), EntryKind::deny, operation, {}});
    // Moved last, because both entries above still read it.
    area.operations.push_back(std::move(operation));
  };
  for (auto op : row.bundled) add_operation(op, true);
  for (auto op : row.unbundled) add_operation(op, false);
  for (const auto& scope_row : row.url_scopes) {
    CatalogueEntry entry{qualified(row.name, scope_row.name), EntryKind::scope, {}, {}};
    for (auto url : scope_row.allowed_urls)
      entry.scope.allow.push_back({{"url", std::string(url)}});
    // The identifier has to be copied before the entry is moved on the next line.
    area.default_bundle.push_back(entry.identifier);
    area.entries.push_back(std::move(entry));
  }
  // Only the identifier is stored, such as "app:default". Its members are looked up in resolve(),
  // so the order in which areas are built does not matter.
  for (auto other : row.bundled_areas) area.default_bundle.push_back(default_bundle_id(other));
  return area;
}

Catalogue build_catalogue() {
  Catalogue catalogue;
  for (const auto& row : area_rows) catalogue.areas.push_back(build_area(row));
  return catalogue;
}

}  // namespace

std::string default_bundle_id(std::string_view area) { return qualified(area, "default"); }

const CatalogueArea* Catalogue::area(std::string_view name) const {
  for (const auto& a : areas)
    if (a.name == name) return &a;
  return nullptr;
}

// Searches just the area that area_of() names. Default bundles are not entries, so "app:default"
// gives nullptr here.
const CatalogueEntry* Catalogue::entry(std::string_view identifier) const {
  const CatalogueArea* owner = area(area_of(identifier));
  if (!owner) return nullptr;
  for (const auto& e : owner->entries)
    if (e.identifier == identifier) return &e;
  return nullptr;
}

// A single entry gives a list of one, a default bundle gives its members in bundle order, and an
// unknown identifier gives an empty list. "links:default" yields three entries. Repeated entries
// would be kept.
std::vector<const CatalogueEntry*> Catalogue::resolve(std::string_view identifier) const {
  if (const CatalogueEntry* e = entry(identifier)) return {e};
  const CatalogueArea* owner = area(area_of(identifier));
  if (!owner || identifier != default_bundle_id(owner->name)) return {};
  std::vector<const CatalogueEntry*> entries;
  for (const auto& member : owner->default_bundle) {
    // A member may itself be a bundle, as in "core:default". The recursion ends because the areas
    // listed by core list no further areas; a bundle that reached itself would recurse without
    // end.
    auto resolved = resolve(member);
    entries.insert(entries.end(), resolved.begin(), resolved.end());
  }
  return entries;
}

const Catalogue& permission_catalogue() {
  // Built once, on the first call, even when several threads arrive together. It then lives until
  // the program's static objects are destroyed, which keeps the pointers from its lookups valid.
  static const Catalogue catalogue = build_catalogue();
  return catalogue;
}

}  // namespace ravelin

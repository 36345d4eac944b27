// The menu area: menus and items that pages build, shown as a window's menu bar, popped
// up, or as a tray icon's menu.

#include <algorithm>

#include "areas/areas.hpp"
#include "areas/operation_support.hpp"
#include "shell/bridge.hpp"
#include "port/tray_icon.hpp"

namespace ravelin {
namespace {

using Kind = MenuLayout::Kind;
using NodePtr = std::shared_ptr<MenuNode>;

// Ties a node's kind to the word pages use for it. The table is read both ways: create goes from
// word to kind, and name_of from kind to word.
struct KindName {
  Kind kind;
  std::string_view name;
};
constexpr KindName kind_names[] = {{Kind::menu, "Menu"},      {Kind::submenu, "Submenu"}, {Kind::normal, "MenuItem"},
                                   {Kind::check, "Check"},    {Kind::icon, "Icon"},       {Kind::predefined, "Predefined"}};

// The search result is dereferenced with no test for the end of the table, so a new Kind needs its
// row in kind_names before a node of that kind is described.
std::string_view name_of(Kind kind) { return std::ranges::find(kind_names, kind, &KindName::kind)->name; }

// The items the shell carries out itself, by what they do to the window's page or frame.
struct PredefinedRow {
  // The name is what pages send as `item` and what a node keeps in `predefined`; item_chosen and
  // create_default look rows up by it.
  std::string_view name;
  // The label used when the page gives no text of its own.
  std::string_view text;
  // Empty for a row that is no editing command; item_chosen then runs no script for it.
  std::string_view edit_command;  // for the page's document.execCommand
};
constexpr PredefinedRow predefined_items[] = {
    {"separator", "", ""},        {"undo", "Undo", "undo"},        {"redo", "Redo", "redo"},
    {"cut", "Cut", "cut"},        {"copy", "Copy", "copy"},        {"paste", "Paste", "paste"},
    {"select_all", "Select All", "selectAll"},                     {"minimize", "Minimize", ""},
    {"maximize", "Maximize", ""}, {"fullscreen", "Full Screen", ""}, {"close_window", "Close Window", ""},
    {"quit", "Quit", ""},         {"about", "About", ""},
};

// The short form in which pages see a node. `rid` is the resource number that operations take,
// while `id` is the text that menu events carry; the two are not interchangeable.
json describe(ResourceId rid, const MenuNode& node) {
  return {{"rid", rid}, {"id", node.id}, {"kind", name_of(node.kind)}};
}

// Searches the tree below `node` for an item by id.
const std::pair<ResourceId, NodePtr>* find_below(const MenuNode& node, const std::string& id) {
  // Depth first and in menu order: an entry is compared before its own children, and the first
  // match wins when ids repeat. `node` itself is not compared. The answer points into an `items`
  // vector, so it is good only until that menu is changed.
  for (const auto& entry : node.items) {
    if (entry.second->id == id) return &entry;
    if (entry.second->holds_items())
      if (auto* found = find_below(*entry.second, id)) return found;
  }
  return nullptr;
}

// Gets a node of whatever kind from the caller's own resources. The pointer is shared with the
// store, so what the setters write through it is what later layouts show.
Result<NodePtr> node_arg(App& app, const Command& c, const char* key = "rid") {
  RAVELIN_TRY_SET(auto id, required_arg<std::uint64_t>(c.operation, c.args, key));
  return app.page_objects().get<MenuNode>(c.window_label, id);
}

// For operations that work on a list of items: a node that cannot hold items is refused here, so
// callers may use `items` without a test of their own.
Result<NodePtr> menu_arg(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto node, node_arg(app, c));
  if (!node->holds_items()) return fail("the resource is a menu item, not a menu");
  return node;
}

// An item chosen in a window's menu, a popped up menu or a tray icon's menu.
void item_chosen(App& app, const std::string& owner, const std::string& id) {
  // The window may be gone by now. The check mark and the event below do not depend on it; the
  // predefined actions do, hence the test of `window` there.
  auto window = app.window(owner);
  // Searches the nodes the owner made, not just the menu that was shown, because the handler is
  // given an id and no menu. The loop stops at the first node with that id, so a page that repeats
  // an id gets the effect of one node.
  for (const auto& [rid, node] : app.page_objects().all<MenuNode>(owner)) {
    if (node->id != id) continue;
    if (node->kind == Kind::check) node->checked = !node->checked;
    if (node->kind == Kind::predefined && window) {
      const auto row = std::ranges::find(predefined_items, node->predefined, &PredefinedRow::name);
      if (row != std::ranges::end(predefined_items) && !row->edit_command.empty())
        window->evaluate_script("document.execCommand(\"" + std::string(row->edit_command) + "\");");
      if (node->predefined == "maximize") {
        // If the state cannot be read it counts as not maximized, so the choice then tries to
        // maximize. Full screen below works the same way.
        const bool maximized = window->is_maximized().value_or(false);
        ignore_failure(maximized ? window->unmaximize() : window->maximize());
      }
      if (node->predefined == "fullscreen") ignore_failure(window->set_fullscreen(!window->is_fullscreen().value_or(false)));
    }
    break;
  }
  // Sent after the loop, so a check item's new state is already in its node when the event goes
  // out, and sent even when no node had the id. The owner's label is the target, as its page made
  // the menu.
  app.bridge().emit("menu-event", {{"id", id}}, owner);
}

// Menus in place follow every change: window menus and tray icons' menus are shown anew.
Status show_changes(App& app, const std::string& owner) {
  // window_menus maps a window's label to the id of the menu it shows. The id is looked up among
  // the owner's resources, and an entry that gives no node or no window is passed over, so one
  // stale entry does not stop the rest.
  auto& objects = app.page_objects();
  for (const auto& [label, rid] : objects.window_menus) {
    auto node = objects.get<MenuNode>(owner, rid);
    auto window = app.window(label);
    if (!node || !window) continue;
    // The layout is built anew from the tree for each window and lives for this one pass of the
    // loop, so the pointer given to set_menu is good during the call and not after it.
    const MenuLayout layout = (*node)->layout();
    RAVELIN_TRY(window->set_menu(&layout, menu_chooser(app, owner)));
  }
  for (const auto& [rid, tray] : objects.all<TrayEntry>(owner)) {
    // A menu id of 0 marks a tray icon without a menu.
    if (!tray->menu) continue;
    auto node = objects.get<MenuNode>(owner, tray->menu);
    if (!node) continue;
    const MenuLayout layout = (*node)->layout();
    RAVELIN_TRY(tray->icon->set_menu(&layout));
  }
  return {};
}

// The last step of the operations that alter a node or a menu: they write to the tree first, then
// this redraws what is in place and hands back `result`. When a redraw fails the page gets that
// failure, though the tree already holds the change.
Result<json> changed(App& app, const Command& c, json result = nullptr) {
  RAVELIN_TRY(show_changes(app, c.window_label));
  return result;
}

// For example, resource 7 without an id of its own becomes "menu-item-7".
std::string generated_id(ResourceId rid) { return "menu-item-" + std::to_string(rid); }

// Tells whether `item` lies at some depth below `menu`. It compares the node's address, not its
// id, since ids may repeat. The recursion ends because the menus are trees.
bool holds(const MenuNode& menu, const MenuNode* item) {
  return std::ranges::any_of(menu.items, [&](const auto& entry) {
    return entry.second.get() == item || (entry.second->holds_items() && holds(*entry.second, item));
  });
}

// Items for a menu: each in no menu yet, as a native item has one place. So menus stay
// trees, and what a toolkit is handed grows with what the page made, never faster.
Result<std::vector<std::pair<ResourceId, NodePtr>>> item_list(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto list, required_arg<json::array_t>(c.operation, c.args, "items"));
  // Taken once before the loop, which is enough: nothing is put in a menu until the whole list has
  // passed.
  const auto menus = app.page_objects().all<MenuNode>(c.window_label);
  std::vector<std::pair<ResourceId, NodePtr>> items;
  for (const auto& entry : list) {
    if (!entry.is_number_unsigned())
      return fail(argument_error(c.operation, "invalid type for key items: expected an array of resource ids"));
    RAVELIN_TRY_SET(auto node, app.page_objects().get<MenuNode>(c.window_label, entry.get<ResourceId>()));
    if (node->kind == Kind::menu) return fail("a menu cannot be an item of another menu");
    // Two places to look. The first search covers the list itself, so items [4, 4] fails at the
    // second 4; the second covers the direct items of the window's existing menus. Since each of
    // those menus is a node of its own, nested ones are covered without recursion.
    const bool placed = std::ranges::any_of(items, [&](const auto& e) { return e.second == node; }) ||
                        std::ranges::any_of(menus, [&](const auto& m) {
                          return std::ranges::any_of(m.second->items, [&](const auto& e) { return e.second == node; });
                        });
    if (placed) return fail("menu item " + std::to_string(entry.get<ResourceId>()) + " is in a menu already");
    items.emplace_back(entry.get<ResourceId>(), node);
  }
  return items;
}

// The node is stored first because a generated id is made from the resource number, which exists
// only after that. Store and caller share one node, so the id set here shows in both. Call it
// before describe, or the page could be told an empty id.
Result<ResourceId> add_node(App& app, const std::string& owner, NodePtr node) {
  RAVELIN_TRY_SET(auto rid, app.page_objects().add(owner, node));
  if (node->id.empty()) node->id = generated_id(rid);
  return rid;
}

// Reads and checks the arguments before add_node, so a bad one leaves no half-made node among the
// window's resources. The new node has no resource number while its items are read, so it cannot
// be listed among them; that is why the test in insert_at is not needed here.
Result<json> create(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto kind_text, required_text(c.operation, c.args, "kind"));
  const auto kind = std::ranges::find(kind_names, kind_text, &KindName::name);
  if (kind == std::ranges::end(kind_names)) return fail("unknown menu item kind " + kind_text);
  auto node = std::make_shared<MenuNode>();
  node->kind = kind->kind;
  RAVELIN_TRY_SET(auto id, optional_text(c.operation, c.args, "id"));
  RAVELIN_TRY_SET(auto text, optional_text(c.operation, c.args, "text"));
  RAVELIN_TRY_SET(auto enabled, optional_arg<bool>(c.operation, c.args, "enabled"));
  RAVELIN_TRY_SET(auto checked, optional_arg<bool>(c.operation, c.args, "checked"));
  RAVELIN_TRY_SET(auto accelerator, optional_text(c.operation, c.args, "accelerator"));
  RAVELIN_TRY_SET(node->icon, optional_image(app, c, "icon"));
  node->id = id.value_or("");
  node->text = text.value_or("");
  node->enabled = enabled.value_or(true);
  node->checked = checked.value_or(false);
  node->accelerator = accelerator.value_or("");
  if (node->kind == Kind::predefined) {
    RAVELIN_TRY_SET(auto item, required_text(c.operation, c.args, "item"));
    const auto row = std::ranges::find(predefined_items, item, &PredefinedRow::name);
    if (row == std::ranges::end(predefined_items)) return fail("unknown predefined menu item " + item);
    node->predefined = item;
    // A text from the page wins over the table's. A separator stays without text, as its row has
    // none.
    if (node->text.empty()) node->text = row->text;
  }
  // `items` counts for menus and submenus; for other kinds it is not read.
  if (node->holds_items() && c.args.contains("items")) {
    RAVELIN_TRY_SET(node->items, item_list(app, c));
  }
  RAVELIN_TRY_SET(auto rid, add_node(app, c.window_label, node));
  return describe(rid, *node);
}

// The shell's default menu: File, Edit, View and Window, of predefined items.
Result<json> create_default(App& app, const Command& c) {
  struct Sub {
    std::string_view text;
    std::vector<std::string_view> items;
  };
  const Sub subs[] = {{"File", {"close_window", "separator", "quit"}},
                      {"Edit", {"undo", "redo", "separator", "cut", "copy", "paste", "separator", "select_all"}},
                      {"View", {"fullscreen"}},
                      {"Window", {"minimize", "maximize", "separator", "close_window"}}};
  auto menu = std::make_shared<MenuNode>();
  menu->kind = Kind::menu;
  // Built from the leaves up, because an entry in `items` needs the resource number that add_node
  // gives. Each node is a resource of its own: 16 items, 4 submenus and the menu make 21, of which
  // the page is told the last. It reaches the others through `items` or `find`.
  for (const auto& sub : subs) {
    auto submenu = std::make_shared<MenuNode>();
    submenu->kind = Kind::submenu;
    submenu->text = sub.text;
    for (auto name : sub.items) {
      auto item = std::make_shared<MenuNode>();
      item->kind = Kind::predefined;
      item->predefined = name;
      // The name is not tested against the end of the table, so the names in `subs` must each have
      // a row in predefined_items.
      item->text = std::ranges::find(predefined_items, name, &PredefinedRow::name)->text;
      RAVELIN_TRY_SET(auto rid, add_node(app, c.window_label, item));
      submenu->items.emplace_back(rid, item);
    }
    RAVELIN_TRY_SET(auto rid, add_node(app, c.window_label, submenu));
    menu->items.emplace_back(rid, submenu);
  }
  RAVELIN_TRY_SET(auto rid, add_node(app, c.window_label, menu));
  return describe(rid, *menu);
}

// Looks through submenus too, by the text id and not the resource number. No match is an answer of
// null, not a failure.
Result<json> find(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto menu, menu_arg(app, c));
  RAVELIN_TRY_SET(auto id, required_text(c.operation, c.args, "id"));
  const auto* found = find_below(*menu, id);
  return found ? describe(found->first, *found->second) : json(nullptr);
}

// Inserts the items at `position` (the end when it is past it).
Result<json> insert_at(App& app, const Command& c, std::optional<std::uint64_t> position) {
  RAVELIN_TRY_SET(auto menu, menu_arg(app, c));
  RAVELIN_TRY_SET(auto items, item_list(app, c));
  // item_list lets through a submenu that is in no menu yet, and that can be the menu itself or
  // one above it. If submenu A holds B and the page inserts A into B, A is in no menu, but
  // holds(A, B) is true, so it is refused. Without this the tree would become a ring, and
  // find_below, holds and the layout walk down it. The whole list is tested before the first
  // insertion.
  for (const auto& [rid, item] : items)
    if (item == menu || (item->holds_items() && holds(*item, menu.get())))
      return fail("a menu cannot hold itself");
  // No position means the end, and a larger one is cut to the size: with 3 items, position 9
  // inserts at 3. The order of the given list is kept.
  const auto at = std::min<std::uint64_t>(position.value_or(menu->items.size()), menu->items.size());
  menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), items.begin(), items.end());
  return changed(app, c);
}

Result<json> append(App& app, const Command& c) { return insert_at(app, c, std::nullopt); }
Result<json> prepend(App& app, const Command& c) { return insert_at(app, c, 0); }
Result<json> insert(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto position, required_arg<std::uint64_t>(c.operation, c.args, "position"));
  return insert_at(app, c, position);
}

Result<json> remove(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto menu, menu_arg(app, c));
  RAVELIN_TRY_SET(auto item, required_arg<std::uint64_t>(c.operation, c.args, "item"));
  // `item` is the resource number, not the text id, and the search covers this menu's direct items
  // and not its submenus. The node stays among the window's resources and is in no menu
  // afterwards, so it can be inserted elsewhere.
  const auto removed = std::erase_if(menu->items, [&](const auto& entry) { return entry.first == item; });
  if (removed == 0) return fail("the menu holds no item " + std::to_string(item));
  return changed(app, c);
}

Result<json> remove_at(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto menu, menu_arg(app, c));
  RAVELIN_TRY_SET(auto position, required_arg<std::uint64_t>(c.operation, c.args, "position"));
  // A position past the end answers null and leaves the menu alone, where `remove` fails for an
  // item it does not find.
  if (position >= menu->items.size()) return nullptr;
  // Copied, not referenced: the erase below would leave a reference pointing at another entry or
  // past the end, and the copy is still needed for the answer.
  const auto entry = menu->items[position];
  menu->items.erase(menu->items.begin() + static_cast<std::ptrdiff_t>(position));
  return changed(app, c, describe(entry.first, *entry.second));
}

Result<json> items(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto menu, menu_arg(app, c));
  json list = json::array();
  for (const auto& [rid, item] : menu->items) list.push_back(describe(rid, *item));
  return list;
}

Result<json> text(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto node, node_arg(app, c));
  return node->text;
}

Result<json> set_text(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto node, node_arg(app, c));
  RAVELIN_TRY_SET(node->text, required_text(c.operation, c.args, "text"));
  return changed(app, c);
}

Result<json> is_enabled(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto node, node_arg(app, c));
  return node->enabled;
}

Result<json> set_enabled(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto node, node_arg(app, c));
  RAVELIN_TRY_SET(node->enabled, required_arg<bool>(c.operation, c.args, "enabled"));
  return changed(app, c);
}

Result<json> is_checked(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto node, node_arg(app, c));
  if (node->kind != Kind::check) return fail("the menu item has no check mark");
  return node->checked;
}

// The kind is tested before the new state is read, so a node of another kind is left as it was.
// item_chosen changes the same field when the user picks the item.
Result<json> set_checked(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto node, node_arg(app, c));
  if (node->kind != Kind::check) return fail("the menu item has no check mark");
  RAVELIN_TRY_SET(node->checked, required_arg<bool>(c.operation, c.args, "checked"));
  return changed(app, c);
}

Result<json> set_accelerator(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto node, node_arg(app, c));
  RAVELIN_TRY_SET(auto accelerator, optional_text(c.operation, c.args, "accelerator"));
  // A call without an accelerator clears the one that was set.
  node->accelerator = accelerator.value_or("");
  return changed(app, c);
}

Result<json> set_icon(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto node, node_arg(app, c));
  if (node->kind != Kind::icon) return fail("the menu item has no icon");
  // A call without an icon gives null, which takes the picture away.
  RAVELIN_TRY_SET(node->icon, optional_image(app, c, "icon"));
  return changed(app, c);
}

Result<json> popup(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto menu, menu_arg(app, c));
  RAVELIN_TRY_SET(auto window, target_window(app, c));
  RAVELIN_TRY_SET(auto at, optional_arg<json::object_t>(c.operation, c.args, "at"));
  std::optional<Point> point;
  if (at) {
    // The argument reader works on a JSON value, so the object is wrapped in one to read x and y
    // with the same checks as other arguments.
    const json place(*at);
    RAVELIN_TRY_SET(auto x, required_arg<double>(c.operation, place, "x"));
    RAVELIN_TRY_SET(auto y, required_arg<double>(c.operation, place, "y"));
    // The casts drop the fraction: 10.9 becomes 10. Without `at` the point stays empty and the
    // window is given no place.
    point = Point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
  }
  RAVELIN_TRY(window->popup_menu(menu->layout(), point, menu_chooser(app, c.window_label)));
  return nullptr;
}

// The number is recorded after set_menu has succeeded, so show_changes does not follow a menu that
// was never put in place. The handler carries the caller's label even when `window` is another
// one, because the menu's nodes are stored under the caller.
Status install(App& app, const Command& c, const std::shared_ptr<Window>& window, ResourceId rid, const MenuNode& menu) {
  const MenuLayout layout = menu.layout();
  RAVELIN_TRY(window->set_menu(&layout, menu_chooser(app, c.window_label)));
  app.page_objects().window_menus[window->label()] = rid;
  return {};
}

Result<json> set_as_window_menu(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto menu, menu_arg(app, c));
  RAVELIN_TRY_SET(auto window, target_window(app, c));
  // menu_arg has already read `rid` from the same arguments, so `at` finds it here.
  RAVELIN_TRY(install(app, c, window, c.args.at("rid").get<ResourceId>(), *menu));
  return nullptr;
}

// These systems have no application menu of their own: each window shows it.
Result<json> set_as_app_menu(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto menu, menu_arg(app, c));
  // Covers the windows open at this moment. It stops at the first one that fails, and those before
  // it keep the new menu.
  for (const auto& window : app.windows())
    RAVELIN_TRY(install(app, c, window, c.args.at("rid").get<ResourceId>(), *menu));
  return nullptr;
}

// The window list and help menus are roles of macOS's menu bar; here a submenu keeps no
// role and is shown where it is.
Result<json> set_role(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto menu, menu_arg(app, c));
  if (menu->kind != Kind::submenu) return fail("only a submenu can take this role");
  return nullptr;
}

// The last two rows share set_role, which checks the kind and changes nothing.
constexpr Operation menu_table[] = {
    {"create", "create", loop, create},
    {"create_default", "createDefault", loop, create_default},
    {"find", "find", loop, find},
    {"append", "append", loop, append},
    {"prepend", "prepend", loop, prepend},
    {"insert", "insert", loop, insert},
    {"remove", "remove", loop, remove},
    {"remove_at", "removeAt", loop, remove_at},
    {"items", "items", loop, items},
    {"text", "text", loop, text},
    {"set_text", "setText", loop, set_text},
    {"is_enabled", "isEnabled", loop, is_enabled},
    {"set_enabled", "setEnabled", loop, set_enabled},
    {"is_checked", "isChecked", loop, is_checked},
    {"set_checked", "setChecked", loop, set_checked},
    {"set_accelerator", "setAccelerator", loop, set_accelerator},
    {"set_icon", "setIcon", loop, set_icon},
    {"popup", "popup", loop, popup},
    {"set_as_app_menu", "setAsAppMenu", loop, set_as_app_menu},
    {"set_as_window_menu", "setAsWindowMenu", loop, set_as_window_menu},
    {"set_as_window_list_menu", "setAsWindowListMenu", loop, set_role},
    {"set_as_help_menu", "setAsHelpMenu", loop, set_role},
};

}  // namespace

// The handler outlives this call, so it keeps its own copy of the label. The application is held
// by reference and must outlive each menu that has the handler.
MenuHandler menu_chooser(App& app, const std::string& owner) {
  return [&app, owner](const std::string& id) { item_chosen(app, owner, id); };
}

Area menu_area() { return {"menu", menu_table}; }

}  // namespace ravelin

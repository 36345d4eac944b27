#pragma once
// What pages create through the shell: images, menus and their items, tray icons. Each
// belongs to the window whose page made it and lives until the page closes it, the
// window is destroyed, or the program ends; a window holds a bounded number at once.
// Used on the event-loop thread only: a call from another thread stops the program
// (window_menus, a plain map, goes unchecked).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "port/page_values.hpp"

namespace ravelin {

using ResourceId = std::uint64_t;

// A menu or an item as pages edit it.
struct MenuNode {
  MenuLayout::Kind kind = MenuLayout::Kind::normal;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::string accelerator;
  std::shared_ptr<const Image> icon;
  std::string predefined;
  std::vector<std::pair<ResourceId, std::shared_ptr<MenuNode>>> items;

  bool holds_items() const { return kind == MenuLayout::Kind::menu || kind == MenuLayout::Kind::submenu; }
  MenuLayout layout() const;
};

class Port;
class TrayIcon;

// A tray icon as pages edit it; the toolkit's icon with it.
struct TrayEntry {
  std::string id;
  std::unique_ptr<TrayIcon> icon;
  ResourceId menu = 0;  // 0: none
};

class PageObjects {
 public:
  // Far above what a page of ours makes, far below what would exhaust the program.
  static constexpr std::size_t per_window_limit = 512;

  using Object = std::variant<std::shared_ptr<const Image>, std::shared_ptr<MenuNode>, std::shared_ptr<TrayEntry>>;

  // `port` tells the loop thread; it outlives the objects.
  explicit PageObjects(const Port& port) : port_(port) {}

  // Adds an object for the window `owner`; fails when the window holds the most already.
  Result<ResourceId> add(const std::string& owner, Object object);

  // The owner's object of that kind; fails with a text for the page otherwise.
  template <class T>
  Result<std::shared_ptr<T>> get(const std::string& owner, ResourceId id) const {
    loop_thread_only();
    RAVELIN_TRY_SET(const Object* object, find(owner, id));
    if (auto* held = std::get_if<std::shared_ptr<T>>(object)) return *held;
    return fail("resource " + std::to_string(id) + " is not " + kind_name<T>());
  }

  // Every object of the owner's of a kind, with its id.
  template <class T>
  std::vector<std::pair<ResourceId, std::shared_ptr<T>>> all(const std::string& owner) const {
    loop_thread_only();
    std::vector<std::pair<ResourceId, std::shared_ptr<T>>> found;
    for (const auto& [id, entry] : objects_)
      if (entry.owner == owner)
        if (auto* held = std::get_if<std::shared_ptr<T>>(&entry.object)) found.emplace_back(id, *held);
    return found;
  }

  Status close(const std::string& owner, ResourceId id);
  // Releases everything the window holds (it is gone).
  void close_window(const std::string& owner);
  void clear();

  // The window menus in place: window label -> menu id.
  std::map<std::string, ResourceId> window_menus;

 private:
  struct Entry {
    std::string owner;
    Object object;
  };
  Result<const Object*> find(const std::string& owner, ResourceId id) const;
  // Stops the program when `caller` is not on the loop thread.
  void loop_thread_only(std::source_location caller = std::source_location::current()) const;
  template <class T>
  static std::string kind_name() {
    if constexpr (std::is_same_v<T, const Image>) return "an image";
    else if constexpr (std::is_same_v<T, MenuNode>) return "a menu or menu item";
    else return "a tray icon";
  }

  const Port& port_;
  ResourceId next_id_ = 1;
  std::map<ResourceId, Entry> objects_;
};

}  // namespace ravelin

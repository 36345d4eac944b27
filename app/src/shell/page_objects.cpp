/*
 * Keeps what windows create in one map from id to entry, each entry tagged with the owning
 * window's label. Lookups go through find, which checks the owner, so its callers act on the
 * caller's own objects. window_menus refers to menus by id alone, so closing an object also has to
 * clear its mention there.
 */
#include "shell/page_objects.hpp"

#include <algorithm>

#include "base/loop_thread.hpp"
#include "port/port.hpp"
#include "port/tray_icon.hpp"

namespace ravelin {

MenuLayout MenuNode::layout() const {
  MenuLayout out{kind, id, text, enabled, checked, accelerator, std::nullopt, predefined, {}};
  if (icon) out.icon = *icon;
  // Nested menus are laid out by the same call; their resource ids are not carried over.
  for (const auto& [rid, item] : items) out.items.push_back(item->layout());
  return out;
}

void PageObjects::loop_thread_only(std::source_location caller) const {
  assert_loop_thread(port_.on_loop_thread(), caller);
}

Result<ResourceId> PageObjects::add(const std::string& owner, Object object) {
  loop_thread_only();
  const auto held = std::ranges::count_if(objects_, [&](const auto& entry) { return entry.second.owner == owner; });
  // Checked before inserting: with 511 held the add succeeds, with 512 it fails and uses up no id.
  if (static_cast<std::size_t>(held) >= per_window_limit)
    return fail("too many resources: a window holds at most " + std::to_string(per_window_limit) +
                " images, menus, menu items and tray icons at once; close some first");
  const ResourceId id = next_id_++;
  objects_.emplace(id, Entry{owner, std::move(object)});
  return id;
}

Result<const PageObjects::Object*> PageObjects::find(const std::string& owner, ResourceId id) const {
  const auto it = objects_.find(id);
  // Another window's objects are not this page's to see.
  if (it == objects_.end() || it->second.owner != owner) return fail("resource " + std::to_string(id) + " not found");
  return &it->second.object;
}

Status PageObjects::close(const std::string& owner, ResourceId id) {
  loop_thread_only();
  RAVELIN_TRY(find(owner, id));
  // Drops the map's share only: an item still listed in a menu's items lives on through that
  // pointer.
  objects_.erase(id);
  std::erase_if(window_menus, [&](const auto& installed) { return installed.second == id; });
  return {};
}

void PageObjects::close_window(const std::string& owner) {
  loop_thread_only();
  std::erase_if(objects_, [&](const auto& entry) { return entry.second.owner == owner; });
  window_menus.erase(owner);
}

void PageObjects::clear() {
  loop_thread_only();
  objects_.clear();
  window_menus.clear();
}

}  // namespace ravelin

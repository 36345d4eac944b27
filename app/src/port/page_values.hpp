#pragma once
// Plain values that pages' objects hand to a toolkit: pictures and menus.
// Part of what a backend provides (port.hpp lists it all).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ravelin {

// Pixels as rows of RGBA bytes, top row first.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// A menu as a toolkit shows it: a tree of plain values.
struct MenuLayout {
  enum class Kind { menu, submenu, normal, check, icon, predefined };
  Kind kind = Kind::normal;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::string accelerator;            // "CmdOrCtrl+S"; empty for none
  std::optional<Image> icon;
  std::string predefined;             // for Kind::predefined: "separator", "copy", ...
  std::vector<MenuLayout> items;        // for menus and submenus
};

// An item's id when it is chosen: called on the loop thread.
using MenuHandler = std::function<void(const std::string& id)>;

}  // namespace ravelin

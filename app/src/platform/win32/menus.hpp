#pragma once
// Menus built from the program's menu values as Win32 menus.

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "port/page_values.hpp"

namespace ravelin {

// A built menu: its handle, and the item ids by command number (first_command on).
class NativeMenu {
 public:
  // A menu bar or a pop-up menu; commands are numbered from first_command.
  NativeMenu(const MenuLayout& menu, bool bar, UINT first_command);
  ~NativeMenu();
  NativeMenu(const NativeMenu&) = delete;
  NativeMenu& operator=(const NativeMenu&) = delete;

  HMENU handle() const { return menu_; }
  // Leaves the handle to its window, which destroys it with itself.
  void release() { menu_ = nullptr; }
  // The id of the item behind a command number; nothing for another menu's.
  std::optional<std::string> item(UINT command) const;

 private:
  void fill(HMENU menu, const MenuLayout& layout);

  HMENU menu_;
  UINT first_command_;
  std::vector<std::string> ids_;
  std::vector<HBITMAP> bitmaps_;
};

}  // namespace ravelin

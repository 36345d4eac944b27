/*
 * Turns a menu layout into a Win32 menu and maps the command numbers that Windows reports back to
 * item ids. One recursive pass appends the items, and the position of an id in the list, added to
 * the first command, is its number. Submenus share that list, so numbers are unique across the
 * whole tree. Bitmaps made for icons are kept until the menu object goes.
 */
#include "platform/win32/menus.hpp"

#include <cstring>

#include "platform/win32/pictures.hpp"
#include "platform/win32/system_error.hpp"

namespace ravelin {
namespace {

// The words of the items that the shell carries out itself.
const wchar_t* predefined_text(const std::string& name) {
  struct Row { const char* name; const wchar_t* text; };
  static const Row rows[] = {{"undo", L"&Undo"}, {"redo", L"&Redo"}, {"cut", L"Cu&t"}, {"copy", L"&Copy"},
                             {"paste", L"&Paste"}, {"select_all", L"Select &All"}, {"minimize", L"Mi&nimize"},
                             {"maximize", L"Ma&ximize"}, {"fullscreen", L"&Full Screen"},
                             {"close_window", L"&Close Window"}, {"quit", L"&Quit"}, {"about", L"&About"}};
  for (const auto& row : rows)
    if (name == row.name) return row.text;
  // An unknown name gets an empty label, not a failure.
  return L"";
}

// "CmdOrCtrl+S" as Windows writes it beside an item: "Ctrl+S".
std::string shown_accelerator(std::string text) {
  // Longer words come first: replacing "Cmd" before "CmdOrCtrl" would turn "CmdOrCtrl+S" into
  // "CtrlOrCtrl+S". The inner loop ends because "Ctrl" contains none of these words.
  for (const char* word : {"CommandOrControl", "CmdOrCtrl", "Control", "Cmd"}) {
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word)) text.replace(at, std::strlen(word), "Ctrl");
  }
  return text;
}

}  // namespace

NativeMenu::NativeMenu(const MenuLayout& menu, bool bar, UINT first_command)
    : menu_(bar ? CreateMenu() : CreatePopupMenu()), first_command_(first_command) {
  if (menu_) fill(menu_, menu);
}

NativeMenu::~NativeMenu() {
  if (menu_) DestroyMenu(menu_);
  // DestroyMenu does not free item bitmaps, so they are deleted separately, after the menu that
  // shows them.
  for (HBITMAP bitmap : bitmaps_) DeleteObject(bitmap);
}

std::optional<std::string> NativeMenu::item(UINT command) const {
  // The first test keeps the unsigned subtraction from wrapping. With first_command_ 100 and three
  // ids, 102 gives the third id and 103 nothing.
  if (command < first_command_ || command - first_command_ >= ids_.size()) return std::nullopt;
  return ids_[command - first_command_];
}

void NativeMenu::fill(HMENU menu, const MenuLayout& layout) {
  using Kind = MenuLayout::Kind;
  for (const auto& item : layout.items) {
    if (item.kind == Kind::predefined && item.predefined == "separator") {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    std::wstring text = item.kind == Kind::predefined && item.text.empty() ? predefined_text(item.predefined)
                                                                           : widen(item.text);
    // Windows aligns whatever follows the tab in a column of its own; this is display only and
    // makes no key work.
    if (!item.accelerator.empty()) text += L"\t" + widen(shown_accelerator(item.accelerator));
    UINT flags = MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED);
    if (item.kind == Kind::check && item.checked) flags |= MF_CHECKED;
    if (item.kind == Kind::submenu) {
      HMENU submenu = CreatePopupMenu();
      fill(submenu, item);
      // Once attached, the submenu is destroyed along with its parent, so its handle is not kept.
      // It takes no command number.
      AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), text.c_str());
      continue;
    }
    // Taken before the id is added, so that the number minus first_command_ is the id's index.
    const UINT command = first_command_ + static_cast<UINT>(ids_.size());
    ids_.push_back(item.id);
    AppendMenuW(menu, flags, command, text.c_str());
    if (item.kind == Kind::icon && item.icon)
      if (HBITMAP bitmap = bitmap_of(*item.icon)) {
        bitmaps_.push_back(bitmap);
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_BITMAP;
        info.hbmpItem = bitmap;
        SetMenuItemInfoW(menu, command, FALSE, &info);
      }
  }
}

}  // namespace ravelin

#pragma once
// Menus built from the program's menu values as GTK menus.

#include <gtk/gtk.h>

#include "port/page_values.hpp"

namespace ravelin {

// Appends the menu's items to `shell` (a menu bar or a menu). Choosing an item calls
// `on_choose` with its id; the handler lives as long as the widgets.
void fill_menu(GtkMenuShell* shell, const MenuLayout& menu, const MenuHandler& on_choose);

}  // namespace ravelin

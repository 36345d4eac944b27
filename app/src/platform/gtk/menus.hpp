#pragma once
// Menus built from the program's menu values as GTK menus.

#include <gtk/gtk.h>

#include "port/page_values.hpp"

namespace ravelin {

// A built menu: a GTK menu bar or menu holding the items of the menu values. Choosing an
// item calls the handler with its id. The widget, and the handlers with it, go with
// whatever it is put in (a window's box, the window a pop-up menu is attached to), as a
// GTK widget does.
class NativeMenu {
 public:
  // A menu bar or a pop-up menu.
  NativeMenu(const MenuLayout& menu, bool bar, const MenuHandler& on_choose);

  GtkWidget* handle() const { return menu_; }

  // Appends the menu's items to a menu that is there already (a tray icon's, which its
  // indicator keeps).
  static void fill(GtkMenuShell* shell, const MenuLayout& menu, const MenuHandler& on_choose);

 private:
  GtkWidget* menu_;
};

}  // namespace ravelin

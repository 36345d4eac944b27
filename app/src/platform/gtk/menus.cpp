/*
 * Turns a tree of menu values into GTK widgets. The constructor makes the outer bar or menu and
 * fill appends one item for each value; a submenu builds a further NativeMenu, so the tree is
 * walked by recursion. Each item that can be chosen carries its own copy of the handler and its
 * id, which live as long as its signal connection.
 */
#include "platform/gtk/menus.hpp"

#include <memory>
#include <string>

#include "platform/gtk/pictures.hpp"

namespace ravelin {
namespace {

struct Choice {
  MenuHandler handler;
  std::string id;
};

void on_activate(GtkMenuItem*, gpointer data) {
  auto* choice = static_cast<Choice*>(data);
  choice->handler(choice->id);
}

// GLib calls this when the connection's closure ends, which happens at the latest with the item,
// so the choice outlasts every activation.
void delete_choice(gpointer data, GClosure*) { delete static_cast<Choice*>(data); }

// "CmdOrCtrl+Shift+S" as GTK's "<Control><Shift>S".
std::string gtk_accelerator(const std::string& accelerator) {
  std::string out, part;
  auto take = [&](const std::string& word) {
    // Words match in exact case. One not listed, such as "F5", passes through unchanged, so a key
    // needs a name that GTK's parser knows.
    if (word == "CmdOrCtrl" || word == "CommandOrControl" || word == "Ctrl" || word == "Control" || word == "Cmd")
      out += "<Control>";
    else if (word == "Shift")
      out += "<Shift>";
    else if (word == "Alt" || word == "Option")
      out += "<Alt>";
    else if (word == "Super" || word == "Meta")
      out += "<Super>";
    else
      out += word;
  };
  for (char c : accelerator) {
    if (c == '+' && !part.empty()) {
      take(part);
      part.clear();
    } else {
      part += c;
    }
  }
  // The last word has no "+" after it to end it in the loop.
  take(part);
  return out;
}

// The words of the items that the shell carries out itself.
const char* predefined_text(const std::string& name) {
  struct Row { const char* name; const char* text; };
  static const Row rows[] = {{"undo", "_Undo"}, {"redo", "_Redo"}, {"cut", "Cu_t"}, {"copy", "_Copy"},
                             {"paste", "_Paste"}, {"select_all", "Select _All"}, {"minimize", "Mi_nimize"},
                             {"maximize", "Ma_ximize"}, {"fullscreen", "_Full Screen"},
                             {"close_window", "_Close Window"}, {"quit", "_Quit"}, {"about", "_About"}};
  for (const auto& row : rows)
    if (name == row.name) return row.text;
  // Without a row here, make_item uses the layout's own text.
  return nullptr;
}

GtkWidget* make_item(const MenuLayout& layout, const MenuHandler& on_choose) {
  using Kind = MenuLayout::Kind;
  if (layout.kind == Kind::predefined && layout.predefined == "separator") return gtk_separator_menu_item_new();
  GtkWidget* item = nullptr;
  const char* predefined = layout.kind == Kind::predefined ? predefined_text(layout.predefined) : nullptr;
  // The layout's text wins: "copy" without text shows "_Copy", where the underscore marks the
  // mnemonic letter.
  const std::string text = predefined && layout.text.empty() ? predefined : layout.text;
  if (layout.kind == Kind::check) {
    item = gtk_check_menu_item_new_with_mnemonic(text.c_str());
    // Set before "activate" is connected below: changing the state emits that signal, and the
    // handler would run while the menu is being built.
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), layout.checked);
  } else {
    item = gtk_menu_item_new_with_mnemonic(text.c_str());
  }
  if (layout.kind == Kind::icon && layout.icon) {
    // The label moves into a box beside the picture.
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
    // Removing the label drops the item's reference, perhaps the last, so one is held until the
    // box has its own.
    g_object_ref(label);
    gtk_container_remove(GTK_CONTAINER(item), label);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GdkPixbuf* picture = pixbuf_of(*layout.icon);
    GdkPixbuf* small = gdk_pixbuf_scale_simple(picture, 16, 16, GDK_INTERP_BILINEAR);
    gtk_box_pack_start(GTK_BOX(box), gtk_image_new_from_pixbuf(small), FALSE, FALSE, 0);
    g_object_unref(small);
    g_object_unref(picture);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    g_object_unref(label);
    gtk_container_add(GTK_CONTAINER(item), box);
  }
  gtk_widget_set_sensitive(item, layout.enabled);
  if (!layout.accelerator.empty()) {
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(gtk_accelerator(layout.accelerator).c_str(), &key, &modifiers);
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
    // The key stays 0 when the text does not parse, and an icon item's child is now a box, not a
    // label. This only displays the keys; it does not bind them.
    if (key && GTK_IS_ACCEL_LABEL(label)) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, modifiers);
  }
  if (layout.kind == Kind::submenu) {
    // The temporary NativeMenu may go at once, since the item now owns the widget.
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), NativeMenu(layout, false, on_choose).handle());
  } else {
    g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), new Choice{on_choose, layout.id}, delete_choice,
                          GConnectFlags{});
  }
  return item;
}

}  // namespace

NativeMenu::NativeMenu(const MenuLayout& menu, bool bar, const MenuHandler& on_choose)
    : menu_(bar ? gtk_menu_bar_new() : gtk_menu_new()) {
  fill(GTK_MENU_SHELL(menu_), menu, on_choose);
}

void NativeMenu::fill(GtkMenuShell* shell, const MenuLayout& menu, const MenuHandler& on_choose) {
  for (const auto& layout : menu.items) {
    GtkWidget* item = make_item(layout, on_choose);
    // Showing the outer menu does not show its items, so each is shown here.
    gtk_widget_show_all(item);
    gtk_menu_shell_append(shell, item);
  }
}

}  // namespace ravelin

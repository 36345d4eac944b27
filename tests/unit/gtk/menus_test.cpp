// The GTK menus built from the program's menu values: what each kind of item becomes, and
// which id reaches the handler when one is chosen.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "platform/gtk/menus.hpp"
#include "unit/gtk/desktop.hpp"

namespace ravelin::testing {
namespace {

using Kind = MenuLayout::Kind;

// Fills in what the items share; the remaining fields keep their defaults until a test sets them.
MenuLayout entry(Kind kind, std::string id, std::string text = "") {
  MenuLayout layout;
  layout.kind = kind;
  layout.id = std::move(id);
  layout.text = std::move(text);
  return layout;
}

// The widgets are borrowed from `shell`, so the result is usable only as long as they live there;
// just the list is freed.
std::vector<GtkWidget*> items_of(GtkWidget* shell) {
  std::vector<GtkWidget*> items;
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* child = children; child; child = child->next) items.push_back(GTK_WIDGET(child->data));
  g_list_free(children);
  return items;
}

std::string label_of(GtkWidget* item) {
  const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
  return label ? label : "";
}

TEST(NativeMenu, BuildsEachKindOfItemInOrderAndHandsTheChosenItemsId) {
  MenuLayout file = entry(Kind::submenu, "file", "_File");
  MenuLayout save = entry(Kind::normal, "save", "_Save");
  save.accelerator = "CmdOrCtrl+Shift+S";
  // Copies `save`, so its accelerator has to be set before this line; the same goes for the items
  // copied into `layout` below.
  file.items = {save};
  MenuLayout separator = entry(Kind::predefined, "");
  separator.predefined = "separator";
  MenuLayout copy = entry(Kind::predefined, "copy");
  copy.predefined = "copy";
  MenuLayout wrap = entry(Kind::check, "wrap", "_Wrap");
  wrap.checked = true;
  MenuLayout gone = entry(Kind::normal, "gone", "Gone");
  gone.enabled = false;
  MenuLayout layout = entry(Kind::menu, "");
  layout.items = {file, separator, copy, wrap, gone};

  std::vector<std::string> chosen;
  // One layout is built both as a bar and as a pop-up, and the same expectations have to hold for
  // both.
  for (const bool bar : {true, false}) {
    SCOPED_TRACE(bar ? "menu bar" : "pop-up menu");
    chosen.clear();
    NativeMenu menu(layout, bar, [&](const std::string& id) { chosen.push_back(id); });
    // Takes a reference of the test's own, sinking a floating one if there is one, so `shell`
    // stays valid until the unref at the end of the pass.
    GtkWidget* shell = GTK_WIDGET(g_object_ref_sink(menu.handle()));
    EXPECT_EQ(GTK_IS_MENU_BAR(shell), bar);
    EXPECT_EQ(GTK_IS_MENU(shell), !bar);

    const auto items = items_of(shell);
    // Fatal on purpose, since the lines below index up to items[4]. The separator counts as an
    // item.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(label_of(items[0]), "_File");
    EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(items[1]));
    EXPECT_EQ(label_of(items[2]), "_Copy") << "a predefined item without a text takes the shell's own";
    ASSERT_TRUE(GTK_IS_CHECK_MENU_ITEM(items[3]));
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items[3])));
    EXPECT_FALSE(gtk_widget_get_sensitive(items[4]));

    GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(items[0]));
    ASSERT_TRUE(submenu && GTK_IS_MENU(submenu));
    const auto inner = items_of(submenu);
    ASSERT_EQ(inner.size(), 1u);
    guint key = 0;
    GdkModifierType modifiers{};
    // The cast needs the item's child to be an accelerator label. `key` starts at 0, which means
    // no accelerator, so any other value shows that one was set; "CmdOrCtrl" has to come out as
    // Control here.
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(inner[0]))), &key, &modifiers);
    EXPECT_NE(key, 0u);
    EXPECT_EQ(modifiers, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));

    // Activated in a different order from the menu's, so the expected ids show the order of
    // choosing. Activation emits its signal synchronously and no main loop runs in between, so the
    // handler has to be called before each call returns.
    gtk_menu_item_activate(GTK_MENU_ITEM(inner[0]));
    gtk_menu_item_activate(GTK_MENU_ITEM(items[3]));
    gtk_menu_item_activate(GTK_MENU_ITEM(items[2]));
    EXPECT_EQ(chosen, (std::vector<std::string>{"save", "wrap", "copy"}));

    // Destroying detaches the widget and breaks GTK's own references; the unref then gives up the
    // one taken above.
    gtk_widget_destroy(shell);
    g_object_unref(shell);
  }
}

}  // namespace
}  // namespace ravelin::testing

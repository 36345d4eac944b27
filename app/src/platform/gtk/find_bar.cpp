#include "platform/gtk/find_bar.hpp"

#include <string>

namespace ravelin {
namespace {

constexpr guint find_options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
constexpr guint most_matches_counted = 1000;

GtkWidget* icon_button(const char* icon, const char* tooltip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_widget_set_tooltip_text(button, tooltip);
  gtk_widget_set_can_focus(button, FALSE);  // the focus stays in the text
  return button;
}

}  // namespace

FindBar::FindBar(WebKitWebView* view)
    : view_(view), finder_(webkit_web_view_get_find_controller(view)), bar_(gtk_search_bar_new()) {
  entry_ = gtk_search_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), "Find on page");
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 24);
  GtkWidget* previous = icon_button("go-up-symbolic", "Previous match (Shift+F3)");
  GtkWidget* next = icon_button("go-down-symbolic", "Next match (F3)");
  matches_ = gtk_label_new(nullptr);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_pack_start(GTK_BOX(row), entry_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), previous, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), next, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), matches_, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(bar_), row);
  // Escape in the text, or the close button, ends the search mode.
  gtk_search_bar_connect_entry(GTK_SEARCH_BAR(bar_), GTK_ENTRY(entry_));
  gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(bar_), TRUE);
  // Hidden while closed: a closed bar's text would otherwise be the first stop of the
  // window's focus, and the user's first keys after the start would go to it, not the page.
  gtk_widget_show_all(row);

  g_signal_connect(entry_, "search-changed", G_CALLBACK(on_changed), this);
  g_signal_connect(entry_, "activate", G_CALLBACK(on_next), this);
  g_signal_connect(entry_, "next-match", G_CALLBACK(on_next), this);
  g_signal_connect(entry_, "previous-match", G_CALLBACK(on_previous), this);
  g_signal_connect(entry_, "key-press-event", G_CALLBACK(on_key), this);
  g_signal_connect(next, "clicked", G_CALLBACK(on_next), this);
  g_signal_connect(previous, "clicked", G_CALLBACK(on_previous), this);
  g_signal_connect(bar_, "notify::search-mode-enabled", G_CALLBACK(on_mode), this);
  g_signal_connect(finder_, "found-text", G_CALLBACK(on_found), this);
  g_signal_connect(finder_, "failed-to-find-text", G_CALLBACK(on_not_found), this);
}

FindBar::~FindBar() { g_signal_handlers_disconnect_by_data(finder_, this); }

bool FindBar::has_text() const { return gtk_entry_get_text_length(GTK_ENTRY(entry_)) > 0; }

void FindBar::open() {
  gtk_widget_show(bar_);
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_), TRUE);
  gtk_widget_grab_focus(entry_);  // selects the text
}

void FindBar::search() {
  if (!has_text()) {
    webkit_find_controller_search_finish(finder_);
    gtk_label_set_text(GTK_LABEL(matches_), "");
    searching_ = false;
    return;
  }
  webkit_find_controller_search(finder_, gtk_entry_get_text(GTK_ENTRY(entry_)), find_options,
                                most_matches_counted);
  searching_ = true;
}

void FindBar::next() { step(webkit_find_controller_search_next); }

void FindBar::previous() { step(webkit_find_controller_search_previous); }

void FindBar::step(void (*move)(WebKitFindController*)) {
  if (!gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar_))) open();
  if (searching_)
    move(finder_);
  else
    search();  // the first match from where the page's selection is
}

void FindBar::close() { gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_), FALSE); }

void FindBar::on_changed(GtkSearchEntry*, gpointer data) { static_cast<FindBar*>(data)->search(); }

void FindBar::on_next(GtkWidget*, gpointer data) { static_cast<FindBar*>(data)->next(); }

void FindBar::on_previous(GtkWidget*, gpointer data) { static_cast<FindBar*>(data)->previous(); }

// The keys of a browser's find bar that GtkSearchEntry does not have: F3 and Shift+F3, and
// Shift+Return for the previous match.
gboolean FindBar::on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& self = *static_cast<FindBar*>(data);
  const bool shift = (event->state & gtk_accelerator_get_default_mod_mask()) == GDK_SHIFT_MASK;
  switch (event->keyval) {
    case GDK_KEY_F3:
      shift ? self.previous() : self.next();
      return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      if (!shift) return FALSE;
      self.previous();
      return TRUE;
    default:
      return FALSE;
  }
}

// However the bar goes away (Escape, its close button, close()), the page's matches are no
// longer marked and the keys go back to the page.
void FindBar::on_mode(GObject*, GParamSpec*, gpointer data) {
  auto& self = *static_cast<FindBar*>(data);
  if (gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(self.bar_))) return;
  webkit_find_controller_search_finish(self.finder_);
  self.searching_ = false;
  gtk_label_set_text(GTK_LABEL(self.matches_), "");
  gtk_widget_hide(self.bar_);
  gtk_widget_grab_focus(GTK_WIDGET(self.view_));
}

void FindBar::on_found(WebKitFindController*, guint count, gpointer data) {
  auto& self = *static_cast<FindBar*>(data);
  // Past the most counted, the finder gives G_MAXUINT.
  const std::string text = count > most_matches_counted ? "More than " + std::to_string(most_matches_counted) + " matches"
                           : count == 1                 ? "1 match"
                                                        : std::to_string(count) + " matches";
  gtk_label_set_text(GTK_LABEL(self.matches_), text.c_str());
}

void FindBar::on_not_found(WebKitFindController*, gpointer data) {
  gtk_label_set_text(GTK_LABEL(static_cast<FindBar*>(data)->matches_), "No matches");
}

}  // namespace ravelin

// Another application for the drop tests: an undecorated window at the screen's corner
// whose whole area drags a file's address. Touches argv[1] once it is on screen.

#include <fstream>

#include <gtk/gtk.h>

namespace {

void give_file(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  const gchar* uris[] = {"file:///etc/hostname", nullptr};
  gtk_selection_data_set_uris(data, const_cast<gchar**>(uris));
}

gboolean announce(GtkWidget*, GdkEvent*, gpointer ready) {
  std::ofstream(static_cast<const char*>(ready)) << "ready";
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  gtk_window_set_default_size(GTK_WINDOW(window), 100, 100);
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_source_add_uri_targets(area);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(give_file), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(announce), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
}

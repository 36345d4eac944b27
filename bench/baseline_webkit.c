/* The least program that does what Ravelin's start-up does: a GTK window holding one
 * WebKitWebView that loads the launcher page and its wordmark from a custom scheme.
 * Nothing else (no single instance, no geometry, no bridge, no sandbox, no data folder of
 * its own), so that its start-up time and memory are the floor to compare against.
 *
 *   baseline_webkit <folder with index.html and wordmark.png>
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char *content_folder;

static void answer(WebKitURISchemeRequest *request, gpointer user_data) {
  (void)user_data;
  const char *path = webkit_uri_scheme_request_get_path(request);
  gchar *file = g_build_filename(content_folder, path, NULL);
  gchar *body = NULL;
  gsize length = 0;
  GError *error = NULL;
  if (!g_file_get_contents(file, &body, &length, &error)) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    g_free(file);
    return;
  }
  const char *type = g_str_has_suffix(path, ".png") ? "image/png" : "text/html";
  GInputStream *stream = g_memory_input_stream_new_from_data(body, (gssize)length, g_free);
  webkit_uri_scheme_request_finish(request, stream, (gint64)length, type);
  g_object_unref(stream);
  g_free(file);
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    g_printerr("usage: %s <content folder>\n", argv[0]);
    return 2;
  }
  content_folder = argv[1];

  webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), "ravelin", answer,
                                         NULL, NULL);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Ravelin baseline");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  /* The program's own rendering policy, so that start-up compares like with like. */
  WebKitSettings *settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget *view = webkit_web_view_new_with_settings(settings);
  g_object_unref(settings);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "ravelin://localhost/index.html");
  gtk_widget_show_all(window);

  gtk_main();
  return 0;
}

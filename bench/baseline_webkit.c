/* The least program that does what Ravelin's start-up does: a GTK window holding one
 * WebKitWebView that loads the launcher page and its wordmark from a custom scheme, with
 * what every such program must have: the web process in WebKit's sandbox, and the site
 * data and cache in folders of its own that outlive the run (cookies in a persistent
 * store). Nothing else (no single instance, no geometry, no bridge), so that its start-up
 * time and memory are the floor to compare against.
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

  gchar *data = g_build_filename(g_get_user_data_dir(), "ravelin-baseline", NULL);
  gchar *cache = g_build_filename(g_get_user_cache_dir(), "ravelin-baseline", NULL);
  gchar *cookies = g_build_filename(data, "cookies.sqlite", NULL);
  WebKitWebsiteDataManager *manager = webkit_website_data_manager_new(
      "base-data-directory", data, "base-cache-directory", cache, NULL);
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                               cookies, WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  WebKitWebContext *context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  g_free(cookies);
  g_free(cache);
  g_free(data);
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, "ravelin", answer, NULL, NULL);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Ravelin baseline");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  /* The program's own rendering policy, so that start-up compares like with like. */
  WebKitSettings *settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, NULL));
  g_object_unref(settings);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "ravelin://localhost/index.html");
  gtk_widget_show_all(window);

  gtk_main();
  return 0;
}

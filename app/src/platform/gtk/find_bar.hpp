#pragma once
// Find on the page, as a browser has it: a bar over the top of the web view with the text to find,
// the previous and next match, and Escape (or its close button) to put it away.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace ravelin {

class FindBar {
 public:
  explicit FindBar(WebKitWebView* view);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  GtkWidget* widget() const { return bar_; }

  // Shows the bar with the focus in its text, which is selected so that typing replaces it.
  void open();
  // The next or the previous match of the text, opening the bar if it is closed.
  void next();
  void previous();
  void close();

 private:
  void search();
  void step(void (*move)(WebKitFindController*));
  bool has_text() const;

  static void on_changed(GtkSearchEntry*, gpointer self);
  static void on_next(GtkWidget*, gpointer self);
  static void on_previous(GtkWidget*, gpointer self);
  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static void on_mode(GObject*, GParamSpec*, gpointer self);
  static void on_found(WebKitFindController*, guint count, gpointer self);
  static void on_not_found(WebKitFindController*, gpointer self);

  WebKitWebView* view_;
  WebKitFindController* finder_;  // the view's
  GtkWidget* bar_;                // owned by the container it is packed into
  GtkWidget* entry_;
  GtkWidget* matches_;            // "No matches" or how many
  bool searching_ = false;        // the finder has the entry's text
};

}  // namespace ravelin

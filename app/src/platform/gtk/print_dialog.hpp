#pragma once
// Printing a page. The print dialog stays beside the window, never in a modal loop of its
// own (WebKit's own dialog is one, and while it runs the window cannot be closed): the
// user can always close the window, and the dialog goes with it.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace ravelin {

class PrintDialog {
 public:
  explicit PrintDialog(WebKitWebView* view);
  ~PrintDialog();
  PrintDialog(const PrintDialog&) = delete;
  PrintDialog& operator=(const PrintDialog&) = delete;

  // Asks the user where and how to print the page, then prints it there. With no
  // operation, the page as it is now (Ctrl+P). One dialog at a time: a second request
  // brings the open one to the front.
  void ask(WebKitPrintOperation* operation = nullptr);

 private:
  static gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer self);
  static void on_response(GtkDialog* dialog, gint response, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  WebKitWebView* view_;
  GtkWidget* dialog_ = nullptr;                 // the open dialog, owned by GTK
  WebKitPrintOperation* operation_ = nullptr;   // its operation, held while it is open
  GtkPrintSettings* settings_ = nullptr;        // the last choices, offered again
  GtkPageSetup* page_setup_ = nullptr;
};

}  // namespace ravelin

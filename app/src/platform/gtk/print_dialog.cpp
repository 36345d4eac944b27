/*
 * Puts up a print dialog for the web view and has WebKit print with the user's choices. Requests
 * come from the view's print signal or from a direct call to ask, which holds the operation while
 * the dialog is open. A confirmed response passes that reference on to the running print;
 * otherwise on_destroy releases it. Confirmed choices stay for the next dialog.
 */
#include "platform/gtk/print_dialog.hpp"

#include <utility>

#include <gtk/gtkunixprint.h>

namespace ravelin {
namespace {

constexpr auto capabilities = static_cast<GtkPrintCapabilities>(
    GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
    GTK_PRINT_CAPABILITY_REVERSE | GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_GENERATE_PDF |
    GTK_PRINT_CAPABILITY_GENERATE_PS | GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT);

}  // namespace

PrintDialog::PrintDialog(WebKitWebView* view) : view_(view) {
  g_signal_connect(view_, "print", G_CALLBACK(on_print), this);
}

// The view must still exist here. Disconnecting first keeps a later print signal from reaching a
// destroyed object.
PrintDialog::~PrintDialog() {
  g_signal_handlers_disconnect_by_data(view_, this);
  if (dialog_) gtk_widget_destroy(dialog_);  // on_destroy lets the operation go
  g_clear_object(&settings_);
  g_clear_object(&page_setup_);
}

// A page's window.print(): the dialog is the program's, so WebKit's is not run.
gboolean PrintDialog::on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  static_cast<PrintDialog*>(data)->ask(operation);
  return TRUE;
}

void PrintDialog::ask(WebKitPrintOperation* operation) {
  if (dialog_) {
    gtk_window_present(GTK_WINDOW(dialog_));
    return;
  }
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  // Either branch leaves one reference to release: the signal's operation is borrowed and gets a
  // new one, while a created operation already comes with its own.
  operation_ = operation ? WEBKIT_PRINT_OPERATION(g_object_ref(operation)) : webkit_print_operation_new(view_);

  dialog_ = gtk_print_unix_dialog_new("Print", parent);
  auto* dialog = GTK_PRINT_UNIX_DIALOG(dialog_);
  gtk_print_unix_dialog_set_manual_capabilities(dialog, capabilities);
  gtk_print_unix_dialog_set_embed_page_setup(dialog, TRUE);
  // Choices confirmed earlier win over the operation's own; when both are null the dialog keeps
  // its defaults.
  if (GtkPrintSettings* settings = settings_ ? settings_ : webkit_print_operation_get_print_settings(operation_))
    gtk_print_unix_dialog_set_settings(dialog, settings);
  if (GtkPageSetup* setup = page_setup_ ? page_setup_ : webkit_print_operation_get_page_setup(operation_))
    gtk_print_unix_dialog_set_page_setup(dialog, setup);
  // Not modal: the dialog goes with the window, which can always be closed.
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog_), TRUE);
  g_signal_connect(dialog_, "response", G_CALLBACK(on_response), this);
  g_signal_connect(dialog_, "destroy", G_CALLBACK(on_destroy), this);
  gtk_widget_show(dialog_);
}

void PrintDialog::on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto& self = *static_cast<PrintDialog*>(data);
  if (response == GTK_RESPONSE_OK) {
    auto* unix_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(unix_dialog);  // a new one, with the printer
    // g_set_object takes its own reference and drops the previous object's, so the one returned
    // above is released next. The page setup is only borrowed from the dialog and needs no
    // release.
    g_set_object(&self.settings_, settings);
    g_object_unref(settings);
    g_set_object(&self.page_setup_, gtk_print_unix_dialog_get_page_setup(unix_dialog));
    webkit_print_operation_set_print_settings(self.operation_, self.settings_);
    webkit_print_operation_set_page_setup(self.operation_, self.page_setup_);
    // Printing goes on by itself; the operation is held until it has finished.
    g_signal_connect(self.operation_, "finished",
                     G_CALLBACK(+[](WebKitPrintOperation* operation, gpointer) { g_object_unref(operation); }),
                     nullptr);
    // Emptying operation_ before the dialog is destroyed keeps on_destroy from dropping the
    // reference that the finished handler releases.
    webkit_print_operation_print(std::exchange(self.operation_, nullptr));
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Reached after a response, from the destructor or when the parent window goes. Clearing dialog_
// lets ask open a new dialog.
void PrintDialog::on_destroy(GtkWidget*, gpointer data) {
  auto& self = *static_cast<PrintDialog*>(data);
  self.dialog_ = nullptr;
  if (self.operation_) g_object_unref(std::exchange(self.operation_, nullptr));
}

}  // namespace ravelin

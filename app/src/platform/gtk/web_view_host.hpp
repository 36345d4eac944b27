#pragma once
// The web view environment on WebKitGTK: one web context per window with the program's
// data and cache folders, persistent cookies, the sandboxed web process, the private
// origin's scheme, the bridge transport and the program's settings; the user's answers
// to pages' permission requests, and the window's downloads. Around the page, what a
// browser gives it: its keys (reload, find, print, back and forward), a find bar, a print
// dialog that never traps the window, and a page of the program's own in place of one
// whose web process has died.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "config/shell_config.hpp"
#include "base/error.hpp"
#include "port/port.hpp"
#include "platform/gtk/downloads.hpp"
#include "platform/gtk/find_bar.hpp"
#include "platform/gtk/permission_prompt.hpp"
#include "platform/gtk/print_dialog.hpp"
#include "platform/gtk/web_traffic.hpp"

namespace ravelin {

struct WebViewOptions {
  std::string label;  // the window's label
  std::filesystem::path data_folder;
  std::filesystem::path cache_folder;
  std::string scheme;  // the private origin's scheme
};

// What a browser's key asks for.
enum class BrowserKey { none, reload, hard_reload, find, find_next, find_previous, print, back, forward };

class WebViewHost {
 public:
  static Result<std::unique_ptr<WebViewHost>> create(const WindowSpec& definition,
                                                    const WebViewOptions& options,
                                                    WebViewSetup setup);
  ~WebViewHost();
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;

  // What goes in the window: the web view, with the find bar over it.
  GtkWidget* widget() const { return overlay_; }
  WebKitWebView* view() const { return view_; }

  void load(const std::string& url);
  void evaluate_script(const std::string& script);
  // The page again; after its web process died, the page that was shown, in place of
  // the program's own.
  void reload(bool bypass_cache = false);

  // An address the view does not show itself (mailto:, tel:, ...): asks the user whether
  // the system's handler may open it. At most one question is open at a time.
  void ask_to_open(const std::string& uri);
  void forget_question() { question_ = nullptr; }
  const std::string& private_scheme() const { return private_scheme_; }

 private:
  WebViewHost(const WebViewOptions& options, WebViewSetup setup);

  bool act_on(BrowserKey key);  // false for none
  static gboolean on_key_before_page(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_key_left_by_page(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_web_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  BridgeTransport transport_;
  OriginRequestHandler origin_handler_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* overlay_ = nullptr;  // held: it may never get into a window
  std::string private_scheme_;
  // The address of the page whose web process died, while the program's page stands in
  // for it (from the moment it is asked for).
  std::optional<std::string> stopped_;
  bool stopped_page_pending_ = false;  // asked for, and its load not yet started
  std::unique_ptr<FindBar> find_bar_;
  std::unique_ptr<PrintDialog> print_;
  GtkWidget* question_ = nullptr;  // the open question, owned by GTK
  std::unique_ptr<PermissionPrompt> permissions_;
  std::unique_ptr<DownloadList> downloads_;
};

}  // namespace ravelin

#pragma once
// The web view environment on WebKitGTK: one web context per window with the program's
// data and cache folders, persistent cookies, the sandboxed web process, the private
// origin's scheme, the bridge transport and the program's settings; the user's answers
// to pages' permission requests, and the window's downloads.

#include <filesystem>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "config/shell_config.hpp"
#include "base/error.hpp"
#include "shell/port.hpp"
#include "platform/gtk/downloads.hpp"
#include "platform/gtk/permission_prompt.hpp"
#include "platform/gtk/web_traffic.hpp"

namespace ravelin {

struct WebViewOptions {
  std::string label;  // the window's label
  std::filesystem::path data_folder;
  std::filesystem::path cache_folder;
  std::string scheme;  // the private origin's scheme
};

class GtkWebView {
 public:
  static Result<std::unique_ptr<GtkWebView>> create(const WindowSpec& definition,
                                                    const WebViewOptions& options,
                                                    WebViewSetup setup);
  ~GtkWebView();
  GtkWebView(const GtkWebView&) = delete;
  GtkWebView& operator=(const GtkWebView&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  WebKitWebView* view() const { return view_; }

  void load(const std::string& url);
  void evaluate_script(const std::string& script);

  // An address the view does not show itself (mailto:, tel:, ...): asks the user whether
  // the system's handler may open it. At most one question is open at a time.
  void ask_to_open(const std::string& uri);
  void forget_question() { question_ = nullptr; }
  const std::string& private_scheme() const { return private_scheme_; }

 private:
  GtkWebView(const WebViewOptions& options, WebViewSetup setup);

  BridgeTransport transport_;
  OriginRequestHandler origin_handler_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::string private_scheme_;
  GtkWidget* question_ = nullptr;  // the open question, owned by GTK
  std::unique_ptr<PermissionPrompt> permissions_;
  std::unique_ptr<DownloadList> downloads_;
};

}  // namespace ravelin

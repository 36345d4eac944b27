#pragma once
// Downloads that pages start. Each goes to the user's download folder under a name of its
// own: while it runs it is written in a private folder there, and only when it is whole
// does it take its name, the suggested one or, when that is taken, "name (1).ext" and so
// on; a file already there is never opened, replaced or removed. A download that fails
// or is cancelled leaves nothing. Each is shown in the window's download window: its
// name, its progress, where it went, and buttons to open it or its folder.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/error.hpp"

namespace ravelin {

// The user's download folder (XDG_DOWNLOAD_DIR), else "Downloads" in the home folder.
std::filesystem::path user_download_folder();

// A file name for what the page or the server suggests: its last part, without leading
// dots or spaces, without control characters, at most 200 bytes; "download" when nothing
// is left.
std::string download_file_name(std::string_view suggested);

// The name's nth alternative: "name (n).ext"; n = 0 is the name itself.
std::string numbered_name(std::string_view name, int n);

// Moves the finished file `from` into `folder` under `name`, or its first numbered
// alternative that nothing takes, without ever replacing what is there. The final path.
Result<std::filesystem::path> move_to_free_name(const std::filesystem::path& from,
                                                const std::filesystem::path& folder, std::string_view name);

class DownloadList {
 public:
  explicit DownloadList(WebKitWebContext* context, WebKitWebView* view);
  ~DownloadList();
  DownloadList(const DownloadList&) = delete;
  DownloadList& operator=(const DownloadList&) = delete;

  struct Item;

 private:
  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  // Shows the download window, made at the first download, with a row for the item;
  // false once the program's window is gone.
  bool show_window(Item& item);

  WebKitWebContext* context_;
  WebKitWebView* view_;
  GtkWidget* window_ = nullptr;
  GtkWidget* rows_ = nullptr;
  std::vector<std::unique_ptr<Item>> items_;
};

}  // namespace ravelin

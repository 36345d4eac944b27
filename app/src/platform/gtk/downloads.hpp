#pragma once
// Downloads that pages start. Each goes to the user's download folder under a name of its
// own: while it runs it is written in a private folder there, and only when it is whole
// does it take its name, the suggested one or, when that is taken, "name (1).ext" and so
// on; a file already there is never opened, replaced or removed. A download that fails
// or is cancelled leaves nothing. Each is shown in the window's download window: its
// name, its progress, where it went, and buttons to open it or its folder.
//
// The download window comes up for a new download only, never taking the keyboard from
// the page; once the user closes it, the downloads it showed do not bring it back. It
// keeps the last most_finished_downloads finished downloads. A page that starts several
// downloads of its own, without the user's pressing anything in it, is asked about
// (PermissionPrompt); a refused download is dropped without a trace.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/error.hpp"
#include "platform/gtk/permission_prompt.hpp"
#include "webview/permission_answers.hpp"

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

// A download is written in a private folder of this prefix in the download folder; it
// is held locked (flock) while the program runs, so that a later run can tell one that
// a killed run left.
inline constexpr std::string_view staging_prefix = ".ravelin-download-";

// Removes from `folder` the staging folders that no running program holds: each is a
// folder of the program's own making (its name, the user's own, mode 0700, holding
// files alone), nothing else, and never what a link leads to.
void remove_stale_staging(const std::filesystem::path& folder);

inline constexpr std::size_t most_finished_downloads = 50;

class DownloadList {
 public:
  DownloadList(WebKitWebContext* context, WebKitWebView* view, PermissionPrompt& prompt,
               std::filesystem::path folder = user_download_folder());
  ~DownloadList();
  DownloadList(const DownloadList&) = delete;
  DownloadList& operator=(const DownloadList&) = delete;

  // The downloads held, running and finished, and the rows of the download window.
  std::size_t size() const { return items_.size(); }
  std::size_t rows() const;

  struct Item;

 private:
  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  // Adds the item's row to the download window, made at the first download, and shows
  // the window without taking the keyboard; false once the program's window is gone.
  bool add_row(Item& item);
  // The item is over: one never shown (refused, or failed before it began) goes at
  // once, and the oldest finished ones beyond the bound go with their rows.
  void finished(Item& item);
  std::shared_ptr<Item> shared_of(Item& item);

  WebKitWebContext* context_;
  WebKitWebView* view_;
  PermissionPrompt& prompt_;
  std::filesystem::path folder_;
  AutomaticDownloads automatic_;
  GtkWidget* window_ = nullptr;
  GtkWidget* rows_ = nullptr;
  std::vector<std::shared_ptr<Item>> items_;  // in the order they started
};

}  // namespace ravelin

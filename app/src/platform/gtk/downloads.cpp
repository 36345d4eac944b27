#include "platform/gtk/downloads.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/gtk/glib_error.hpp"
#include "platform/gtk/launch.hpp"
#include "platform/gtk/reveal.hpp"

namespace ravelin {
namespace {

constexpr std::size_t longest_name = 200;  // room for " (n)" within a file system's 255
constexpr int most_alternatives = 10000;

// Cuts `text` to at most `size` bytes without splitting a UTF-8 sequence.
std::string_view cut(std::string_view text, std::size_t size) {
  if (text.size() <= size) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return text.substr(0, size);
}

// The extension, with its dot, of a name that has one after its first character.
std::size_t extension_at(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

// Moves `from` to `to` unless something is at `to`. Some file systems cannot rename
// without replacing; a hard link fails on a name that is taken just the same.
int move_unless_taken(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
}

// Runs `work` on a thread of its own, as starting a handler or asking the file manager
// may take seconds, and shows a failure in `label` (held until then).
void run_aside(std::function<Status()> work, GtkWidget* label) {
  struct Outcome {
    GtkWidget* label;
    Status status;
  };
  g_object_ref(label);
  std::thread([work = std::move(work), label] {
    auto* outcome = new Outcome{label, work()};
    g_main_context_invoke(
        nullptr,
        +[](gpointer data) -> gboolean {
          auto* outcome = static_cast<Outcome*>(data);
          if (!outcome->status) gtk_label_set_text(GTK_LABEL(outcome->label), outcome->status.error().message.c_str());
          g_object_unref(outcome->label);
          delete outcome;
          return G_SOURCE_REMOVE;
        },
        outcome);
  }).detach();
}

Status open_file(const std::filesystem::path& file) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, &error);
  Status opened = uri ? launch_default_handler(uri) : Status(fail(take_message(error)));
  g_free(uri);
  return with_context("Cannot open " + file.filename().string(), std::move(opened));
}

// A staging folder's lock: its own descriptor, locked while the download is written.
int lock_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

// Removes a staging folder and what is in it. The web engine writes the file from its
// own process and may still create it while the folder is being emptied after a cancel;
// the removal is tried again until the folder is gone (briefly: it is done then).
void remove_staging(const std::filesystem::path& folder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder, error))) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Whether `name` is a staging folder's: the prefix and the six characters mkdtemp adds.
bool is_staging_name(std::string_view name) {
  return name.size() == staging_prefix.size() + 6 && name.starts_with(staging_prefix);
}

// Empties and removes the staging folder `name` in the open folder `parent` when it is
// one of the program's own that nobody holds. Anything unexpected leaves it as it is.
void remove_if_stale(int parent, const char* name) {
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat status {};
  const bool ours = ::fstat(fd, &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & 07777) == 0700;
  if (!ours || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {  // held: a running program's
    ::close(fd);
    return;
  }
  DIR* entries = ::fdopendir(fd);  // takes the descriptor, and the lock with it
  if (!entries) {
    ::close(fd);
    return;
  }
  std::vector<std::string> files;
  bool only_files = true;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    struct stat inner {};
    if (::fstatat(fd, entry->d_name, &inner, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(inner.st_mode)) {
      only_files = false;
      break;
    }
    files.emplace_back(entry_name);
  }
  if (only_files) {
    for (const auto& file : files) ::unlinkat(fd, file.c_str(), 0);
    ::unlinkat(parent, name, AT_REMOVEDIR);
  }
  ::closedir(entries);
}

std::string size_text(guint64 bytes) {
  gchar* text = g_format_size(bytes);
  std::string result = text;
  g_free(text);
  return result;
}

}  // namespace

std::filesystem::path user_download_folder() {
  if (const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return folder;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

std::string download_file_name(std::string_view suggested) {
  if (const auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos)
    suggested.remove_prefix(slash + 1);
  std::string name;
  for (char c : suggested)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
  const auto start = name.find_first_not_of(". ");
  name.erase(0, start == std::string::npos ? name.size() : start);
  if (name.empty()) return "download";
  if (name.size() <= longest_name) return name;
  // Too long: the extension stays, the rest is cut.
  const std::string_view whole(name);
  const auto extension = whole.substr(extension_at(whole));
  if (extension.size() >= longest_name / 2) return std::string(cut(whole, longest_name));
  return std::string(cut(whole, longest_name - extension.size())) + std::string(extension);
}

std::string numbered_name(std::string_view name, int n) {
  if (n == 0) return std::string(name);
  const auto at = extension_at(name);
  return std::string(name.substr(0, at)) + " (" + std::to_string(n) + ")" + std::string(name.substr(at));
}

void remove_stale_staging(const std::filesystem::path& folder) {
  const int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return;
  DIR* entries = ::fdopendir(::dup(parent));
  if (entries) {
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(entries))
      if (is_staging_name(entry->d_name)) candidates.emplace_back(entry->d_name);
    ::closedir(entries);
    for (const auto& name : candidates) remove_if_stale(parent, name.c_str());
  }
  ::close(parent);
}

Result<std::filesystem::path> move_to_free_name(const std::filesystem::path& from,
                                                const std::filesystem::path& folder, std::string_view name) {
  for (int n = 0; n < most_alternatives; ++n) {
    auto to = folder / numbered_name(name, n);
    const int error = move_unless_taken(from, to);
    if (error == 0) return to;
    if (error != EEXIST) return fail(os_error("Cannot save " + to.string() + ": " + std::strerror(error), error));
  }
  return fail("Cannot save " + std::string(name) + ": every name for it is taken");
}

struct DownloadList::Item {
  DownloadList& list;
  WebKitDownload* download;
  bool automatic = false;  // one of several the page started on its own
  std::filesystem::path folder;   // where it goes
  std::filesystem::path staging;  // the private folder it is written in meanwhile
  int staging_lock = -1;
  std::string name;
  bool done = false;
  std::string failure;
  GtkWidget* row = nullptr;  // the widgets live as long as the download window
  GtkWidget* title = nullptr;
  GtkWidget* status = nullptr;
  GtkWidget* progress = nullptr;
  GtkWidget* cancel = nullptr;
  GtkWidget* open = nullptr;
  GtkWidget* reveal = nullptr;
  std::optional<std::filesystem::path> saved;

  Item(DownloadList& owner, WebKitDownload* d) : list(owner), download(WEBKIT_DOWNLOAD(g_object_ref(d))) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide), this);
    g_signal_connect(download, "received-data", G_CALLBACK(on_data), this);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), this);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), this);
  }

  // A download still running when its window goes is cancelled, and leaves nothing.
  ~Item() {
    g_signal_handlers_disconnect_by_data(download, this);
    if (!done) {
      webkit_download_cancel(download);
      discard();
    }
    if (row) gtk_widget_destroy(gtk_widget_get_parent(row));  // the list box's row around it
    g_object_unref(download);
  }

  void discard() {
    if (!staging.empty()) remove_staging(staging);
    staging.clear();
    if (staging_lock >= 0) ::close(staging_lock);
    staging_lock = -1;
  }

  void fail_with(std::string text) {
    failure = std::move(text);
    webkit_download_cancel(download);
  }

  // Where the download is written, decided once the user has let it go on.
  static gboolean on_decide(WebKitDownload*, gchar* suggested, gpointer data) {
    auto& self = *static_cast<Item*>(data);
    self.name = download_file_name(suggested ? suggested : "");
    if (!self.automatic) {
      self.go_on();
      return TRUE;
    }
    // Answered later (the download waits meanwhile), or never, if it goes first.
    std::weak_ptr<Item> item = self.list.shared_of(self);
    WebKitWebView* view = webkit_download_get_web_view(self.download);
    self.list.prompt_.ask(view ? page_origin(view) : "", {PermissionKind::automatic_downloads}, [item](bool allowed) {
      auto self = item.lock();
      if (!self) return;
      if (allowed)
        self->go_on();
      else
        webkit_download_cancel(self->download);  // refused: it goes without a trace
    });
    return TRUE;
  }

  void go_on() {
    folder = list.folder_;
    if (!list.add_row(*this)) {  // the window is gone: so is the download
      webkit_download_cancel(download);
      return;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
      fail_with("Cannot make the folder " + folder.string() + ": " + error.message());
      return;
    }
    std::string made = (folder / (std::string(staging_prefix) + "XXXXXX")).string();
    if (!g_mkdtemp_full(made.data(), 0700)) {
      fail_with("Cannot write in " + folder.string() + ": " + std::strerror(errno));
      return;
    }
    staging = made;
    staging_lock = lock_folder(staging);
    gchar* uri = g_filename_to_uri((staging / name).c_str(), nullptr, nullptr);
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    update();
  }

  static void on_data(WebKitDownload*, guint64, gpointer data) { static_cast<Item*>(data)->update(); }

  static void on_failed(WebKitDownload*, GError* error, gpointer data) {
    auto& self = *static_cast<Item*>(data);
    if (!self.failure.empty()) return;  // ours, already said
    self.failure = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)
                       ? "Cancelled"
                       : std::string("Failed: ") + (error ? error->message : "unknown failure");
  }

  static void on_finished(WebKitDownload*, gpointer data) {
    auto& self = *static_cast<Item*>(data);
    self.done = true;
    if (self.failure.empty() && !self.staging.empty()) {
      auto moved = move_to_free_name(self.staging / self.name, self.folder, self.name);
      if (moved)
        self.saved = *moved;
      else
        self.failure = moved.error().message;
    }
    self.discard();
    self.update();
    self.list.finished(self);  // may release the item: the last thing done here
  }

  void make_row(GtkWidget* rows) {
    row = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_container_set_border_width(GTK_CONTAINER(row), 8);
    title = gtk_label_new(nullptr);
    status = gtk_label_new(nullptr);
    for (GtkWidget* label : {title, status}) {
      gtk_label_set_xalign(GTK_LABEL(label), 0);
      gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
      gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 0);
    }
    progress = gtk_progress_bar_new();
    gtk_box_pack_start(GTK_BOX(row), progress, FALSE, FALSE, 0);
    GtkWidget* buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_START);
    gtk_box_set_spacing(GTK_BOX(buttons), 6);
    open = gtk_button_new_with_mnemonic("_Open");
    reveal = gtk_button_new_with_mnemonic("Show in _Folder");
    cancel = gtk_button_new_with_mnemonic("_Cancel");
    for (GtkWidget* button : {open, reveal, cancel}) gtk_container_add(GTK_CONTAINER(buttons), button);
    gtk_box_pack_start(GTK_BOX(row), buttons, FALSE, FALSE, 0);
    g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(webkit_download_cancel), download);
    g_signal_connect(open, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                       auto& self = *static_cast<Item*>(data);
                       run_aside([file = *self.saved] { return open_file(file); }, self.status);
                     }), this);
    g_signal_connect(reveal, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                       auto& self = *static_cast<Item*>(data);
                       run_aside([file = *self.saved] { return reveal_with_file_manager(file); }, self.status);
                     }), this);
    gtk_widget_show_all(row);
    gtk_list_box_insert(GTK_LIST_BOX(rows), row, -1);
  }

  // Brings the row, if the window still has it, up to date: name, progress while it
  // runs, then where it went. It never shows the window.
  void update() {
    if (!row) return;
    gtk_label_set_markup(GTK_LABEL(title), ("<b>" + escaped(saved ? saved->filename().string() : name) + "</b>").c_str());
    const guint64 received = webkit_download_get_received_data_length(download);
    WebKitURIResponse* response = webkit_download_get_response(download);
    const guint64 total = response ? webkit_uri_response_get_content_length(response) : 0;
    std::string text;
    if (saved)
      text = "Saved in " + saved->parent_path().string();
    else if (done)
      text = failure;
    else
      text = total ? size_text(received) + " of " + size_text(total) : size_text(received);
    gtk_label_set_text(GTK_LABEL(status), text.c_str());
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress), webkit_download_get_estimated_progress(download));
    gtk_widget_set_visible(progress, !done);
    gtk_widget_set_visible(cancel, !done);
    gtk_widget_set_visible(open, saved.has_value());
    gtk_widget_set_visible(reveal, saved.has_value());
  }

  static std::string escaped(const std::string& text) {
    gchar* markup = g_markup_escape_text(text.c_str(), -1);
    std::string result = markup;
    g_free(markup);
    return result;
  }
};

DownloadList::DownloadList(WebKitWebContext* context, WebKitWebView* view, PermissionPrompt& prompt,
                           std::filesystem::path folder)
    : context_(context), view_(view), prompt_(prompt), folder_(std::move(folder)) {
  // Before any download of this run, so that only a killed run's folders are found.
  remove_stale_staging(folder_);
  g_signal_connect(context_, "download-started", G_CALLBACK(on_started), this);
  // A press in the page is the user's: the page may start one download on it.
  auto pressed = +[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
    static_cast<DownloadList*>(data)->automatic_.user_pressed();
    return FALSE;
  };
  g_signal_connect(view_, "button-press-event", G_CALLBACK(pressed), this);
  g_signal_connect(view_, "key-press-event", G_CALLBACK(pressed), this);
}

DownloadList::~DownloadList() {
  g_signal_handlers_disconnect_by_data(context_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  items_.clear();
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
  }
}

std::size_t DownloadList::rows() const {
  if (!rows_) return 0;
  GList* children = gtk_container_get_children(GTK_CONTAINER(rows_));
  const std::size_t count = g_list_length(children);
  g_list_free(children);
  return count;
}

std::shared_ptr<DownloadList::Item> DownloadList::shared_of(Item& item) {
  for (auto& each : items_)
    if (each.get() == &item) return each;
  return nullptr;
}

void DownloadList::on_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto& self = *static_cast<DownloadList*>(data);
  auto item = std::make_shared<Item>(self, download);
  // A download the program starts itself has no page; one of a page without an origin
  // is asked about, and so refused.
  if (WebKitWebView* view = webkit_download_get_web_view(download))
    item->automatic = self.automatic_.is_automatic(page_origin(view));
  self.items_.push_back(std::move(item));
}

void DownloadList::finished(Item& item) {
  // One never shown (refused, or failed before it began) goes at once.
  if (!item.row) {
    std::erase_if(items_, [target = &item](const auto& each) { return each.get() == target; });
    return;
  }
  auto finished = static_cast<std::size_t>(std::ranges::count_if(items_, [](const auto& each) { return each->done; }));
  for (auto each = items_.begin(); each != items_.end() && finished > most_finished_downloads;) {
    if ((*each)->done) {
      each = items_.erase(each);
      --finished;
    } else {
      ++each;
    }
  }
}

bool DownloadList::add_row(Item& item) {
  if (!window_) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
    if (!GTK_IS_WINDOW(toplevel) || !gtk_widget_get_visible(toplevel)) return false;  // the window is gone
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), "Downloads");
    gtk_window_set_transient_for(GTK_WINDOW(window_), GTK_WINDOW(toplevel));
    gtk_window_set_destroy_with_parent(GTK_WINDOW(window_), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_default_size(GTK_WINDOW(window_), 460, 300);
    // It comes up without taking the keyboard from the page the user works in.
    gtk_window_set_focus_on_map(GTK_WINDOW(window_), FALSE);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    rows_ = gtk_list_box_new();
    gtk_list_box_set_selection_mode(GTK_LIST_BOX(rows_), GTK_SELECTION_NONE);
    gtk_container_add(GTK_CONTAINER(scrolled), rows_);
    gtk_container_add(GTK_CONTAINER(window_), scrolled);
    // Closing it hides it; the list stays for the next download. Its native window goes
    // too: shown again, a window mapped before would be stamped with the time of the
    // user's last press in the page, and the window manager would give it the keyboard.
    g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget* window, GdkEvent*, gpointer) -> gboolean {
                       gtk_widget_hide(window);
                       gtk_widget_unrealize(window);
                       return TRUE;
                     }), nullptr);
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       auto& self = *static_cast<DownloadList*>(data);
                       self.window_ = self.rows_ = nullptr;
                       for (auto& each : self.items_) each->row = nullptr;
                     }), this);
    gtk_widget_show_all(scrolled);
  }
  if (item.row) return true;
  item.make_row(rows_);
  if (!gtk_widget_get_visible(window_)) gtk_widget_show(window_);
  return true;
}

}  // namespace ravelin

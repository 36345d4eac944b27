#pragma once
// What a page asks to use (notifications, the location, the clipboard, the camera, the
// microphone, the screen, several downloads of its own) is put to the user, naming the
// page's origin and the permission. One question at a time. The answer for an origin
// and a permission is kept in the web view's data folder (webview/permission_answers.hpp)
// and holds at later runs too; sharing the screen is asked at every run. Other requests
// keep WebKit's own answer.

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "webview/permission_answers.hpp"

namespace ravelin {

// The origin of the page the view shows ("https://host:port"); empty for a page without
// one (about:blank, data:), which nobody could be asked about.
std::string page_origin(WebKitWebView* view);

class PermissionPrompt {
 public:
  // `data_folder` empty: the answers hold for this run only (a private profile).
  PermissionPrompt(WebKitWebView* view, std::filesystem::path data_folder);
  ~PermissionPrompt();
  PermissionPrompt(const PermissionPrompt&) = delete;
  PermissionPrompt& operator=(const PermissionPrompt&) = delete;

  using Answer = std::function<void(bool allowed)>;
  // Whether `origin` may do what `kinds` name: from the user's earlier answer at once, or
  // once the user answers. `answer` is called exactly once, on the loop thread; with
  // false when the prompt goes first.
  void ask(const std::string& origin, std::vector<PermissionKind> kinds, Answer answer);

 private:
  struct Question {
    std::string origin;
    std::vector<PermissionKind> kinds;
    std::vector<Answer> waiting;  // every request that waits for this answer
  };

  static gboolean on_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
  static void on_response(GtkDialog*, gint response, gpointer self);
  static void on_gone(GtkWidget*, gpointer self);
  void ask_next();
  void show_question(const Question& question);
  static void settle(Question& question, bool allow);
  // The answers kept by earlier runs, read when a page first asks: not at start-up.
  PermissionAnswers& answers();

  WebKitWebView* view_;
  std::filesystem::path file_;  // empty: nothing kept
  std::optional<PermissionAnswers> answers_;
  std::deque<Question> questions_;  // the first is on screen while dialog_ is
  GtkWidget* dialog_ = nullptr;
};

}  // namespace ravelin

#pragma once
// What a page asks to use (notifications, the location, the clipboard, the camera, the
// microphone, the screen) is put to the user, naming the page's origin and the
// permission. One question at a time; the answer for an origin and a permission holds
// for the rest of the run. Other requests keep WebKit's own answer.

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace ravelin {

class PermissionPrompt {
 public:
  explicit PermissionPrompt(WebKitWebView* view);
  ~PermissionPrompt();
  PermissionPrompt(const PermissionPrompt&) = delete;
  PermissionPrompt& operator=(const PermissionPrompt&) = delete;

 private:
  using Key = std::pair<std::string, std::string>;  // origin, what the page may do
  struct Question {
    Key key;
    std::vector<WebKitPermissionRequest*> requests;  // held until answered
  };

  static gboolean on_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
  static void on_response(GtkDialog*, gint response, gpointer self);
  static void on_gone(GtkWidget*, gpointer self);
  bool take(WebKitPermissionRequest* request);
  void ask_next();
  void settle(Question& question, bool allow);

  WebKitWebView* view_;
  std::map<Key, bool> answers_;
  std::deque<Question> questions_;  // the first is on screen while dialog_ is
  GtkWidget* dialog_ = nullptr;
};

}  // namespace ravelin

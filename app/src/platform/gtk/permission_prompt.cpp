#include "platform/gtk/permission_prompt.hpp"

#include <algorithm>

namespace ravelin {
namespace {

struct Kind {
  GType (*type)();
  const char* what;  // what the page may then do, as the question says it
};

constexpr Kind asked_kinds[] = {
    {webkit_notification_permission_request_get_type, "show notifications"},
    {webkit_geolocation_permission_request_get_type, "know your location"},
    {webkit_clipboard_permission_request_get_type, "read the clipboard"},
};

// Empty for a request that the user is not asked about.
std::string what_is_asked(WebKitPermissionRequest* request) {
  for (const auto& kind : asked_kinds)
    if (G_TYPE_CHECK_INSTANCE_TYPE(request, kind.type())) return kind.what;
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return {};
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  if (webkit_user_media_permission_is_for_display_device(media)) return "share your screen";
  const bool camera = webkit_user_media_permission_is_for_video_device(media);
  const bool microphone = webkit_user_media_permission_is_for_audio_device(media);
  if (camera && microphone) return "use your camera and microphone";
  if (camera) return "use your camera";
  if (microphone) return "use your microphone";
  return {};
}

// The origin of the page the view shows ("https://host:port"); empty for a page without
// one (about:blank, data:), which nobody could be asked about.
std::string page_origin(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri) return {};
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
  gchar* text = webkit_security_origin_to_string(origin);
  std::string result = text ? text : "";
  g_free(text);
  webkit_security_origin_unref(origin);
  return result;
}

}  // namespace

PermissionPrompt::PermissionPrompt(WebKitWebView* view) : view_(view) {
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_request), this);
}

PermissionPrompt::~PermissionPrompt() {
  g_signal_handlers_disconnect_by_data(view_, this);
  if (dialog_) {
    g_signal_handlers_disconnect_by_data(dialog_, this);
    gtk_widget_destroy(dialog_);
  }
  for (auto& question : questions_) settle(question, false);
}

gboolean PermissionPrompt::on_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer self) {
  return static_cast<PermissionPrompt*>(self)->take(request);
}

bool PermissionPrompt::take(WebKitPermissionRequest* request) {
  const std::string what = what_is_asked(request);
  if (what.empty()) return false;  // WebKit's own answer
  const std::string origin = page_origin(view_);
  if (origin.empty()) {
    webkit_permission_request_deny(request);
    return true;
  }
  const Key key{origin, what};
  if (auto answer = answers_.find(key); answer != answers_.end()) {
    if (answer->second)
      webkit_permission_request_allow(request);
    else
      webkit_permission_request_deny(request);
    return true;
  }
  g_object_ref(request);
  // A request already waiting for the same answer waits with it: a page that asks again
  // and again gets one question.
  auto waiting = std::ranges::find(questions_, key, &Question::key);
  if (waiting != questions_.end()) {
    waiting->requests.push_back(request);
    return true;
  }
  questions_.push_back({key, {request}});
  if (!dialog_) ask_next();
  return true;
}

void PermissionPrompt::ask_next() {
  if (questions_.empty()) return;
  const auto& [origin, what] = questions_.front().key;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  // Not modal: the window can always be closed, and the question goes with it.
  dialog_ = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                   "Allow %s to %s?", origin.c_str(), what.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog_), "%s",
                                           "The answer holds until the program is closed.");
  gtk_dialog_add_buttons(GTK_DIALOG(dialog_), "_Block", GTK_RESPONSE_REJECT, "_Allow", GTK_RESPONSE_ACCEPT, nullptr);
  const std::string title = origin + " asks to " + what;
  gtk_window_set_title(GTK_WINDOW(dialog_), title.c_str());
  g_signal_connect(dialog_, "response", G_CALLBACK(on_response), this);
  g_signal_connect(dialog_, "destroy", G_CALLBACK(on_gone), this);
  gtk_widget_show(dialog_);
}

void PermissionPrompt::on_gone(GtkWidget*, gpointer self) { static_cast<PermissionPrompt*>(self)->dialog_ = nullptr; }

// Block, Escape and the dialog's close button are all a no, which holds like a yes: a
// page cannot ask again by the user's dismissing it. A dialog that goes with the window
// answers nothing (the destructor denies what is left).
void PermissionPrompt::on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto& self = *static_cast<PermissionPrompt*>(data);
  g_signal_handlers_disconnect_by_data(dialog, &self);
  self.dialog_ = nullptr;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  Question question = std::move(self.questions_.front());
  self.questions_.pop_front();
  const bool allow = response == GTK_RESPONSE_ACCEPT;
  self.answers_[question.key] = allow;
  self.settle(question, allow);
  self.ask_next();
}

void PermissionPrompt::settle(Question& question, bool allow) {
  for (auto* request : question.requests) {
    if (allow)
      webkit_permission_request_allow(request);
    else
      webkit_permission_request_deny(request);
    g_object_unref(request);
  }
  question.requests.clear();
}

}  // namespace ravelin

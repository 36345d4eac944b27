#include "platform/gtk/permission_prompt.hpp"

#include <algorithm>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace ravelin {
namespace {

using Kinds = std::vector<PermissionKind>;

struct Kind {
  GType (*type)();
  PermissionKind kind;
};

constexpr Kind asked_kinds[] = {
    {webkit_notification_permission_request_get_type, PermissionKind::notifications},
    {webkit_geolocation_permission_request_get_type, PermissionKind::geolocation},
    {webkit_clipboard_permission_request_get_type, PermissionKind::clipboard_read},
};

// Empty for a request that the user is not asked about.
Kinds what_is_asked(WebKitPermissionRequest* request) {
  for (const auto& kind : asked_kinds)
    if (G_TYPE_CHECK_INSTANCE_TYPE(request, kind.type())) return {kind.kind};
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return {};
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  if (webkit_user_media_permission_is_for_display_device(media)) return {PermissionKind::display_capture};
  Kinds kinds;
  if (webkit_user_media_permission_is_for_video_device(media)) kinds.push_back(PermissionKind::camera);
  if (webkit_user_media_permission_is_for_audio_device(media)) kinds.push_back(PermissionKind::microphone);
  return kinds;
}

// What the page may then do, as the question says it.
std::string what_is_allowed(const Kinds& kinds) {
  const bool camera = std::ranges::find(kinds, PermissionKind::camera) != kinds.end();
  const bool microphone = std::ranges::find(kinds, PermissionKind::microphone) != kinds.end();
  if (camera && microphone) return "use your camera and microphone";
  if (camera) return "use your camera";
  if (microphone) return "use your microphone";
  switch (kinds.front()) {
    case PermissionKind::notifications: return "show notifications";
    case PermissionKind::geolocation: return "know your location";
    case PermissionKind::clipboard_read: return "read the clipboard";
    case PermissionKind::display_capture: return "share your screen";
    case PermissionKind::automatic_downloads: return "download multiple files";
    default: return "";
  }
}

// A file that is not the user's own (another user's, planted or left by a run as
// someone else) is not trusted; the next answer replaces it.
bool is_users_own(const std::filesystem::path& file) {
  struct stat status {};
  return ::lstat(file.c_str(), &status) != 0 || status.st_uid == ::geteuid();
}

}  // namespace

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

PermissionPrompt::PermissionPrompt(WebKitWebView* view, std::filesystem::path data_folder) : view_(view) {
  if (!data_folder.empty()) file_ = data_folder / permission_file_name;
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

PermissionAnswers& PermissionPrompt::answers() {
  if (!answers_)
    answers_ = !file_.empty() && is_users_own(file_) ? PermissionAnswers::load(file_) : PermissionAnswers{};
  return *answers_;
}

gboolean PermissionPrompt::on_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  auto& self = *static_cast<PermissionPrompt*>(data);
  Kinds kinds = what_is_asked(request);
  if (kinds.empty()) return FALSE;  // WebKit's own answer
  g_object_ref(request);
  self.ask(page_origin(self.view_), std::move(kinds), [request](bool allowed) {
    if (allowed)
      webkit_permission_request_allow(request);
    else
      webkit_permission_request_deny(request);
    g_object_unref(request);
  });
  return TRUE;
}

void PermissionPrompt::ask(const std::string& origin, std::vector<PermissionKind> kinds, Answer answer) {
  if (!is_origin(origin) || kinds.empty()) return answer(false);
  if (auto decided = answers().decision(origin, kinds)) return answer(*decided);
  // A request already waiting for the same answer waits with it: a page that asks again
  // and again gets one question.
  auto waiting = std::ranges::find_if(
      questions_, [&](const Question& question) { return question.origin == origin && question.kinds == kinds; });
  if (waiting != questions_.end()) {
    waiting->waiting.push_back(std::move(answer));
    return;
  }
  questions_.push_back({origin, std::move(kinds), {}});
  questions_.back().waiting.push_back(std::move(answer));
  if (!dialog_) ask_next();
}

void PermissionPrompt::ask_next() {
  // Questions answered meanwhile by one before them (the camera and the microphone
  // together, then one of them) are not asked again; they are settled once the next
  // question is up, so that nothing they do can show a second one.
  std::vector<std::pair<Question, bool>> decided;
  while (!questions_.empty()) {
    auto answer = answers().decision(questions_.front().origin, questions_.front().kinds);
    if (!answer) break;
    decided.emplace_back(std::move(questions_.front()), *answer);
    questions_.pop_front();
  }
  if (!questions_.empty() && !dialog_) show_question(questions_.front());
  for (auto& [question, allow] : decided) settle(question, allow);
}

void PermissionPrompt::show_question(const Question& question) {
  const std::string& origin = question.origin;
  const std::vector<PermissionKind>& kinds = question.kinds;
  const std::string what = what_is_allowed(kinds);
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  // Not modal: the window can always be closed, and the question goes with it.
  dialog_ = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                   "Allow %s to %s?", origin.c_str(), what.c_str());
  const bool kept = !file_.empty() && std::ranges::all_of(kinds, is_kept_across_runs);
  const std::string remembered = kept ? "The answer is remembered for " + origin +
                                            ", also when the program starts again. To take it back, close "
                                            "the program and delete the file " + file_.string() + "."
                                      : "The answer holds until the program is closed.";
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog_), "%s", remembered.c_str());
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
  self.answers().record(question.origin, question.kinds, allow);
  // Best effort: an answer that cannot be kept still holds for this run.
  if (!self.file_.empty() && std::ranges::any_of(question.kinds, is_kept_across_runs))
    ignore_failure(self.answers().save(self.file_));
  settle(question, allow);
  self.ask_next();
}

void PermissionPrompt::settle(Question& question, bool allow) {
  auto waiting = std::move(question.waiting);
  for (auto& answer : waiting) answer(allow);
}

}  // namespace ravelin

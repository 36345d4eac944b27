#pragma once
// The user's answers to what pages ask (notifications, the location, the camera, ...),
// kept per origin in the web view's data folder so that a page is asked once, not at
// every start. An answer is the origin's alone: it is looked up by the whole origin
// ("scheme://host[:port]") and never reaches another. The file is read strictly, all or
// nothing: anything that is not a file of this program's own format is ignored, and the
// next answer writes a sound one in its place.
//
// Also here: when a page's download counts as one of several that it starts on its own,
// which the user is asked about like any other permission.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace ravelin {

enum class PermissionKind {
  notifications,
  geolocation,
  clipboard_read,
  camera,
  microphone,
  display_capture,
  automatic_downloads,
};

// The kind's name in the file.
std::string_view permission_name(PermissionKind kind);

// Whether an answer about the kind is kept across runs. Sharing the screen is asked
// again at every run, as browsers do: a lasting yes would let a page watch the screen at
// any later start without the user's knowing.
bool is_kept_across_runs(PermissionKind kind);

// "scheme://host" with an optional ":port": a lower-case scheme, a host without a path,
// user, query, white space or control character, and at most most_origin_bytes long.
// Only such origins are asked about and kept.
bool is_origin(std::string_view text);

inline constexpr std::string_view permission_file_name = "permissions.json";
inline constexpr std::size_t most_origin_bytes = 300;
// Origins kept; the one answered longest ago goes first. The file's bound follows.
inline constexpr std::size_t most_origins = 1000;
inline constexpr std::size_t permission_file_limit = 1024 * 1024;

class PermissionAnswers {
 public:
  // What the user said about every one of `kinds` for `origin`: allowed when each was
  // allowed, refused when any was refused, std::nullopt when the user is to be asked.
  std::optional<bool> decision(std::string_view origin, std::span<const PermissionKind> kinds) const;

  // Keeps the answer for each of `kinds`; the origin becomes the last answered.
  void record(std::string_view origin, std::span<const PermissionKind> kinds, bool allow);

  // The file's text, with the answers kept across runs; origins in the order answered.
  std::string format() const;

  // The answers of a file's text, or std::nullopt when anything in it is off.
  static std::optional<PermissionAnswers> parse(std::string_view text);

  // The answers in the file at `path`; none when it is missing, unreadable or rejected,
  // or anything but a regular file of at most permission_file_limit bytes.
  static PermissionAnswers load(const std::filesystem::path& path);

  // Replaces the file at `path` whole (never half-written).
  Status save(const std::filesystem::path& path) const;

 private:
  struct Answer {
    PermissionKind kind;
    bool allow;
  };
  struct Origin {
    std::string origin;
    std::vector<Answer> answers;
  };
  std::vector<Origin> origins_;  // the last answered last
};

// Whether a page's download is one of several it starts on its own. A user's press in
// the page (a click, a key) lets it start one download without a question; each further
// one before the next press is automatic. Another origin's page starts afresh.
class AutomaticDownloads {
 public:
  void user_pressed() { free_taken_by_.reset(); }
  // Called as each download of a page starts: whether it is automatic.
  bool is_automatic(std::string_view origin);

 private:
  std::optional<std::string> free_taken_by_;  // the origin whose one free download is used
};

}  // namespace ravelin

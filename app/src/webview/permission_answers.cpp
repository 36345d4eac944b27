/*
 * Remembers which permissions each origin was allowed or denied, and turns those answers into JSON
 * text and back. record changes the list, decision reads it, and save and load pass it through
 * format and parse. format writes only what parse accepts, because parse refuses a whole document
 * for one bad entry. The list runs from the origin recorded longest ago to the latest, which
 * decides who is dropped when it is full.
 */
#include "webview/permission_answers.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "port/read_file.hpp"
#include "port/replace_file.hpp"

namespace ravelin {
namespace {

// parse accepts this number only; after a change, files written before it load as no answers at
// all.
constexpr int file_version = 1;

struct Name {
  PermissionKind kind;
  std::string_view name;
};

// These names are the keys in the saved file: with one renamed, parse refuses files that hold the
// old name.
constexpr std::array<Name, 7> names{{
    {PermissionKind::notifications, "notifications"},
    {PermissionKind::geolocation, "geolocation"},
    {PermissionKind::clipboard_read, "clipboard-read"},
    {PermissionKind::camera, "camera"},
    {PermissionKind::microphone, "microphone"},
    {PermissionKind::display_capture, "display-capture"},
    {PermissionKind::automatic_downloads, "automatic-downloads"},
}};

std::optional<PermissionKind> kind_named(std::string_view name) {
  for (const auto& entry : names)
    if (entry.name == name) return entry.kind;
  return std::nullopt;
}

bool is_lower_alpha(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view permission_name(PermissionKind kind) {
  for (const auto& entry : names)
    if (entry.kind == kind) return entry.name;
  return {};
}

// Used on both sides: format leaves such a kind out, and parse refuses a document that has it.
bool is_kept_across_runs(PermissionKind kind) { return kind != PermissionKind::display_capture; }

bool is_origin(std::string_view text) {
  if (text.size() > most_origin_bytes) return false;
  const auto separator = text.find("://");
  if (separator == std::string_view::npos || separator == 0 || !is_lower_alpha(text[0])) return false;
  for (char c : text.substr(0, separator))
    if (!is_lower_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
  std::string_view authority = text.substr(separator + 3);
  // A port: digits after the last colon, unless that colon is inside an IPv6 address.
  if (const auto colon = authority.rfind(':');
      colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    const auto port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5 || !std::ranges::all_of(port, is_digit)) return false;
    authority = authority.substr(0, colon);
  }
  if (authority.empty()) return false;
  return std::ranges::none_of(authority, [](char c) {
    // As a signed char, a byte from 0x80 up would be negative and pass for a control character.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f || c == '/' || c == '\\' || c == '?' || c == '#' || c == '@';
  });
}

std::optional<bool> PermissionAnswers::decision(std::string_view origin,
                                                std::span<const PermissionKind> kinds) const {
  const auto entry = std::ranges::find(origins_, origin, &Origin::origin);
  // Without the test for empty kinds, a request for nothing would come out as allowed.
  if (entry == origins_.end() || kinds.empty()) return std::nullopt;
  // An unanswered kind does not end the loop, since a later no still settles it. Camera allowed
  // and microphone unanswered gives no decision; camera unanswered and microphone denied gives
  // false.
  bool all_allowed = true;
  for (auto kind : kinds) {
    const auto answer = std::ranges::find(entry->answers, kind, &Answer::kind);
    if (answer == entry->answers.end())
      all_allowed = false;
    else if (!answer->allow)
      return false;  // a no to any part is a no to the whole
  }
  if (all_allowed) return true;
  return std::nullopt;
}

void PermissionAnswers::record(std::string_view origin, std::span<const PermissionKind> kinds, bool allow) {
  Origin entry{std::string(origin), {}};
  if (auto found = std::ranges::find(origins_, origin, &Origin::origin); found != origins_.end()) {
    // Taken out here and put back at the end, so an origin answered again counts as the latest.
    // Its answers for other kinds are kept.
    entry = std::move(*found);
    origins_.erase(found);
  }
  for (auto kind : kinds) {
    auto answer = std::ranges::find(entry.answers, kind, &Answer::kind);
    if (answer != entry.answers.end())
      answer->allow = allow;
    else
      entry.answers.push_back({kind, allow});
  }
  origins_.push_back(std::move(entry));
  // One origin at most was added, so removing one is enough. Asking for a decision does not move
  // an origin, so the front is the one recorded longest ago.
  if (origins_.size() > most_origins) origins_.erase(origins_.begin());
}

std::string PermissionAnswers::format() const {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& entry : origins_) {
    nlohmann::ordered_json item;
    item["origin"] = entry.origin;
    for (const auto& answer : entry.answers)
      if (is_kept_across_runs(answer.kind))
        item[std::string(permission_name(answer.kind))] = answer.allow ? "allow" : "block";
    // A size of 1 means only the origin itself was written, with no answer worth keeping.
    if (item.size() > 1 && is_origin(entry.origin)) list.push_back(std::move(item));
  }
  nlohmann::ordered_json document;
  document["version"] = file_version;
  document["origins"] = std::move(list);
  // With replace, bytes that are not valid UTF-8 are substituted; the default handler would throw.
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<PermissionAnswers> PermissionAnswers::parse(std::string_view text) {
  // With exceptions off, malformed text gives a discarded value, which the object test below turns
  // away.
  const auto document = nlohmann::json::parse(text, nullptr, false);
  // Exactly the two known keys: an extra one is refused, not ignored.
  if (!document.is_object() || document.size() != 2) return std::nullopt;
  const auto version = document.find("version");
  const auto origins = document.find("origins");
  if (version == document.end() || !version->is_number_integer() || *version != file_version) return std::nullopt;
  if (origins == document.end() || !origins->is_array() || origins->size() > most_origins) return std::nullopt;
  PermissionAnswers result;
  for (const auto& item : *origins) {
    if (!item.is_object() || item.size() < 2) return std::nullopt;
    const auto origin = item.find("origin");
    if (origin == item.end() || !origin->is_string()) return std::nullopt;
    Origin entry{origin->get<std::string>(), {}};
    // An origin listed twice is refused too, as lookups would only ever reach the first entry.
    if (!is_origin(entry.origin) || std::ranges::find(result.origins_, entry.origin, &Origin::origin) !=
                                        result.origins_.end())
      return std::nullopt;
    for (const auto& [key, value] : item.items()) {
      if (key == "origin") continue;
      const auto kind = kind_named(key);
      if (!kind || !is_kept_across_runs(*kind) || !value.is_string()) return std::nullopt;
      if (value != "allow" && value != "block") return std::nullopt;
      entry.answers.push_back({*kind, value == "allow"});
    }
    result.origins_.push_back(std::move(entry));
  }
  return result;
}

// A file that cannot be read or parsed gives an empty set, so the caller sees no error.
PermissionAnswers PermissionAnswers::load(const std::filesystem::path& path) {
  auto text = read_regular_file(path, permission_file_limit);
  if (!text) return {};
  return parse(*text).value_or(PermissionAnswers{});
}

Status PermissionAnswers::save(const std::filesystem::path& path) const { return replace_file(path, format()); }

// Only the latest origin is remembered. After another origin, calls for A, A, B, A return false,
// true, false, false: B takes A's place, and A starts anew.
bool AutomaticDownloads::is_automatic(std::string_view origin) {
  if (free_taken_by_ == origin) return true;
  free_taken_by_ = std::string(origin);
  return false;
}

}  // namespace ravelin

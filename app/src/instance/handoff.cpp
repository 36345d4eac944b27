/*
 * Packs a launch's working directory, arguments and activation token into one byte string and
 * unpacks it again. The decoder cuts at the first zero byte and treats the two halves separately:
 * repaired text before it, the token after it. Encoder, decoder and environment lookup share one
 * token check, so a bad token becomes empty and the rest still goes through.
 */
#include "instance/handoff.hpp"

#include <cstdlib>

#include "base/utf8.hpp"

namespace ravelin {
namespace {

constexpr char separator = '|';

bool is_activation_token(std::string_view token) {
  if (token.empty() || token.size() > largest_activation_token) return false;
  for (const char c : token)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

}  // namespace

std::string encode_handoff_payload(std::string_view cwd, std::span<const std::string> args,
                                   std::string_view activation_token) {
  std::string payload = is_valid_utf8(cwd) ? std::string(cwd) : std::string();
  for (const auto& arg : args) {
    payload += separator;
    payload += to_valid_utf8(arg);
  }
  payload += '\0';
  if (is_activation_token(activation_token)) payload += activation_token;
  return payload;
}

InstanceHandoff decode_handoff_payload(std::string_view payload) {
  const std::size_t end = payload.find('\0');
  // The pieces below are views into this string, so it has to outlive them until the return copies
  // them.
  const std::string text = to_valid_utf8(payload.substr(0, end));
  std::string_view token = end == payload.npos ? std::string_view() : payload.substr(end + 1);
  if (!is_activation_token(token)) token = {};
  std::vector<std::string_view> pieces;
  // Each pass pushes before testing for the end, so even empty text yields one piece and front()
  // is valid; "/a|x|" gives "/a", "x" and an empty argument.
  for (std::string_view rest = text;;) {
    const std::size_t bar = pieces.size() + 1 < largest_handoff_pieces ? rest.find(separator) : rest.npos;
    pieces.push_back(rest.substr(0, bar));
    if (bar == rest.npos) break;
    rest.remove_prefix(bar + 1);
  }
  return {std::string(pieces.front()), std::vector<std::string>(pieces.begin() + 1, pieces.end()),
          std::string(token)};
}

std::string activation_token_from_environment() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* value = std::getenv(name);
    if (value && is_activation_token(value)) return value;
  }
  return {};
}

}  // namespace ravelin

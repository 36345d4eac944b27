#include "instance/handoff.hpp"

#include "base/utf8.hpp"

namespace ravelin {
namespace {

constexpr char separator = '|';

}  // namespace

std::string encode_handoff_payload(std::string_view cwd, std::span<const std::string> args) {
  std::string payload = is_valid_utf8(cwd) ? std::string(cwd) : std::string();
  for (const auto& arg : args) {
    payload += separator;
    payload += to_valid_utf8(arg);
  }
  payload += '\0';
  return payload;
}

InstanceHandoff decode_handoff_payload(std::string_view payload) {
  const std::string text = to_valid_utf8(payload.substr(0, payload.find('\0')));
  std::vector<std::string_view> pieces;
  for (std::string_view rest = text;;) {
    const std::size_t bar = pieces.size() + 1 < largest_handoff_pieces ? rest.find(separator) : rest.npos;
    pieces.push_back(rest.substr(0, bar));
    if (bar == rest.npos) break;
    rest.remove_prefix(bar + 1);
  }
  return {std::string(pieces.front()), std::vector<std::string>(pieces.begin() + 1, pieces.end())};
}

}  // namespace ravelin

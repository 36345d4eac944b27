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
  std::vector<std::string> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t bar = text.find(separator, start);
    pieces.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  InstanceHandoff handoff{std::move(pieces.front()), {}};
  handoff.args.assign(std::make_move_iterator(pieces.begin() + 1), std::make_move_iterator(pieces.end()));
  return handoff;
}

}  // namespace ravelin

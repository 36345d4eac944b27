#include "origin/utf8.hpp"

#include <cstdint>

namespace ravelin {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

struct LeadByte {
  int continuation_bytes;  // 0: the byte cannot start a sequence
  // Bounds of the first continuation byte; they exclude overlong forms, surrogates and
  // code points above U+10FFFF. Later continuation bytes are always 0x80..0xBF.
  std::uint8_t first_low;
  std::uint8_t first_high;
};

constexpr LeadByte lead_byte(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
  if (b == 0xE0) return {2, 0xA0, 0xBF};
  if (b == 0xED) return {2, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b == 0xF4) return {3, 0x80, 0x8F};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
  return {0, 0, 0};
}

}  // namespace

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b < 0x80) {
      out.push_back(bytes[i++]);
      continue;
    }
    const LeadByte lead = lead_byte(b);
    std::size_t end = i + 1;
    bool complete = lead.continuation_bytes > 0;
    for (int k = 0; complete && k < lead.continuation_bytes; ++k, ++end) {
      const std::uint8_t low = k == 0 ? lead.first_low : 0x80;
      const std::uint8_t high = k == 0 ? lead.first_high : 0xBF;
      complete = end < bytes.size() && static_cast<std::uint8_t>(bytes[end]) >= low &&
                 static_cast<std::uint8_t>(bytes[end]) <= high;
      if (!complete) break;
    }
    if (complete) {
      out.append(bytes.substr(i, end - i));
    } else {
      out.append(replacement_character);
    }
    i = end;  // an unexpected byte is not consumed: it may start the next sequence
  }
  return out;
}

}  // namespace ravelin

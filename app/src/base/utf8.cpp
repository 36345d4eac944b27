#include "base/utf8.hpp"

namespace ravelin {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

// The well-formed UTF-8 byte sequences, by their first byte. The second byte's range
// excludes overlong forms, surrogates and code points above U+10FFFF; later bytes are
// always 80..BF.
struct SequenceForm {
  unsigned char first_lo, first_hi;
  std::size_t length;
  unsigned char second_lo, second_hi;
};
constexpr SequenceForm sequence_forms[] = {
    {0x00, 0x7F, 1, 0x00, 0x00}, {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

// Length of the well-formed sequence at the start of `s` (not empty); 0 when it starts
// an ill-formed one, whose maximal subpart, `consumed` bytes (at least 1), is then
// replaced by one U+FFFD.
std::size_t sequence_length(std::string_view s, std::size_t& consumed) {
  const auto lead = static_cast<unsigned char>(s[0]);
  consumed = 1;
  for (const auto& form : sequence_forms) {
    if (lead < form.first_lo || lead > form.first_hi) continue;
    for (std::size_t i = 1; i < form.length; ++i) {
      if (i >= s.size()) return 0;
      const auto b = static_cast<unsigned char>(s[i]);
      if (b < (i == 1 ? form.second_lo : 0x80) || b > (i == 1 ? form.second_hi : 0xBF)) return 0;
      consumed = i + 1;
    }
    return form.length;
  }
  return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0, consumed = 0; i < bytes.size();) {
    const std::size_t n = sequence_length(bytes.substr(i), consumed);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0, consumed = 0; i < bytes.size();) {
    if (const std::size_t n = sequence_length(bytes.substr(i), consumed)) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append(replacement);
      i += consumed;
    }
  }
  return out;
}

}  // namespace ravelin

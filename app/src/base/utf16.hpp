#pragma once
// Conversion between the UTF-16 that Windows speaks and the UTF-8 the program keeps.

#include <string>
#include <string_view>

namespace ravelin {

// UTF-16 as UTF-8. A surrogate without its partner cannot be UTF-8; it is written in
// the three-byte form UTF-8 forbids (0xED 0xA0..0xBF ...), so is_valid_utf8 rejects
// the result and to_valid_utf8 repairs it, as it does any other bytes from outside.
std::string utf16_to_utf8(std::u16string_view text);

// UTF-8 as UTF-16; each invalid sequence becomes U+FFFD, as to_valid_utf8 reads it.
std::u16string utf8_to_utf16(std::string_view text);

}  // namespace ravelin

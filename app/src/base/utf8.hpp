#pragma once
// Reading bytes as UTF-8 text.

#include <string>
#include <string_view>

namespace ravelin {

bool is_valid_utf8(std::string_view bytes);

// `bytes` decoded as UTF-8 and encoded again: every invalid sequence (each maximal
// ill-formed subpart, as browsers decode) becomes U+FFFD; valid text is unchanged.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace ravelin

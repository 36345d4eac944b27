#pragma once
// Z85, the ZeroMQ base-85 encoding (RFC 32/Z85): 4 bytes become 5 characters.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ravelin {

// The input's length must be a multiple of 4; otherwise nothing is returned.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace ravelin

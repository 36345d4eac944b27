#pragma once
// The Content-Type of a served body.

#include <string_view>

namespace ravelin {

// From the body's leading bytes (file signatures, markup) unless `path` names an SVG
// file; otherwise, or when nothing but plain text is recognised, from the extension of
// `path` (the requested name, not the key finally served).
std::string_view media_type(std::string_view path, std::string_view body);

}  // namespace ravelin

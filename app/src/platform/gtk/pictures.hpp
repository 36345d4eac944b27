#pragma once
// Pictures between the program's RGBA images and GdkPixbuf.

#include <span>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "base/error.hpp"
#include "port/page_values.hpp"

namespace ravelin {

Result<Image> decode_picture(std::span<const std::uint8_t> bytes);
// A new pixbuf holding a copy of the pixels; the caller unrefs it.
GdkPixbuf* pixbuf_of(const Image& image);

}  // namespace ravelin

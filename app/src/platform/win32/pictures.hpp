#pragma once
// Pictures: decoded with the Windows Imaging Component, shown as icons and menu bitmaps.

#include <windows.h>

#include <span>

#include "base/error.hpp"
#include "port/page_values.hpp"

namespace ravelin {

// Needs COM on the calling thread (the loop thread has it).
Result<Image> decode_picture(std::span<const std::uint8_t> bytes);
// A 32-bit bitmap with alpha, as menus draw beside an item; the caller deletes it.
HBITMAP bitmap_of(const Image& image);
// An icon of the picture; the caller destroys it.
HICON icon_of(const Image& image);

}  // namespace ravelin

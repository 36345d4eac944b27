/*
 * Converts pictures in both directions around Image, whose rgba holds four bytes a pixel and rows
 * without gaps. decode_picture turns encoded bytes into such an image by way of a pixbuf, and
 * pixbuf_of wraps an image's pixels in a new pixbuf.
 */
#include "platform/gtk/pictures.hpp"

#include <cstring>

namespace ravelin {

Result<Image> decode_picture(std::span<const std::uint8_t> bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  // A failed write fills error, so the close below gets it only after a good write: GLib expects
  // an error location that is still null.
  const bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error);
  // Closed in any case: a loader left open complains when it is finalised.
  const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
  GdkPixbuf* decoded = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (!decoded) {
    auto failure = fail(std::string("cannot decode the image: ") + (error ? error->message : "unknown format"));
    if (error) g_error_free(error);
    g_object_unref(loader);
    return failure;
  }
  // Every picture is read as RGBA, eight bits a channel.
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
  // The loader owns decoded, while rgba is a separate pixbuf that outlives it.
  g_object_unref(loader);
  if (!rgba) return fail("cannot decode the image: out of memory");
  Image image{static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba)),
              static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba)), {}};
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
  image.rgba.resize(std::size_t{image.width} * image.height * 4);
  // Copied row by row because a pixbuf may pad its rows: at width 3, row 2 starts at byte 24 in
  // the image but at 2 * stride in the pixbuf.
  for (std::uint32_t row = 0; row < image.height; ++row)
    std::memcpy(image.rgba.data() + std::size_t{row} * image.width * 4, pixels + std::size_t(row) * stride,
                std::size_t{image.width} * 4);
  g_object_unref(rgba);
  return image;
}

GdkPixbuf* pixbuf_of(const Image& image) {
  GBytes* pixels = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  g_bytes_unref(pixels);
  return pixbuf;
}

}  // namespace ravelin

/*
 * Decodes encoded pictures to RGBA pixels with the Windows Imaging Component and turns such pixels
 * into GDI bitmaps and icons. Decoded pixels keep their alpha apart; the colours are multiplied by
 * it only when a bitmap is made, a step that bitmap_of and icon_of share.
 */
#include "platform/win32/pictures.hpp"

#include <wincodec.h>

#include <cstring>

#include "platform/win32/com.hpp"
#include "platform/win32/system_error.hpp"

namespace ravelin {
namespace {

// 16,777,216 pixels, which at four bytes each limits a decoded picture to 64 MiB.
constexpr UINT most_pixels = 16u << 20;

Error wic_error(const char* what, HRESULT result) { return hresult_error(std::string("cannot decode the image: ") + what, result); }

// A top-down 32-bit DIB section holding the pixels as BGRA, premultiplied by alpha as
// menus and icons expect.
HBITMAP dib_of(const Image& image) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(image.width);
  info.bmiHeader.biHeight = -static_cast<LONG>(image.height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  auto* out = static_cast<std::uint8_t*>(bits);
  // Testing i + 3 leaves out an incomplete last pixel.
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    const unsigned a = image.rgba[i + 3];
    // Red and blue change places, and each colour is scaled by the alpha: 200 at an alpha of 128
    // gives 200 * 128 / 255 = 100, rounded down.
    out[i + 0] = static_cast<std::uint8_t>(image.rgba[i + 2] * a / 255);
    out[i + 1] = static_cast<std::uint8_t>(image.rgba[i + 1] * a / 255);
    out[i + 2] = static_cast<std::uint8_t>(image.rgba[i + 0] * a / 255);
    out[i + 3] = static_cast<std::uint8_t>(a);
  }
  return bitmap;
}

}  // namespace

// Runs the bytes through stream, decoder, first frame and format converter, stopping at the first
// step that fails. COM must already be initialized on the calling thread.
Result<Image> decode_picture(std::span<const std::uint8_t> bytes) {
  ComRef<IWICImagingFactory> factory;
  HRESULT r = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                               reinterpret_cast<void**>(factory.put()));
  if (FAILED(r)) return std::unexpected(wic_error("the imaging component is missing", r));
  ComRef<IWICStream> stream;
  if (FAILED(r = factory->CreateStream(stream.put())) ||
      FAILED(r = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))))
    return std::unexpected(wic_error("cannot read the bytes", r));
  ComRef<IWICBitmapDecoder> decoder;
  if (FAILED(r = factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put())))
    return std::unexpected(wic_error("unknown format", r));
  ComRef<IWICBitmapFrameDecode> frame;
  if (FAILED(r = decoder->GetFrame(0, frame.put()))) return std::unexpected(wic_error("no picture in it", r));
  ComRef<IWICBitmapSource> rgba;
  if (FAILED(r = WICConvertBitmapSource(GUID_WICPixelFormat32bppRGBA, frame.get(), rgba.put())))
    return std::unexpected(wic_error("cannot convert it to RGBA", r));
  UINT width = 0, height = 0;
  if (FAILED(r = rgba->GetSize(&width, &height))) return std::unexpected(wic_error("no size", r));
  // Dividing avoids the overflow that width * height could have, and the zero tests come first to
  // protect the division. With a height of 4000 the widest picture allowed is 4194.
  if (width == 0 || height == 0 || width > most_pixels / height) return fail("cannot decode the image: it is too large");
  Image image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  if (FAILED(r = rgba->CopyPixels(nullptr, width * 4, static_cast<UINT>(image.rgba.size()), image.rgba.data())))
    return std::unexpected(wic_error("cannot read its pixels", r));
  return image;
}

// Null on failure; otherwise the caller owns the bitmap and deletes it.
HBITMAP bitmap_of(const Image& image) { return dib_of(image); }

HICON icon_of(const Image& image) {
  HBITMAP color = dib_of(image);
  HBITMAP mask = CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color;
  info.hbmMask = mask;
  // Made only if both bitmaps exist. The icon gets copies of them, so they are deleted below in
  // either case, and the caller has to destroy just the icon.
  HICON icon = color && mask ? CreateIconIndirect(&info) : nullptr;
  if (color) DeleteObject(color);
  if (mask) DeleteObject(mask);
  return icon;
}

}  // namespace ravelin

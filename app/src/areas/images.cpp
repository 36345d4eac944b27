// The image area: pictures that pages make and read back.

#include "areas/areas.hpp"
#include "areas/operation_support.hpp"
#include "port/read_file.hpp"

namespace ravelin {
namespace {

// Far above an icon or a menu's picture; a picture file is read whole before decoding.
constexpr std::size_t largest_picture_file = 16u << 20;
// 16u << 20 is 16,777,216, the pixel count of a 4096 x 4096 picture; at four bytes a pixel that is
// 64 MiB of RGBA. from_rgba compares width times height with it.
constexpr std::uint64_t most_pixels = 16u << 20;

// Reads the argument `key` as a JSON array and narrows each number to a byte. An empty array gives
// an empty list and no failure here; from_bytes then leaves it to the decoder, and from_rgba to
// its size check.
Result<std::vector<std::uint8_t>> byte_list(const Command& c, const char* key) {
  RAVELIN_TRY_SET(auto list, required_arg<json::array_t>(c.operation, c.args, key));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(list.size());
  for (const auto& item : list) {
    // Negative numbers and fractions are not unsigned in the JSON library, so -1 and 1.5 stop
    // here. The range is tested before the cast below, which would otherwise turn 256 into 0
    // without a word.
    if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255)
      return fail(argument_error(c.operation, std::string("invalid type for key ") + key +
                                                             ": expected an array of bytes (0 to 255)"));
    bytes.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
  }
  return bytes;
}

// Stores the picture under the calling window's label and answers with the resource id, the number
// that pages pass back as `rid` or `icon`. It is kept as a shared pointer to a const Image, so a
// holder of the pointer reads the pixels but does not change them.
Result<json> add_image(App& app, const Command& c, Image image) {
  RAVELIN_TRY_SET(auto id, app.page_objects().add(c.window_label, std::make_shared<const Image>(std::move(image))));
  return id;
}

Result<json> from_bytes(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto bytes, byte_list(c, "bytes"));
  RAVELIN_TRY_SET(auto image, app.port().decode_image(bytes));
  return add_image(app, c, std::move(image));
}

Result<json> from_path(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto path, required_text(c.operation, c.args, "path"));
  RAVELIN_TRY_SET(auto content, read_regular_file(std::filesystem::u8path(path), largest_picture_file));
  // This is a view of the bytes in `content`, not a copy, so `content` must live until
  // decode_image returns.
  const auto* data = reinterpret_cast<const std::uint8_t*>(content.data());
  RAVELIN_TRY_SET(auto image, app.port().decode_image({data, content.size()}));
  return add_image(app, c, std::move(image));
}

// Takes raw pixels, four bytes for each, with no decoding: a picture 2 wide and 3 high needs 2 * 3
// * 4 = 24 numbers in `rgba`.
Result<json> from_rgba(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto rgba, byte_list(c, "rgba"));
  RAVELIN_TRY_SET(auto width, required_arg<std::uint64_t>(c.operation, c.args, "width"));
  RAVELIN_TRY_SET(auto height, required_arg<std::uint64_t>(c.operation, c.args, "height"));
  if (width == 0 || height == 0 || width * height > most_pixels || rgba.size() != width * height * 4)
    return fail("invalid image: " + std::to_string(rgba.size()) + " bytes are not the RGBA pixels of " +
                           std::to_string(width) + " x " + std::to_string(height));
  return add_image(app, c, {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), std::move(rgba)});
}

// The id is looked up under the caller's own window label, as add_image stored it.
Result<std::shared_ptr<const Image>> image_arg(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto id, required_arg<std::uint64_t>(c.operation, c.args, "rid"));
  return app.page_objects().get<const Image>(c.window_label, id);
}

Result<json> rgba(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto image, image_arg(app, c));
  // The bytes become a JSON array of numbers, the same form that from_rgba reads, so a page can
  // make a copy from this and the answer of `size`.
  return image->rgba;
}

Result<json> size(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto image, image_arg(app, c));
  return to_json(Size{image->width, image->height});
}

// On the loop thread: decoding runs there too, as the Windows Imaging Component is used
// from the thread that set up COM. Requests are bounded, so a decode is a short pause.
constexpr Operation image_table[] = {
    {"from_bytes", "fromBytes", loop, from_bytes},
    {"from_path", "fromPath", loop, from_path},
    {"from_rgba", "fromRgba", loop, from_rgba},
    {"rgba", "rgba", loop, rgba},
    {"size", "size", loop, size},
};

}  // namespace

// Outside the unnamed namespace because operation_support.hpp declares it for other areas; the
// menus use it for icons. A missing id is a success that holds null, while an id that is given
// goes through the same lookup as image_arg.
Result<std::shared_ptr<const Image>> optional_image(App& app, const Command& c, const char* key) {
  RAVELIN_TRY_SET(auto id, optional_arg<std::uint64_t>(c.operation, c.args, key));
  if (!id) return nullptr;
  return app.page_objects().get<const Image>(c.window_label, *id);
}

Area image_area() { return {"image", image_table}; }

}  // namespace ravelin

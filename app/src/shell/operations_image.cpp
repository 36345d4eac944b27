// The image and resources areas: pictures that pages make, read back and close.

#include "os/read_file.hpp"
#include "shell/operation_support.hpp"
#include "shell/operations.hpp"

namespace ravelin {
namespace {

// Far above an icon or a menu's picture; a picture file is read whole before decoding.
constexpr std::size_t largest_picture_file = 16u << 20;
// 16,777,216 pixels, as many as 4096 x 4096 has; at four bytes a pixel that is 64 MiB.
constexpr std::uint64_t most_pixels = 16u << 20;

// Reads a JSON array of numbers into bytes, in the same order. One bad item refuses the whole
// argument, and an empty array gives an empty list.
std::expected<std::vector<std::uint8_t>, std::string> byte_list(const Command& c, const char* key) {
  RAVELIN_TRY_SET(auto list, required_arg<nlohmann::json::array_t>(c.operation, c.args, key));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(list.size());
  for (const auto& item : list) {
    // The range is tested before the cast, which keeps only the low eight bits and would turn 256
    // into 0. Negative numbers and fractions already fail the first test.
    if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255)
      return std::unexpected(argument_error(c.operation, std::string("invalid type for key ") + key +
                                                             ": expected an array of bytes (0 to 255)"));
    bytes.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
  }
  return bytes;
}

// The common last step of the three ways to make an image. The picture is stored for the command's
// window as a const Image, the type image_arg asks for, and the answer is the id that the page
// later sends as rid.
CommandResult add_image(App& app, const Command& c, Image image) {
  RAVELIN_TRY_SET(auto id, for_page(app.page_objects().add(c.window_label, std::make_shared<const Image>(std::move(image)))));
  return id;
}

CommandResult from_bytes(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto bytes, byte_list(c, "bytes"));
  RAVELIN_TRY_SET(auto image, for_page(app.port().decode_image(bytes)));
  return add_image(app, c, std::move(image));
}

CommandResult from_path(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto path, required_text(c.operation, c.args, "path"));
  // The page's text is UTF-8 and u8path says so; on Windows a path made from the plain string
  // would be read in the system's code page, which garbles names outside it.
  RAVELIN_TRY_SET(auto content, for_page(read_regular_file(std::filesystem::u8path(path), largest_picture_file)));
  // The decoder gets a view of content and no copy, so content has to stay alive and unchanged
  // until decode_image returns.
  const auto* data = reinterpret_cast<const std::uint8_t*>(content.data());
  RAVELIN_TRY_SET(auto image, for_page(app.port().decode_image({data, content.size()})));
  return add_image(app, c, std::move(image));
}

// Takes pixels as they are, with no decoding: four bytes each, so a 2 x 2 image is a list of 16
// numbers.
CommandResult from_rgba(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto rgba, byte_list(c, "rgba"));
  RAVELIN_TRY_SET(auto width, required_arg<std::uint64_t>(c.operation, c.args, "width"));
  RAVELIN_TRY_SET(auto height, required_arg<std::uint64_t>(c.operation, c.args, "height"));
  if (width == 0 || height == 0 || width * height > most_pixels || rgba.size() != width * height * 4)
    return std::unexpected("invalid image: " + std::to_string(rgba.size()) + " bytes are not the RGBA pixels of " +
                           std::to_string(width) + " x " + std::to_string(height));
  return add_image(app, c, {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), std::move(rgba)});
}

// Looks the id up under the command's window label, the one add_image stored it with. The shared
// pointer keeps the picture alive while the caller builds its answer.
std::expected<std::shared_ptr<const Image>, std::string> image_arg(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto id, required_arg<std::uint64_t>(c.operation, c.args, "rid"));
  return for_page(app.page_objects().get<const Image>(c.window_label, id));
}

// The stored image is const and shared, so its bytes are copied into the answer and it can be read
// again. They go out in the form from_rgba takes.
CommandResult rgba(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto image, image_arg(app, c));
  return image->rgba;
}

CommandResult size(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto image, image_arg(app, c));
  return to_json(Size{image->width, image->height});
}

CommandResult close(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto id, required_arg<std::uint64_t>(c.operation, c.args, "rid"));
  // Looked up before the close, so the answer does not depend on what closing does to
  // window_menus. If the close fails, the function returns there and the window's menu is left
  // alone.
  const bool installed = std::ranges::any_of(app.page_objects().window_menus,
                                             [&](const auto& menu) { return menu.second == id; });
  RAVELIN_TRY(for_page(app.page_objects().close(c.window_label, id)));
  // A window menu that is closed leaves its window.
  if (installed)
    if (auto w = app.window(c.window_label)) RAVELIN_TRY(for_page(w->set_menu(nullptr, {})));
  return nullptr;
}

constexpr auto loop = CommandThread::loop;

// On the loop thread: decoding runs there too, as the Windows Imaging Component is used
// from the thread that set up COM. Requests are bounded, so a decode is a short pause.
constexpr Operation image_table[] = {
    {"from_bytes", "fromBytes", loop, from_bytes},
    {"from_path", "fromPath", loop, from_path},
    {"from_rgba", "fromRgba", loop, from_rgba},
    {"rgba", "rgba", loop, rgba},
    {"size", "size", loop, size},
};

// close is not tied to images: the ids of menus come through it too, as its look at window_menus
// shows.
constexpr Operation resources_table[] = {
    {"close", "close", loop, close},
};

}  // namespace

std::span<const Operation> image_operations() { return image_table; }
std::span<const Operation> resources_operations() { return resources_table; }

}  // namespace ravelin

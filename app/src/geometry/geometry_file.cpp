#include "geometry/geometry_file.hpp"

#include <array>
#include <cstdint>
#include <set>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "port/read_file.hpp"

namespace ravelin {
namespace {

using Field = std::variant<std::uint32_t WindowGeometry::*, std::int32_t WindowGeometry::*,
                           bool WindowGeometry::*>;

struct Member {
  std::string_view key;
  Field field;
  // Required members are written always; the others, which earlier versions neither wrote
  // nor need, only when they differ from the default entry's, after the required ones.
  bool required = true;
};

// Every member of an entry, in the order they are written.
constexpr std::array<Member, 11> members{{
    {"width", &WindowGeometry::width},
    {"height", &WindowGeometry::height},
    {"x", &WindowGeometry::x},
    {"y", &WindowGeometry::y},
    {"prev_x", &WindowGeometry::prev_x},
    {"prev_y", &WindowGeometry::prev_y},
    {"maximized", &WindowGeometry::maximized},
    {"visible", &WindowGeometry::visible},
    {"decorated", &WindowGeometry::decorated},
    {"fullscreen", &WindowGeometry::fullscreen},
    {"position_known", &WindowGeometry::position_known, false},
}};

constexpr std::uint32_t required_members = [] {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < members.size(); ++i)
    if (members[i].required) bits |= 1u << i;
  return bits;
}();

template <class F>
struct field_type;
template <class T>
struct field_type<T WindowGeometry::*> {
  using type = T;
};

// Builds the entries from the parser's events and stops the parse (returns false) at
// the first thing the file may not contain. Nesting: depth 1 is the top-level object,
// depth 2 an entry, anything deeper lies inside an unknown member and is skipped.
class GeometryReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  GeometryEntries take() { return std::move(entries_); }

  bool null() override { return skipped_value(); }
  bool boolean(bool value) override {
    return store([&](auto field) {
      if constexpr (std::is_same_v<typename field_type<decltype(field)>::type, bool>) {
        entry_.*field = value;
        return true;
      } else {
        return false;
      }
    });
  }
  bool number_integer(number_integer_t value) override { return store_integer(value); }
  bool number_unsigned(number_unsigned_t value) override { return store_integer(value); }
  bool number_float(number_float_t, const string_t&) override { return skipped_value(); }
  bool string(string_t&) override { return skipped_value(); }
  bool binary(binary_t&) override { return skipped_value(); }

  bool start_object(std::size_t) override {
    if (depth() == 1) {
      entry_ = {};
      seen_ = 0;
    } else if (depth() >= 2 && !skipped_value()) {
      return false;
    }
    frames_.emplace_back();
    return true;
  }

  bool key(string_t& key) override {
    if (!frames_.back().insert(key).second) return false;
    if (depth() == 1) label_ = key;
    if (depth() == 2) {
      member_ = nullptr;
      for (auto& m : members)
        if (m.key == key) member_ = &m;
    }
    return true;
  }

  bool end_object() override {
    if (depth() == 2) {
      if ((seen_ & required_members) != required_members) return false;
      entries_.emplace(label_, entry_);
    }
    frames_.pop_back();
    return true;
  }

  bool start_array(std::size_t) override {
    if (!skipped_value()) return false;
    frames_.emplace_back();
    return true;
  }
  bool end_array() override {
    frames_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  std::size_t depth() const { return frames_.size(); }

  // A value that is neither an entry nor one of its members: allowed only inside an
  // unknown member.
  bool skipped_value() const { return depth() > 2 || (depth() == 2 && member_ == nullptr); }

  // Stores a scalar into the member just named; `assign` says whether its type fits.
  template <class Assign>
  bool store(Assign assign) {
    if (depth() != 2 || member_ == nullptr) return skipped_value();
    if (!std::visit(assign, member_->field)) return false;
    seen_ |= 1u << (member_ - members.data());
    return true;
  }

  template <class Integer>
  bool store_integer(Integer value) {
    return store([&](auto field) {
      using T = typename field_type<decltype(field)>::type;
      if constexpr (std::is_same_v<T, bool>) {
        return false;
      } else {
        if (!std::in_range<T>(value)) return false;
        entry_.*field = static_cast<T>(value);
        return true;
      }
    });
  }

  // One per open object or array: the keys met so far, as no key may come twice.
  std::vector<std::set<std::string, std::less<>>> frames_;
  GeometryEntries entries_;
  std::string label_;
  const Member* member_ = nullptr;
  WindowGeometry entry_;
  std::uint32_t seen_ = 0;
};

}  // namespace

std::optional<GeometryEntries> parse_geometry(std::string_view text) {
  GeometryReader reader;
  // Strict parsing refuses anything but white space after the top-level value, and the
  // reader refuses a top-level value that is not an object.
  if (!nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true))
    return std::nullopt;
  return reader.take();
}

std::string format_geometry(const GeometryEntries& entries) {
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  for (const auto& [label, geometry] : entries) {
    auto& entry = document[label];
    for (const auto& m : members)
      std::visit(
          [&](auto field) {
            if (m.required || geometry.*field != default_window_geometry.*field)
              entry[std::string(m.key)] = geometry.*field;
          },
          m.field);
  }
  // Labels come from the file or the configuration; a label that is not valid UTF-8 is
  // written with replacement characters rather than failing the save.
  constexpr auto replace = nlohmann::ordered_json::error_handler_t::replace;
  auto text = document.dump(2, ' ', false, replace);
  if (text.size() <= geometry_file_limit) return text;
  // Laid out, a table read from a file near the bound would outgrow it (a member on each
  // line takes over half as much again); without white space it is no longer than the
  // file it was read from, plus the entries of this run's windows.
  return document.dump(-1, ' ', false, replace);
}

GeometryEntries load_geometry_file(const std::filesystem::path& path) {
  auto text = read_regular_file(path, geometry_file_limit);
  if (!text) return {};
  return parse_geometry(*text).value_or(GeometryEntries{});
}

}  // namespace ravelin

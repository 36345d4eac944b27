/*
 * Parses a version strictly as three numbers with optional pre-release and build parts.
 * parse_parts cuts the text from the back, checks each piece with the helpers and stops at the
 * first problem; parse_semver puts the whole input in front of that error. The helpers work on
 * views into the caller's text.
 */
#include "config/semver.hpp"

#include <charconv>
#include <vector>

namespace ravelin {
namespace {

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Keeps empty parts, even for empty text, so "1..2" gives three parts and the checks can report
// the gap.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    auto dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

Result<std::uint64_t> parse_number(std::string_view part, std::string_view what) {
  if (!all_digits(part)) return fail(std::string(what) + " \"" + std::string(part) + "\" is not a number");
  if (part.size() > 1 && part[0] == '0')
    return fail(std::string(what) + " \"" + std::string(part) + "\" has a leading zero");
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  // Only digits get this far, so a failure means the value exceeds 64 bits, as
  // 18446744073709551616 does.
  if (ec != std::errc{} || end != part.data() + part.size())
    return fail(std::string(what) + " \"" + std::string(part) + "\" is too large");
  return value;
}

// Dot-separated identifiers of [0-9A-Za-z-]; in a pre-release, numeric ones have no leading zero.
Status check_identifiers(std::string_view text, std::string_view what, bool numeric_without_leading_zero) {
  for (auto id : split_dots(text)) {
    if (id.empty()) return fail(std::string(what) + " has an empty identifier");
    for (char c : id)
      if (!is_identifier_char(c))
        return fail(std::string(what) + " identifier \"" + std::string(id) +
                    "\" has a character other than letters, digits and hyphens");
    if (numeric_without_leading_zero && all_digits(id) && id.size() > 1 && id[0] == '0')
      return fail(std::string(what) + " identifier \"" + std::string(id) + "\" has a leading zero");
  }
  return {};
}

Result<SemVer> parse_parts(std::string_view text) {
  SemVer v;
  // The plus is sought before the hyphen because build metadata may contain hyphens: "1.2.3+a-b"
  // has build "a-b" and no pre-release.
  auto plus = text.find('+');
  if (plus != std::string_view::npos) {
    v.build = text.substr(plus + 1);
    RAVELIN_TRY(check_identifiers(v.build, "build metadata", false));
    text = text.substr(0, plus);
  }
  // The first hyphen ends the core, and later ones belong to the pre-release: "1.2.3-x-y" gives
  // "x-y". A hyphen with nothing after it fails as an empty identifier.
  auto minus = text.find('-');
  if (minus != std::string_view::npos) {
    v.pre_release = text.substr(minus + 1);
    RAVELIN_TRY(check_identifiers(v.pre_release, "pre-release", true));
    text = text.substr(0, minus);
  }
  auto core = split_dots(text);
  if (core.size() != 3) return fail("expected MAJOR.MINOR.PATCH");
  static constexpr std::string_view names[] = {"major version", "minor version", "patch version"};
  std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    RAVELIN_TRY_SET(auto n, parse_number(core[i], names[i]));
    *fields[i] = n;
  }
  return v;
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  auto v = parse_parts(text);
  if (!v) return fail("invalid version \"" + std::string(text) + "\": " + v.error().message);
  return v;
}

}  // namespace ravelin

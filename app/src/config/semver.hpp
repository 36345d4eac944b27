/*
 * Holds a semantic version as three numbers and two strings; equality compares all five fields, so
 * versions differing only in build are unequal.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace ravelin {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // without the leading "-"
  std::string build;        // without the leading "+"
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

Result<SemVer> parse_semver(std::string_view text);

}  // namespace ravelin

/*
 * Checks which version texts parse_semver accepts and what it reports for those it refuses.
 * Accepted texts are compared field by field with the three numbers, the pre-release and the build
 * metadata. Refused ones must give a reason and quote the version they were given.
 */
#include "config/semver.hpp"

#include <gtest/gtest.h>

namespace ravelin {
namespace {

TEST(SemVer, ParsesValidVersions) {
  struct Case {
    const char* text;
    SemVer expected;
  };
  // Leading zeros are refused only where a part is purely numeric and not build metadata, so "0A"
  // and "+001" pass. The last row is the largest 64-bit unsigned value; one more is refused in the
  // next test.
  const Case cases[] = {
      {"1.1.0", {1, 1, 0, "", ""}},
      {"0.0.0", {0, 0, 0, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.0.0-alpha", {1, 0, 0, "alpha", ""}},
      {"1.0.0-alpha.1.0", {1, 0, 0, "alpha.1.0", ""}},
      {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
      {"1.0.0-0A.is.legal", {1, 0, 0, "0A.is.legal", ""}},
      {"1.0.0+001", {1, 0, 0, "", "001"}},
      {"1.0.0-rc.1+build.1-a", {1, 0, 0, "rc.1", "build.1-a"}},
      {"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = parse_semver(c.text);
    ASSERT_TRUE(v.has_value()) << v.error().message;
    EXPECT_EQ(*v, c.expected);
  }
}

TEST(SemVer, RejectsInvalidVersionsWithAReason) {
  struct Case {
    const char* text;
    const char* reason;  // part of the error text
  };
  // Rows that break two rules at once fix which one is reported: "+1.1.0" fails on its shape, but
  // " 1.1.0" on its major number. Only the first plus sign starts the build metadata, so "a+b" is
  // reported as one bad identifier.
  const Case cases[] = {
      {"", "MAJOR.MINOR.PATCH"},
      {"1.1", "MAJOR.MINOR.PATCH"},
      {"1.1.0.0", "MAJOR.MINOR.PATCH"},
      {"01.1.0", "major version \"01\" has a leading zero"},
      {"1.01.0", "minor version \"01\" has a leading zero"},
      {"1.1.00", "patch version \"00\" has a leading zero"},
      {"1.x.0", "minor version \"x\" is not a number"},
      {"1..0", "minor version \"\" is not a number"},
      {" 1.1.0", "major version \" 1\" is not a number"},
      {"+1.1.0", "MAJOR.MINOR.PATCH"},
      {"18446744073709551616.0.0", "too large"},
      {"1.0.0-", "pre-release has an empty identifier"},
      {"1.0.0-a..b", "pre-release has an empty identifier"},
      {"1.0.0-01", "pre-release identifier \"01\" has a leading zero"},
      {"1.0.0-a_b", "pre-release identifier \"a_b\""},
      {"1.0.0+", "build metadata has an empty identifier"},
      {"1.0.0+a+b", "build metadata identifier \"a+b\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = parse_semver(c.text);
    // Must stop the case here, since error() may be read only when there is no value.
    ASSERT_FALSE(v.has_value());
    EXPECT_NE(v.error().message.find(c.reason), std::string::npos) << v.error().message;
    EXPECT_NE(v.error().message.find(std::string("\"") + c.text + "\""), std::string::npos)
        << "the error names the version: " << v.error().message;
  }
}

}  // namespace
}  // namespace ravelin

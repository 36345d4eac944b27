/*
 * Checks the text form of the remembered window geometry in both directions, and the loading of it
 * from disk. The text is one object keyed by window label, where an entry needs ten members and
 * may add "position_known". Most cases start from one good entry, kept both as text and as a
 * value, and edit the text to introduce a single difference. Parsing refuses a faulty text as a
 * whole, and loading turns that refusal into an empty table.
 */
#include "geometry/geometry_file.hpp"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "unit/geometry/test_helpers.hpp"

namespace ravelin {
namespace {

// A file with one entry "main"; `members` replaces the ten members when given.
std::string file_with(const std::string& members) { return R"({"main": {)" + members + "}}"; }

// The numbers all differ, so that replace() can find a member by its value alone. Keep them
// distinct when editing, or a case may change the wrong member.
const std::string good_members =
    R"("width": 1200, "height": 800, "x": 360, "y": 140, "prev_x": 352, "prev_y": 136,
       "maximized": false, "visible": true, "decorated": true, "fullscreen": false)";

// The same entry as a value, in the order of the members above. The trailing position_known is
// left at its default, which the reading tests below match with a known position.
const WindowGeometry good_entry{1200, 800, 360, 140, 352, 136, false, true, true, false};

// Changes the first occurrence only. If `from` is missing, find() returns npos and
// std::string::replace throws, so a case that no longer matches good_members fails instead of
// testing unchanged text.
std::string replace(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(ParseGeometry, RejectsTheWholeFileForAnyFault) {
  struct Case {
    const char* fault;
    std::string text;
  };
  // Begins with a comma so that it can follow the "main" entry, and follow itself to make the
  // duplicate label.
  const std::string other_label = R"(, "other": {)" + good_members + "}";
  // Each range row is one step outside: 4294967296 is 2^32, 2147483648 is 2^31, and -2147483649 is
  // one below the smallest int32. "1.0" and "1e3" are whole numbers, yet refused, because the way
  // a number is written counts too. The missing member is cut together with its comma, so the text
  // stays well formed and only the absence can be at fault.
  const Case cases[] = {
      {"missing member", file_with(replace(good_members, R"(, "prev_y": 136)", ""))},
      {"duplicate member", file_with(good_members + R"(, "x": 1)")},
      {"duplicate key inside an unknown member",
       file_with(good_members + R"(, "extra": {"a": 1, "a": 2})")},
      {"duplicate label", R"({"main": {)" + good_members + "}" + other_label + other_label + "}"},
      {"string for a number", file_with(replace(good_members, "1200", R"("1200")"))},
      {"boolean for a number", file_with(replace(good_members, "360", "true"))},
      {"number for a boolean",
       file_with(replace(good_members, R"("visible": true)", R"("visible": 1)"))},
      {"null member", file_with(replace(good_members, "800", "null"))},
      {"object for a number", file_with(replace(good_members, "800", "{}"))},
      {"negative width", file_with(replace(good_members, "1200", "-1"))},
      {"width beyond 32 bits", file_with(replace(good_members, "1200", "4294967296"))},
      {"x beyond int32", file_with(replace(good_members, "360", "2147483648"))},
      {"prev_y below int32", file_with(replace(good_members, "136", "-2147483649"))},
      {"fraction", file_with(replace(good_members, "1200", "1.5"))},
      {"whole fraction", file_with(replace(good_members, "1200", "1.0"))},
      {"exponent", file_with(replace(good_members, "1200", "1e3"))},
      {"trailing content", file_with(good_members) + " x"},
      {"second object", file_with(good_members) + "{}"},
      // Appended, not prepended: at -O3 GCC 12 warns, wrongly, of an overlap (-Wrestrict).
      {"top level array", std::string("[").append(file_with(good_members)).append("]")},
      {"top level number", "1"},
      {"entry not an object", R"({"main": 1})"},
      {"number for whether the position is known", file_with(good_members + R"(, "position_known": 0)")},
      {"whether the position is known, twice",
       file_with(good_members + R"(, "position_known": false, "position_known": false)")},
      {"entry an array", R"({"main": []})"},
      {"malformed", R"({"main": {"width": 1200,)"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + ": " + c.text);
    EXPECT_EQ(parse_geometry(c.text), std::nullopt);
  }
}

TEST(ParseGeometry, ReadsEntriesAndSkipsUnknownMembers) {
  struct Case {
    const char* name;
    std::string text;
    GeometryEntries expected;
  };
  // The extremes row uses the last accepted values next to the refused ones above, and "-0" reads
  // as plain 0. The smallest int32 is written as -2147483647 - 1 because 2147483648 does not fit
  // in a 32-bit int. White space around the table is accepted, unlike other trailing content.
  const Case cases[] = {
      {"empty table", " {} \n", {}},
      {"unknown members of every kind",
       file_with(R"("extra": {"nested": [1, {"deep": 1.5}]}, )" + good_members +
                 R"(, "note": "text", "z": null, "f": 0.5, "list": [])") + "\r\n\t ",
       {{"main", good_entry}}},
      // Files without it come from versions that recorded every position as known.
      {"a position not known", file_with(good_members + R"(, "position_known": false)"),
       {{"main", {1200, 800, 360, 140, 352, 136, false, true, true, false, false}}}},
      {"a position known", file_with(good_members + R"(, "position_known": true)"), {{"main", good_entry}}},
      {"extremes of each range",
       R"({"a": {"width": 4294967295, "height": 0, "x": -2147483648, "y": 2147483647,
                 "prev_x": -0, "prev_y": -1, "maximized": true, "visible": false,
                 "decorated": false, "fullscreen": true},
           "b": {)" + good_members + "}}",
       {{"a", {4294967295u, 0, -2147483647 - 1, 2147483647, 0, -1, true, false, false, true}},
        {"b", good_entry}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_geometry(c.text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.expected);
  }
}

TEST(FormatGeometry, WritesTheFixedLayout) {
  EXPECT_EQ(format_geometry({}), "{}");
  // An exact comparison: member order, two-space indents and the absence of a final line break are
  // all part of the layout.
  EXPECT_EQ(format_geometry({{"main", good_entry}}),
            "{\n"
            "  \"main\": {\n"
            "    \"width\": 1200,\n"
            "    \"height\": 800,\n"
            "    \"x\": 360,\n"
            "    \"y\": 140,\n"
            "    \"prev_x\": 352,\n"
            "    \"prev_y\": 136,\n"
            "    \"maximized\": false,\n"
            "    \"visible\": true,\n"
            "    \"decorated\": true,\n"
            "    \"fullscreen\": false\n"
            "  }\n"
            "}");
  // A position that was never seen says so, after the ten members every version reads.
  WindowGeometry unplaced = good_entry;
  unplaced.position_known = false;
  // The first 209 characters run through "fullscreen": false, just as in the text above, so only
  // the addition is compared. Changing the length of a value in good_entry moves this offset.
  EXPECT_EQ(format_geometry({{"main", unplaced}}).substr(209), ",\n    \"position_known\": false\n  }\n}");
}

TEST(FormatGeometry, RoundTripsThroughTheReader) {
  // The second label needs its quotes escaped and carries a non-ASCII letter, and its entry has an
  // unknown position, so the optional member makes the round trip too.
  const GeometryEntries entries{
      {"main", good_entry},
      {"a \"quoted\" label \xC3\xA9",
       {4294967295u, 1, -2147483647 - 1, 2147483647, -5, 7, true, false, false, true, false}},
  };
  EXPECT_EQ(parse_geometry(format_geometry(entries)), entries);
  // Unknown members are read past and gone after the next write.
  EXPECT_EQ(format_geometry(*parse_geometry(file_with(good_members + R"(, "extra": 1)"))),
            format_geometry({{"main", good_entry}}));
}

TEST(LoadGeometryFile, ReadsWholeFilesAndIgnoresBadOnes) {
  testing::TempDir dir;
  // Returns the path, so that a call can be nested in the load. The temporary stream closes at the
  // end of its statement, which puts the text on disk before it is read; binary mode keeps the
  // line breaks as they are.
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir.path() / name, std::ios::binary) << text;
    return dir.path() / name;
  };
  // Larger than the read buffer, so it arrives in several pieces.
  GeometryEntries many;
  // A different width and label for each entry makes a lost, repeated or misplaced piece visible
  // in the comparison.
  for (std::uint32_t i = 0; i < 200; ++i) {
    WindowGeometry g;
    g.width = i;
    many.emplace("window-" + std::to_string(i), g);
  }
  // Guards the premise of the test: if the format became shorter than 24576 bytes, this would fail
  // rather than quietly stop covering a long read.
  ASSERT_GT(format_geometry(many).size(), 3 * 8192u);

  EXPECT_EQ(load_geometry_file(write("many.json", format_geometry(many))), many);
  EXPECT_EQ(load_geometry_file(dir.path() / "missing.json"), GeometryEntries{});
  // All 200 entries are complete here, but the stray comma after the closing brace still costs
  // every one of them.
  EXPECT_EQ(load_geometry_file(write("damaged.json", format_geometry(many) + ",")),
            GeometryEntries{});
  // A path that exists but is a folder gives an empty table, as a missing file does.
  EXPECT_EQ(load_geometry_file(dir.path()), GeometryEntries{});
}

}  // namespace
}  // namespace ravelin

/*
 * Pins the permission data the program ships with and the rules by which it is applied. The
 * catalogue lists areas, their operations and the entries that allow or refuse them;
 * make_permission_set turns a selection of these into grants and scopes, and check answers a
 * single request from that set. The first tests count and cross-check the data, the later ones ask
 * check about names, windows, web views and origins. Most use one shared set, while the test of
 * remote grants builds its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "permissions/catalogue.hpp"
#include "permissions/permission_set.hpp"

namespace ravelin {
namespace {

// Built on first use and kept until the program ends, so the tests may hold pointers into it and
// compare addresses.
const PermissionSet& table() {
  static const PermissionSet set = make_permission_set();
  return set;
}

// Counts granted operations, not grants: the map has one key per operation, however many grants
// stand behind it.
std::size_t granted_in(std::string_view area) {
  return static_cast<std::size_t>(std::ranges::count_if(
      table().grants, [&](const auto& kv) { return area_of(kv.first) == area; }));
}

TEST(PermissionCatalogue, HoldsEveryAreaWithItsOperationsAndEntries) {
  const Catalogue& catalogue = permission_catalogue();
  EXPECT_EQ(table().catalogue, &catalogue);

  struct Row {
    std::string_view area;
    // known counts the operations the area defines, granted those the shipped set allows. An area
    // may define operations and grant none, as geometry does with 3 and 0.
    std::size_t granted, known;
  };
  const Row rows[] = {{"core", 0, 0},      {"app", 8, 15},   {"event", 4, 4},
                      {"image", 5, 5},     {"menu", 22, 22}, {"path", 8, 8},
                      {"resources", 1, 1}, {"tray", 12, 12}, {"webview", 4, 18},
                      {"window", 28, 78},  {"links", 2, 3},  {"geometry", 0, 3}};
  // With equal sizes and every row found by name below, the catalogue can hold no area that is
  // missing from this table. It is an ASSERT because the sums further down mean little otherwise.
  ASSERT_EQ(catalogue.areas.size(), std::size(rows));
  std::size_t operations = 0, entries = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.area);
    const CatalogueArea* area = catalogue.area(row.area);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->operations.size(), row.known);
    EXPECT_EQ(granted_in(row.area), row.granted);
    for (const auto& op : area->operations) {
      SCOPED_TRACE(op);
      EXPECT_EQ(area_of(op), row.area);
      // Catches an operation listed twice, which the size check alone would miss if another one
      // had been dropped.
      EXPECT_EQ(std::ranges::count(area->operations, op), 1);
    }
    // Every bundle member names something that exists.
    for (const auto& member : area->default_bundle)
      EXPECT_FALSE(catalogue.resolve(member).empty()) << member;
    operations += area->operations.size();
    entries += area->entries.size();
  }
  // The sum of the known column. An allowing and a refusing entry for each of the 169 operations
  // make 338, so the total below leaves one entry beyond those pairs.
  EXPECT_EQ(operations, 169u);
  EXPECT_EQ(entries, 339u);
}

TEST(PermissionCatalogue, EachOperationHasOneAllowingAndOneRefusingEntry) {
  for (const auto& area : permission_catalogue().areas) {
    for (const auto& op : area.operations) {
      SCOPED_TRACE(op);
      // Both the kind and the operation must match, so entries without this operation are passed
      // over and a second entry of the same kind fails the test.
      auto entries_of = [&](EntryKind kind) {
        return std::ranges::count_if(area.entries, [&](const CatalogueEntry& e) {
          return e.kind == kind && e.operation == op;
        });
      };
      EXPECT_EQ(entries_of(EntryKind::allow), 1);
      EXPECT_EQ(entries_of(EntryKind::deny), 1);
    }
  }
}

TEST(PermissionCatalogue, BundlesResolveThroughTheCore) {
  const Catalogue& catalogue = permission_catalogue();
  const auto core = catalogue.resolve("core:default");
  // The granted column above adds up to 94; without the two operations of links, 92 remain for the
  // core bundle.
  EXPECT_EQ(core.size(), 92u);
  EXPECT_TRUE(std::ranges::all_of(core, [](auto* e) { return e->kind == EntryKind::allow; }));
  // All three geometry operations resolve here although none is granted: a bundle in the catalogue
  // has no effect until the set is built with it.
  EXPECT_EQ(catalogue.resolve("geometry:default").size(), 3u);
  EXPECT_EQ(catalogue.resolve("links:default").size(), 3u);  // two operations and the URL scope
  // Unknown areas and unknown entries resolve to an empty list, not to an error. The check of
  // bundle members above relies on this to find a misspelt name.
  EXPECT_TRUE(catalogue.resolve("nowhere:default").empty());
  EXPECT_TRUE(catalogue.resolve("window:allow-nothing").empty());
}

TEST(PermissionTable, GrantsTheMainWindowsLocalPagesOnly) {
  EXPECT_EQ(table().grants.size(), 94u);
  EXPECT_TRUE(table().refusals.empty());
  EXPECT_TRUE(table().operation_scopes.empty());
  // One grant per operation, tied to the window "main" and to local pages. The empty list of web
  // view labels sets no further condition, as the row with an empty web view name in the check
  // test shows.
  for (const auto& [op, grants] : table().grants) {
    SCOPED_TRACE(op);
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_TRUE(grants[0].local);
    EXPECT_EQ(grants[0].window_labels, std::vector<std::string>{"main"});
    EXPECT_TRUE(grants[0].webview_labels.empty());
    EXPECT_EQ(grants[0].scope_id, std::nullopt);
  }
}

TEST(PermissionTable, ScopesOnlyTheExternalOpeningArea) {
  ASSERT_EQ(table().area_scopes.size(), 1u);
  const Scope* scope = table().area_scope("links");
  ASSERT_NE(scope, nullptr);
  // Compared as a vector, so the order of the patterns is part of the expectation.
  const std::vector<ScopeEntry> expected{
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(scope->allow, expected);
  EXPECT_TRUE(scope->deny.empty());
  EXPECT_EQ(table().area_scope("window"), nullptr);
  // The grant for opening a URL carries no scope of its own, so the limit on addresses comes from
  // the area's scope alone.
  EXPECT_EQ(table().grant_scope(table().grants.at("links:open_external_url")[0]), nullptr);
}

// Names the shell's own areas and the plug-ins implement.
TEST(PermissionTable, KnowsTheImplementedOperations) {
  struct Row {
    std::string_view operation;
    bool granted;
  };
  const Row rows[] = {
      {"app:name", true},
      {"app:version", true},
      {"app:identifier", true},
      {"app:shell_version", true},
      {"app:bundle_type", true},
      {"app:supports_multiple_windows", true},
      {"app:register_listener", true},
      {"app:remove_listener", true},
      {"event:listen", true},
      {"event:unlisten", true},
      {"event:emit", true},
      {"event:emit_to", true},
      {"window:inner_size", true},
      {"window:outer_size", true},
      {"window:inner_position", true},
      {"window:outer_position", true},
      {"window:scale_factor", true},
      {"window:is_fullscreen", true},
      {"window:is_minimized", true},
      {"window:is_maximized", true},
      {"window:is_focused", true},
      {"window:is_decorated", true},
      {"window:is_resizable", true},
      {"window:is_visible", true},
      {"window:title", true},
      {"window:toggle_maximize", true},
      {"window:set_title", false},
      {"window:set_size", false},
      {"window:close", false},
      {"window:create", false},
      {"links:open_external_url", true},
      {"links:reveal_item_in_dir", true},
      {"links:open_path", false},
      {"geometry:save_window_state", false},
      {"geometry:restore_state", false},
      {"geometry:filename", false},
  };
  // The first member says whether the page is local, the second is its address.
  const RequestOrigin launcher{true, "ravelin://localhost/index.html"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.operation);
    const CatalogueArea* area = permission_catalogue().area(area_of(row.operation));
    ASSERT_NE(area, nullptr);
    // Separates a refused operation from an unknown one: those marked false must still be in the
    // catalogue, or a misspelt name would pass as refused.
    EXPECT_EQ(std::ranges::count(area->operations, row.operation), 1);
    EXPECT_EQ(table().check(row.operation, "main", "main", launcher).has_value(), row.granted);
  }
}

TEST(PermissionCheck, AdmitsOnlyExactNamesFromTheMainWindowsLocalPages) {
  const RequestOrigin local{true, "ravelin://localhost/index.html"};
  const RequestOrigin remote{false, "https://primary.ravelin.example/today"};
  struct Row {
    std::string_view operation, window, webview;
    // A reference to one of the two origins above, which must therefore be declared before the
    // rows and outlive them.
    const RequestOrigin& origin;
    bool allowed;
  };
  // Each refused row differs from an allowed one in a single point: the origin, the case of a
  // letter, a trailing space, a missing area or the window label. Labels are matched whole, so
  // "mainx" does not pass for "main", and a web view called "main" does not help a window called
  // "other".
  const Row rows[] = {
      {"app:name", "main", "main", local, true},
      {"app:name", "main", "", local, true},
      {"app:name", "main", "main", remote, false},
      {"links:open_external_url", "main", "main", remote, false},
      {"app:Name", "main", "main", local, false},
      {"App:name", "main", "main", local, false},
      {"app:name ", "main", "main", local, false},
      {"name", "main", "main", local, false},
      {"app:name", "Main", "main", local, false},
      {"app:name", "mainx", "main", local, false},
      {"app:name", "", "main", local, false},
      {"app:name", "other", "main", local, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.operation) + " window=" + std::string(row.window) +
                 " webview=" + std::string(row.webview) + " " + row.origin.url);
    const auto grants = table().check(row.operation, row.window, row.webview, row.origin);
    ASSERT_EQ(grants.has_value(), row.allowed);
    if (grants) {
      ASSERT_EQ(grants->size(), 1u);
      // Addresses are compared, not values: check hands out pointers to the grants inside the set,
      // so its result must not outlive the set.
      EXPECT_EQ((*grants)[0], &table().grants.at(std::string(row.operation))[0]);
    }
  }
}

TEST(PermissionCheck, MatchesRemoteGrantsByAddressAndHonoursRefusals) {
  PermissionSet set;
  Grant remote;
  remote.local = false;
  remote.remote_url_pattern = "https://*.example/*";
  remote.webview_labels = {"view-?"};
  set.grants["event:listen"] = {remote};
  // event:emit gets the very same grant as event:listen, so only the refusal can explain a
  // different answer. The key alone is enough; its value is left empty.
  set.grants["event:emit"] = set.grants["event:listen"];
  set.refusals["event:emit"] = {};

  EXPECT_TRUE(set.check("event:listen", "w", "view-1", {false, "https://a.example/x"}));
  EXPECT_FALSE(set.check("event:listen", "w", "view-1", {false, "https://a.test/x"}));
  // The address fits the pattern, but the page is marked local, and a remote grant does not cover
  // local pages.
  EXPECT_FALSE(set.check("event:listen", "w", "view-1", {true, "https://a.example/x"}));
  // Labels are patterns too: "?" stands for exactly one character, so "view-?" matches "view-1"
  // but not "view-10".
  EXPECT_FALSE(set.check("event:listen", "w", "view-10", {false, "https://a.example/x"}));
  EXPECT_FALSE(set.check("event:emit", "w", "view-1", {false, "https://a.example/x"}));
}

TEST(PermissionTexts, NameTheOperationAsSent) {
  EXPECT_EQ(refusal_text("window:set_title"), "Command window:set_title not allowed by ACL");
  EXPECT_EQ(refusal_text("App:Name"), "Command App:Name not allowed by ACL");
  EXPECT_EQ(not_found_text("hello"), "Command hello not found");

  struct Row {
    std::string_view operation, area;
    bool qualified;
  };
  // The area is the text before the first colon. ":b" and "hello" both give an empty area, and
  // only is_area_qualified tells them apart.
  const Row rows[] = {{"links:open_path", "links", true},
                      {"hello", "", false},
                      {"a:b:c", "a", true},
                      {":b", "", true},
                      {"", "", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.operation);
    EXPECT_EQ(is_area_qualified(row.operation), row.qualified);
    EXPECT_EQ(area_of(row.operation), row.area);
  }
}

}  // namespace
}  // namespace ravelin

/*
 * Runs the two operations of the links area against a fake port and checks which addresses and
 * paths reach it, and the exact error text when they do not. The fixture builds a command from the
 * program's own permission set, hands it to the operation, and the fake port records what was
 * opened or revealed or answers with a scripted error. Commands are built afresh for each run, so
 * a test may change the permission set or the port first. The last two tests leave the fixture out
 * and check the scope rules alone: how allow and deny entries combine, and which scopes a command
 * brings with it.
 */
#include "links/open_external_url.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "links/links_plugin.hpp"
#include "links/reveal_item.hpp"
#include "shell/path_rules.hpp"
#include "support/fake_port.hpp"

namespace ravelin {
namespace {

using nlohmann::json;

// The program's own table, and a command as the bridge hands it over after the
// launcher page's request passed the check.
class OpenExternalUrl : public ::testing::Test {
 protected:
  // The name is put together before the operation is moved from; the other way round it could come
  // out as "links:" alone.
  Command command(std::string operation, json args) const {
    Command c;
    c.name = "links:" + operation;
    c.operation = std::move(operation);
    c.args = std::move(args);
    c.window_label = "main";
    // A refused check leaves the command without grants instead of stopping the test, so the
    // operation itself still has to decide.
    c.grants = permissions.check(c.name, "main", "main", {true, "ravelin://localhost/"})
                   .value_or(std::vector<const Grant*>{});
    // Looked up on each call, so a scope that a test has put into the permission set counts from
    // its next run.
    c.area_scope = permissions.area_scope("links");
    return c;
  }

  // Any operation name other than "open_external_url" goes to the reveal operation, so a mistyped
  // name in a test would not be noticed here.
  Result<json> run(std::string operation, json args) {
    const auto c = command(std::move(operation), std::move(args));
    return c.operation == "open_external_url" ? open_external_url(port, permissions, c)
                                              : reveal_item_in_dir(port, permissions, c);
  }

  // GoogleTest makes a new fixture for each test, so a scope replaced or an error scripted in one
  // test does not reach another.
  PermissionSet permissions = make_permission_set();
  testing::FakePort port;
};

TEST_F(OpenExternalUrl, OpensOnlyAddressesTheScopeAdmits) {
  struct Row {
    json args;
    std::string refusal;  // empty: opened
  };
  const Row rows[] = {
      {{{"url", "mailto:someone@example.com"}}, ""},
      {{{"url", "tel:+441234567890"}}, ""},
      {{{"url", "http://a.example/"}}, ""},
      {{{"url", "https://a.example/path?q=1#frag"}}, ""},
      {{{"url", "https://a.example/"}, {"with", nullptr}}, ""},
      {{{"url", "file:///etc/passwd"}}, "Not allowed to open url file:///etc/passwd"},
      {{{"url", "ftp://a.example/"}}, "Not allowed to open url ftp://a.example/"},
      {{{"url", "data:text/html,hi"}}, "Not allowed to open url data:text/html,hi"},
      {{{"url", "javascript:alert(1)"}}, "Not allowed to open url javascript:alert(1)"},
      {{{"url", "HTTPS://x"}}, "Not allowed to open url HTTPS://x"},
      {{{"url", "https:x"}}, "Not allowed to open url https:x"},
      {{{"url", " https://x"}}, "Not allowed to open url  https://x"},
      {{{"url", ""}}, "Not allowed to open url "},
      {{{"url", "https://a.example/"}, {"with", "firefox"}},
       "Not allowed to open url https://a.example/ with firefox"},
      {{{"url", "file:///x"}, {"with", ""}}, "Not allowed to open url file:///x with "},
      // Hostile addresses that a glob's "*" would let through: more than one address for
      // a handler that splits its command line, or more than a command line holds.
      {{{"url", "https://a.example/ --new-window file:///etc"}},
       "Not allowed to open url https://a.example/ --new-window file:///etc"},
      {{{"url", "https://a.example/\nfile:///etc/passwd"}},
       "Not allowed to open url https://a.example/\nfile:///etc/passwd"},
      {{{"url", "mailto:a@b.example?body=x\r\nBcc: c@d.example"}},
       "Not allowed to open url mailto:a@b.example?body=x\r\nBcc: c@d.example"},
      {{{"url", "tel:1\t2"}}, "Not allowed to open url tel:1\t2"},
      {{{"url", std::string("https://a.example/\0x", 20)}},
       "Not allowed to open url " + std::string("https://a.example/\0x", 20)},
      {{{"url", "https://a.example/\x7f"}}, "Not allowed to open url https://a.example/\x7f"},
      {{{"url", "https://a.example/" + std::string(8192, 'a')}},
       "Not allowed to open url https://a.example/" + std::string(8192, 'a')},
      {{{"url", "https://a.example/" + std::string(8192 - 18, 'a')}}, ""},  // the longest admitted
  };
  for (const Row& row : rows) {
    // Cut to 200 characters so that the rows with some 8000 do not flood a failure report.
    SCOPED_TRACE(row.args.dump().substr(0, 200));
    // The port is shared by all rows, so what an earlier row opened has to go before this one is
    // judged.
    port.opened.clear();
    const auto result = run("open_external_url", row.args);
    if (row.refusal.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error().message;
      // Success carries no data: the page gets JSON null.
      EXPECT_EQ(*result, json(nullptr));
      EXPECT_EQ(port.opened, std::vector<std::string>{row.args["url"].get<std::string>()});
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().message, row.refusal);
      EXPECT_TRUE(port.opened.empty());
    }
  }
}

// A wrong shape is told apart from a refused address by its message. A null "url", and an argument
// list that is an array, count as a missing key; a value of another type is reported with the type
// found. An optional "with" is checked too: null passes, but true is an error even beside a good
// address.
TEST_F(OpenExternalUrl, RefusesMalformedRequestsWithTheArgumentError) {
  struct Row {
    json args;
    std::string error;
  };
  const std::string prefix = "invalid args for command open_external_url: ";
  const Row rows[] = {
      {json::object(), prefix + "missing required key url"},
      {{{"url", nullptr}}, prefix + "missing required key url"},
      {{{"href", "https://a.example/"}}, prefix + "missing required key url"},
      {json::array({"https://a.example/"}), prefix + "missing required key url"},
      {{{"url", 42}}, prefix + "invalid type for key url: expected a string, got number"},
      {{{"url", {{"href", "https://a.example/"}}}},
       prefix + "invalid type for key url: expected a string, got object"},
      {{{"url", "https://a.example/"}, {"with", true}},
       prefix + "invalid type for key with: expected a string, got boolean"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.dump());
    const auto result = run("open_external_url", row.args);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, row.error);
  }
  // One check after the loop is enough, since no row may open anything.
  EXPECT_TRUE(port.opened.empty());
}

// The address is one the scope admits, so the error can only come from the port. It must arrive
// without a prefix such as "Not allowed to open url".
TEST_F(OpenExternalUrl, PassesTheSystemsFailureOnUnchanged) {
  port.open_error = Error{"No application is associated with the specified file (os error 1155)"};
  const auto result = run("open_external_url", {{"url", "tel:+441234"}});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message,
            "No application is associated with the specified file (os error 1155)");
}

// Any other operation ("open_path", "Open_external_url", "") is left to the bridge, which
// answers it as unknown; starting a handler never runs on the loop thread.
TEST(LinksArea, IsTwoRowsOnThePoolAndNothingElse) {
  const auto areas = LinksPlugin().areas();
  // Stops the test here if the area is missing, since areas[0] is read next.
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0].name, "links");
  std::vector<std::string_view> names;
  for (const auto& op : areas[0].operations) {
    names.push_back(op.name);
    EXPECT_EQ(op.thread, CommandThread::pool) << op.name;
  }
  // Compares names and order, so adding, renaming or moving an operation means changing this list
  // too.
  EXPECT_EQ(names, (std::vector<std::string_view>{"open_external_url", "reveal_item_in_dir"}));
}

TEST_F(OpenExternalUrl, RevealsOnlyAbsolutePathsThatAPathScopeAdmits) {
  // Paths as this system writes them: "/home/u/..." or "C:\home\u\...".
  const bool windows = native_path_style == PathStyle::windows;
  const auto path = [&](std::string text) {
    if (!windows) return text;
    std::ranges::replace(text, '/', '\\');
    return "C:" + text;
  };
  const std::string report = path("/home/u/report.pdf");

  // The program's own scope holds addresses only: it reveals nothing.
  const auto refused = run("reveal_item_in_dir", {{"path", report}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "Not allowed to reveal path " + report);

  // A scope with path entries admits what they match, after ".." is resolved.
  Scope paths;
  paths.allow = {{{"path", path("/home/u/*")}}};
  paths.deny = {{{"path", path("/home/u/secret/*")}}};
  // Replaces the program's own scope for the rest of this test; the runs below pick it up because
  // each builds its command anew.
  permissions.area_scopes["links"] = paths;
  struct Row {
    json args;
    std::string error;  // empty: revealed
  };
  // "/home/u/../v/x" begins like an admitted path but resolves to "/home/v/x", which no entry
  // matches, and the refusal names the resolved path. A relative path is an argument error, not a
  // scope refusal.
  const Row rows[] = {
      {{{"path", report}}, ""},
      {{{"path", path("/home/u/secret/key")}}, "Not allowed to reveal path " + path("/home/u/secret/key")},
      {{{"path", path("/home/u/../v/x")}}, "Not allowed to reveal path " + path("/home/v/x")},
      {{{"path", "report.pdf"}}, "invalid args for command reveal_item_in_dir: the path must be absolute: report.pdf"},
      {json::object(), "invalid args for command reveal_item_in_dir: missing required key path"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args.dump());
    const auto result = run("reveal_item_in_dir", row.args);
    EXPECT_EQ(result.has_value() ? "" : result.error().message, row.error);
  }
  // The list is not cleared between runs, so a single entry shows that neither the refusal at the
  // start nor any failing row revealed something.
  EXPECT_EQ(port.revealed, std::vector<std::filesystem::path>{std::filesystem::u8path(report)});
  // Set only now, as it would have made the admitted row above fail. The path is still admitted,
  // so the message is the port's own.
  port.reveal_error = Error{"no file manager (os error 2)"};
  const auto failed = run("reveal_item_in_dir", {{"path", report}});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message, "no file manager (os error 2)");
}

// An address is admitted when at least one scope allows it and none denies it, whatever their
// order. "tel:1" fails against the area alone but passes once the grant's "tel:*" is added, and
// the area's denial of blocked.example holds even with the grant listed first.
TEST(UrlScope, DenialsWinAndEveryApplicableScopeCounts) {
  const Scope area{.allow = {{{"url", "https://*"}}},
                   .deny = {{{"url", "https://blocked.example/*"}}}};
  const Scope grant{.allow = {{{"url", "tel:*"}}}, .deny = {}};
  const Scope grant_denying{.allow = {}, .deny = {{{"url", "https://a.example/private*"}}}};
  // An entry without a "url" pattern matches no address, rather than every one.
  const Scope without_pattern{.allow = {{{"scheme", "https"}}}, .deny = {}};
  struct Row {
    std::vector<const Scope*> scopes;
    std::string url;
    bool admitted;
  };
  // The last row has no scopes at all: nothing allows the address, so it is refused.
  const Row rows[] = {
      {{&area}, "https://a.example/", true},
      {{&area}, "https://blocked.example/x", false},
      {{&area}, "tel:1", false},
      {{&area, &grant}, "tel:1", true},
      {{&grant, &area}, "https://blocked.example/x", false},
      {{&area, &grant_denying}, "https://a.example/private/1", false},
      {{&area, &grant_denying}, "https://a.example/public", true},
      {{&without_pattern}, "https://a.example/", false},
      {{}, "https://a.example/", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url + " against " + std::to_string(row.scopes.size()) + " scope(s)");
    EXPECT_EQ(url_in_scope(row.scopes, {row.url, std::nullopt}), row.admitted);
  }
}

// The unscoped grant adds nothing, and neither does the one whose id, 8, has no entry in the
// permission set. That leaves the area's scope followed by scope 7, though the scoped grant stands
// second in the list.
TEST(UrlScope, TakesTheGrantsOwnScopesAfterTheAreas) {
  PermissionSet permissions;
  permissions.operation_scopes[7] = Scope{.allow = {{{"url", "tel:*"}}}, .deny = {}};
  Grant scoped, unscoped;
  scoped.scope_id = 7;
  Grant dangling;
  dangling.scope_id = 8;
  const Scope area;
  Command command;
  command.area_scope = &area;
  command.grants = {&unscoped, &scoped, &dangling};
  // Compares pointers, so the result must refer to the scopes themselves and not to copies.
  EXPECT_EQ(command_scopes(command, permissions),
            (std::vector<const Scope*>{&area, &permissions.operation_scopes[7]}));
}

}  // namespace
}  // namespace ravelin

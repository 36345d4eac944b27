/*
 * Sends page requests through the whole shell, run on a fake port, and checks what comes back. The
 * fixture's run() builds the shell with a recording plug-in and the page areas, calls the test's
 * body on the loop thread once the window exists, then closes the window so that the shell ends. A
 * body hands its request to the window's message handler, directly or through send(), and looks at
 * the answer, the log, the plug-in or the scripts the window was given. The key and the plug-in
 * pointer are set by run(), so requests are built inside the body.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <regex>
#include <set>
#include <stdexcept>

#include "integration/shell_harness.hpp"

namespace ravelin::testing {
namespace {

using nlohmann::json;

// Runs the shell on the fake port; `body` runs on the loop thread once `main` exists.
struct BridgeFixture : ::testing::Test {
  FakePort port;
  std::vector<std::string> journal;
  // Not owned: the plug-in is moved into the builder, which is local to run(), so the pointer is
  // for use while run() is going on.
  RecordingPlugin* links = nullptr;
  // The rows of the recording plug-in's "links" area.
  std::vector<Operation> links_rows{RecordingPlugin::row("open_external_url")};
  // Empty until run() has read it from the bridge; a request built earlier would carry no key.
  std::string key;

  // Returns after the shell has ended, so a test can check afterwards what its handlers recorded.
  // Handlers and rows that differ from the defaults are set in the body, or in links_rows before
  // the call.
  void run(const std::function<void()>& body) {
    App::Builder builder;
    auto plugin = std::make_unique<RecordingPlugin>("links", journal);
    links = plugin.get();
    links->area = "links";
    // A copy: later changes to links_rows have no effect, and a body that wants another row
    // changes links->operations.
    links->operations = links_rows;
    builder.plugin(std::move(plugin)).plugin(std::make_unique<PageAreasPlugin>());
    port.after_ready = [&](FakePort& p) {
      key = links->app->bridge().key();
      body();
      // Without this the shell would go on running. A failed ASSERT in the body leaves just the
      // body's lambda, so the close is still requested.
      p.window("main")->request_close();
    };
    // A start-up error has no exit code and becomes -1, which fails the comparison with 0.
    ASSERT_EQ(builder.run(test_context(), port).value_or(-1), 0);
  }

  // The message as the page interface forms it: key, command and arguments. The members are
  // written out sorted by name, so the key comes last; tests that need it in front write the text
  // by hand.
  json request(const std::string& cmd, json args = json::object()) {
    return {{"key", key}, {"cmd", cmd}, {"args", std::move(args)}};
  }
};

// An answer has three forms: empty for a dropped request, an error text, or a result as JSON text.
// Success and a dropped request both read as "<no error>" here, so tests that must tell them apart
// look at the answer itself.
std::string error_of(const BridgeAnswer& a) { return a && !a->has_value() ? a->error() : "<no error>"; }
// The result is parsed, so a command that returns null compares equal to nullptr, while a refused
// or dropped one gives "<no result>".
json result_of(const BridgeAnswer& a) { return a && a->has_value() ? json::parse(a->value()) : json("<no result>"); }

TEST_F(BridgeFixture, TheKeyIsTwentyZ85CharactersWrittenIntoThePageScript) {
  run([&] {
    // Z85 writes four bytes as five characters, so twenty of them carry 16 bytes. The set has
    // neither quotes nor backslashes, so the key can stand in a JSON string or a script without
    // escaping, as the tests below rely on.
    EXPECT_TRUE(std::regex_match(key, std::regex(R"([0-9a-zA-Z.\-:+=^!/*?&<>()\[\]{}@%$#]{20})"))) << key;
    EXPECT_NE(port.setups[0].page_scripts[0].find('"' + key + '"'), std::string::npos);
  });
}

TEST_F(BridgeFixture, RequestsWithoutThisRunsKeyAreDroppedWithoutAnswerAndWithoutShowingKeys) {
  run([&] {
    // No key at all, a wrong key of the right length, a message that is no object, and a key that
    // is not a string.
    for (json body : {json{{"cmd", "app:name"}}, json{{"key", "wrong-key-0123456789"}, {"cmd", "app:name"}},
                      json("not an object"), json{{"key", 12}, {"cmd", "app:name"}}}) {
      SCOPED_TRACE(body.dump());
      ::testing::internal::CaptureStderr();
      // Two layers: the outer optional tells whether the responder was called, the inner one
      // whether it was given an answer. A dropped request still calls the responder, with nothing
      // in it.
      std::optional<BridgeAnswer> answer;
      port.setups[0].on_message({"main", "main", local_page, body.dump()}, [&](BridgeAnswer a) { answer = a; });
      const std::string logged = ::testing::internal::GetCapturedStderr();
      ASSERT_TRUE(answer.has_value());
      EXPECT_FALSE(answer->has_value()) << "a dropped request got an answer";
      // One line in the log for each dropped request, and below, neither the real key nor the one
      // that was sent may appear in it.
      EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
      EXPECT_EQ(logged.find(key), std::string::npos);
      EXPECT_EQ(logged.find("wrong-key"), std::string::npos);
    }
  });
}

TEST_F(BridgeFixture, OversizedOrDeeplyNestedRequestsAreAnsweredWithAnErrorBeforeAnythingParsesThem) {
  run([&] {
    // Written as text because the place of the key matters here, and a json object would put it
    // after the arguments.
    const auto name_request = [&](const std::string& key_member, const std::string& args) {
      return "{" + key_member + R"("cmd":"app:name","args":{"x":)" + args + "}}";
    };
    const std::string with_key = R"("key":")" + key + R"(",)";
    const std::string mebibyte_text = '"' + std::string(1 << 20, 'a') + '"';
    // 200,000 characters, well under 1 MiB, so it is the depth that gets this one refused and not
    // the size.
    const std::string too_deep = std::string(100000, '[') + std::string(100000, ']');
    // From every page, the program's own and the service's: the page's call fails.
    for (const std::string& page : {local_page, remote_page}) {
      struct Case { std::string body, error; };
      const std::vector<Case> refused{
          {name_request(with_key, too_deep), "Request nested too deeply: at most 32 levels"},
          {name_request(with_key, mebibyte_text), "Request too large: at most 1 MiB"},
      };
      for (const auto& c : refused) {
        SCOPED_TRACE(page + ": " + c.error);
        ::testing::internal::CaptureStderr();
        std::optional<BridgeAnswer> answer;
        port.setups[0].on_message({"main", "main", page, c.body}, [&](BridgeAnswer a) { answer = a; });
        // A request refused with an error is not logged; the page learns of it from the answer.
        // The answer is there as soon as the handler returns, without running the loop.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(error_of(*answer), c.error);
      }
    }
    // Without this run's key where the page interface writes it, such a request is
    // dropped as any other without the key: not even the key is parsed out of it.
    struct Dropped { std::string body, logged; };
    // No key, a wrong key of the right length, and the right key behind the command. The last is
    // dropped as well, since in a request that is too large the key counts only at the front.
    const std::vector<Dropped> dropped{
        {name_request("", mebibyte_text), "bridge: a request larger than 1 MiB was dropped\n"},
        {name_request(R"("key":"wrong-key-0123456789",)", too_deep), "bridge: a request nested too deeply was dropped\n"},
        {R"({"cmd":"app:name","key":")" + key + R"(","args":{"x":)" + mebibyte_text + "}}",
         "bridge: a request larger than 1 MiB was dropped\n"},
    };
    for (const auto& c : dropped) {
      SCOPED_TRACE(c.logged);
      ::testing::internal::CaptureStderr();
      std::optional<BridgeAnswer> answer;
      port.setups[0].on_message({"main", "main", local_page, c.body}, [&](BridgeAnswer a) { answer = a; });
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.logged);
      ASSERT_TRUE(answer.has_value());
      EXPECT_FALSE(answer->has_value()) << "a dropped request got an answer";
    }

    json nested = json::object();
    // Twenty wrappings around an empty object make 21 levels, and the request around them makes
    // 22, within the limit of 32.
    for (int i = 0; i < 20; ++i) nested = json{{"n", nested}};
    EXPECT_EQ(result_of(send(port, local_page, request("app:name", nested))), make_shell_config().product_name)
        << "an ordinary nesting was refused";
    const std::string empty_text = name_request(with_key, R"("")");
    // The text with an empty string already counts its quotes, so filling up with the difference
    // gives exactly 1,048,576 bytes, the largest size that is let through.
    const std::string largest = name_request(with_key, '"' + std::string((1 << 20) - empty_text.size(), 'a') + '"');
    ASSERT_EQ(largest.size(), 1u << 20);
    std::optional<BridgeAnswer> answer;
    port.setups[0].on_message({"main", "main", local_page, largest}, [&](BridgeAnswer a) { answer = a; });
    port.pump_until([&] { return answer.has_value(); }, std::chrono::seconds(5));
    // If no answer came in time, the empty answer put in its place reads as "<no result>" and
    // fails the comparison.
    EXPECT_EQ(result_of(answer.value_or(std::nullopt)), "Ravelin") << "a request of exactly 1 MiB was refused";
  });
}

// A page's text may hold lone UTF-16 surrogates, escaped by JSON.stringify or raw; such
// a request cannot be parsed, and with this run's key its call fails at once.
TEST_F(BridgeFixture, RequestsThatAreNotJsonTextFailWithTheirTextOrAreDroppedWithoutTheKey) {
  run([&] {
    // An escaped lone surrogate, the same surrogate as raw bytes, and a string without its closing
    // quote, which swallows the braces after it.
    for (const std::string& bad : {std::string(R"("\ud800")"), std::string("\"\xED\xA0\x80\""), std::string("\"a")}) {
      const std::string tail = R"("cmd":"app:name","args":{"x":)" + bad + "}}";
      struct Case { std::string body, error, logged; };
      // The same text with and without the key: the first gets an error and leaves no log line,
      // the second is dropped and logged.
      const std::vector<Case> cases{
          {R"({"key":")" + key + R"(",)" + tail, "invalid request: not JSON text", ""},
          {"{" + tail, "<no error>", "bridge: a request that is not JSON text was dropped\n"},
      };
      for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        ::testing::internal::CaptureStderr();
        std::optional<BridgeAnswer> answer;
        // Sent from the remote page, which has no permission for this command: the error about the
        // text shows that the reading comes before the permission check.
        port.setups[0].on_message({"main", "main", remote_page, c.body}, [&](BridgeAnswer a) { answer = a; });
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.logged);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(error_of(*answer), c.error);
      }
    }
  });
}

TEST_F(BridgeFixture, TheShellsAreasAnswerAtOnceWhileAPoolCommandIsStillRunning) {
  // Keeps the pool command busy until the body has had its other answers. Declared outside run(),
  // so it outlives the command that waits on it.
  std::promise<void> release;
  std::optional<bool> pool_command_on_loop;
  run([&] {
    links->on_command = [&](const Command&) -> Result<json> {
      pool_command_on_loop = port.on_loop_thread();
      // The time limit keeps a failed test from hanging. A promise gives out its future once, so
      // this handler is good for a single request.
      release.get_future().wait_for(std::chrono::seconds(5));
      return json("opened");
    };
    std::optional<BridgeAnswer> opened;
    port.setups[0].on_message({"main", "main", local_page, request("links:open_external_url").dump()},
                              [&](BridgeAnswer a) { opened = std::move(a); });
    // One request for each of three areas of the shell. The loop is not run in between, so an
    // answer that needed the pool or a later turn of the loop would be missing.
    for (const json& body : {request("app:name"), request("window:is_visible"), request("event:emit", {{"event", "e"}})}) {
      SCOPED_TRACE(body.dump());
      std::optional<BridgeAnswer> answer;
      port.setups[0].on_message({"main", "main", local_page, body.dump()}, [&](BridgeAnswer a) { answer = std::move(a); });
      // Three checks in one: the responder was called, the request was not dropped, and the answer
      // is a result and not an error.
      ASSERT_TRUE(answer && *answer && (*answer)->has_value()) << "not answered at once on the loop thread";
    }
    EXPECT_FALSE(opened.has_value());
    release.set_value();
    // The command ends on a pool thread, but its answer arrives through the loop, which therefore
    // has to be run.
    port.pump_until([&] { return opened.has_value(); }, std::chrono::seconds(5));
    EXPECT_EQ(result_of(opened.value_or(std::nullopt)), "opened");
  });
  // Fails as well when the command did not run, since the optional is then empty.
  EXPECT_EQ(pool_command_on_loop, false);
}

TEST_F(BridgeFixture, APluginsCommandRunsOnTheThreadItsRowNames) {
  run([&] {
    for (auto thread : {CommandThread::loop, CommandThread::pool}) {
      // Changed while the shell is running, so the test counts on the row being read at each
      // request and not once at start-up.
      links->operations[0].thread = thread;
      std::optional<bool> on_loop;
      links->on_command = [&](const Command&) -> Result<json> {
        on_loop = port.on_loop_thread();
        return json(nullptr);
      };
      EXPECT_EQ(result_of(send(port, local_page, request("links:open_external_url"))), nullptr);
      EXPECT_EQ(on_loop, thread == CommandThread::loop);
    }
  });
}

// The body sends the request and returns, and run() then closes the window. Its destroyed
// notification releases the command, so the command finishes after the window is gone, and run()
// must not return before that.
TEST_F(BridgeFixture, ClosingWhileAPoolCommandRunsEndsOnceTheCommandIsDone) {
  std::promise<void> closed;
  std::atomic<bool> done{false};
  run([&] {
    links->on_command = [&](const Command&) -> Result<json> {
      closed.get_future().wait_for(std::chrono::seconds(5));
      done = true;
      return json(nullptr);
    };
    port.window("main")->add_listener([&](const WindowEvent& e) {
      // Destroyed comes once for a window; a second set_value() on the promise would throw.
      if (e.kind == WindowEventKind::destroyed) closed.set_value();
    });
    port.setups[0].on_message({"main", "main", local_page, request("links:open_external_url").dump()},
                              [](BridgeAnswer) {});
  });
  EXPECT_TRUE(done) << "the command was cut short at exit";
}

TEST_F(BridgeFixture, LocalPagesReadTheApplicationsIdentity) {
  const ShellConfig config = make_shell_config();
  run([&] {
    EXPECT_EQ(result_of(send(port, local_page, request("app:name"))), config.product_name);
    EXPECT_EQ(result_of(send(port, local_page, request("app:version"))), config.version);
    EXPECT_EQ(result_of(send(port, local_page, request("app:identifier"))), config.identifier);
  });
}

TEST_F(BridgeFixture, RefusalsAndUnknownOperationsGetTheirExactTexts) {
  struct Case { std::string page, cmd, text; };
  // Permission is checked before the command is looked up. From the remote page even the unknown
  // "greet" is not allowed, while the local page is told that it is not found. Names are matched
  // by case, so "APP:name" is refused.
  const std::vector<Case> cases{
      {remote_page, "app:name", "Command app:name not allowed by ACL"},
      {remote_page, "event:listen", "Command event:listen not allowed by ACL"},
      {remote_page, "window:inner_size", "Command window:inner_size not allowed by ACL"},
      {remote_page, "links:open_external_url", "Command links:open_external_url not allowed by ACL"},
      {remote_page, "greet", "Command greet not allowed by ACL"},
      {local_page, "window:set_title", "Command window:set_title not allowed by ACL"},
      {local_page, "window:close", "Command window:close not allowed by ACL"},
      {local_page, "geometry:save_window_state", "Command geometry:save_window_state not allowed by ACL"},
      {local_page, "APP:name", "Command APP:name not allowed by ACL"},
      {local_page, "greet", "Command greet not found"},
  };
  // Counts calls of the plug-in's handler, so a command that was refused in its answer but run all
  // the same would show.
  int reached = 0;
  run([&] {
    links->on_command = [&](const Command&) -> Result<json> { ++reached; return json(nullptr); };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.page + " " + c.cmd);
      EXPECT_EQ(error_of(send(port, c.page, request(c.cmd, {{"url", "https://x.example/"}}))), c.text);
    }
  });
  EXPECT_EQ(reached, 0) << "a refused command reached the plug-in";
}

TEST_F(BridgeFixture, AllowedCommandsReachTheirPluginWithTheAreaScope) {
  // A copy of the command, kept so that it can be checked after the shell has ended.
  std::optional<Command> seen;
  run([&] {
    links->on_command = [&](const Command& c) -> Result<json> {
      seen = c;
      return json("opened");
    };
    EXPECT_EQ(result_of(send(port, local_page, request("links:open_external_url", {{"url", "https://a.example/"}}))),
              "opened");
  });
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->operation, "open_external_url");
  EXPECT_EQ(seen->args["url"], "https://a.example/");
  ASSERT_NE(seen->area_scope, nullptr);
  // The number of allow entries the permission set has for the links area; adding one there
  // changes this count.
  EXPECT_EQ(seen->area_scope->allow.size(), 4u);
}

TEST_F(BridgeFixture, ACommandThatThrowsFailsWithItsTextAndTheNextCommandsAreStillAnswered) {
  run([&] {
    links->on_command = [](const Command& c) -> Result<json> {
      // A missing member read through a const object is undefined: ask with a default.
      const std::string how = c.args.value("throw", "");
      if (how == "error") throw std::runtime_error("the handler broke");
      // Not a std::exception, so there is no text to pass on, and the answer is a general one with
      // the command's name.
      if (how == "other") throw 7;
      return json("opened");
    };
    // Both ways of running a command have to catch what it throws. The plain request at the end of
    // each round shows that the thread still takes work.
    for (auto thread : {CommandThread::pool, CommandThread::loop}) {
      SCOPED_TRACE(thread == CommandThread::pool ? "on the pool" : "on the loop thread");
      links->operations[0].thread = thread;
      EXPECT_EQ(error_of(send(port, local_page, request("links:open_external_url", {{"throw", "error"}}))),
                "the handler broke");
      EXPECT_EQ(error_of(send(port, local_page, request("links:open_external_url", {{"throw", "other"}}))),
                "Command links:open_external_url failed");
      EXPECT_EQ(result_of(send(port, local_page, request("links:open_external_url"))), "opened");
    }
  });
}

// The permission set grants this operation, but the fixture's only links row is open_external_url.
// So the request passes the check and fails at the lookup, with "not found" instead of "not
// allowed".
TEST_F(BridgeFixture, GrantedOperationsThatNoAreaHasAreNotFound) {
  run([&] {
    EXPECT_EQ(error_of(send(port, local_page, request("links:reveal_item_in_dir"))), "Command links:reveal_item_in_dir not found");
  });
}

TEST_F(BridgeFixture, WindowQueriesAnswerFromTheCallersWindow) {
  run([&] {
    auto w = port.window("main");
    w->inner = {1000, 700};
    w->maximized = true;
    EXPECT_EQ(result_of(send(port, local_page, request("window:inner_size"))), (json{{"width", 1000}, {"height", 700}}));
    EXPECT_EQ(result_of(send(port, local_page, request("window:is_maximized"))), true);
    EXPECT_EQ(result_of(send(port, local_page, request("window:title"))), make_shell_config().product_name);
    // Makes the fake window's own query fail, to show that its error text reaches the page
    // unchanged.
    w->failing.insert("inner_size");
    EXPECT_EQ(error_of(send(port, local_page, request("window:inner_size"))), "fake failure: inner_size");
  });
}

TEST_F(BridgeFixture, ThePageInterfaceOffersExactlyTheShellsOperationsAndTheyAreGranted) {
  run([&] {
    const std::string& script = port.setups[0].page_scripts[0];
    EXPECT_EQ(script.find("@RAVELIN_"), std::string::npos) << "a placeholder was left in the page script";
    std::set<std::string> offered, tabled;
    // Matches quoted names of the form area:operation, and the group leaves out the quotes.
    const std::regex command(R"re("([a-z]+:[a-z_]+)")re");
    for (std::sregex_iterator it(script.begin(), script.end(), command), end; it != end; ++it) offered.insert((*it)[1]);
    const auto permissions = make_permission_set();
    for (const auto& area : PageAreasPlugin().areas())
      for (const auto& op : area.operations) {
        const std::string name = std::string(area.name) + ":" + std::string(op.name);
        tabled.insert(name);
        // The script holds each pair of page function and command name as compact JSON, so the
        // dumped array has to occur in it word for word.
        EXPECT_NE(script.find(json::array({op.method, name}).dump()), std::string::npos) << name;
        EXPECT_TRUE(permissions.check(name, "main", "main", {true, local_page})) << name << " is not granted";
      }
    // Equality works both ways: no operation is missing from the script, and the script offers
    // none that the areas lack.
    EXPECT_EQ(offered, tabled);
  });
}

TEST_F(BridgeFixture, APluginsRowsWithAMethodGetAPageFunctionAndTheOthersAreLeftToItsScript) {
  // Set before run(), which copies the rows. The first row names a page function, "openIt", and
  // borrows the run function of a blank row; the second has none.
  links_rows = {{"open_external_url", "openIt", CommandThread::pool, RecordingPlugin::row("").run},
                RecordingPlugin::row("reveal_item_in_dir")};
  run([&] {
    const std::string& script = port.setups[0].page_scripts[0];
    EXPECT_NE(script.find(R"("links":[["openIt","links:open_external_url"]])"), std::string::npos);
    EXPECT_EQ(script.find("links:reveal_item_in_dir"), std::string::npos);
    // Left out of the page script, yet still answered when asked for by its name.
    EXPECT_EQ(result_of(send(port, local_page, request("links:reveal_item_in_dir"))), nullptr);
  });
}

TEST(BridgeAreas, TwoAreasOfOneNameAreAStartUpError) {
  FakePort port;
  std::vector<std::string> journal;
  auto clash = std::make_unique<RecordingPlugin>("clash", journal);
  // The same name as one of the areas of the page areas plug-in, which makes the clash.
  clash->area = "window";
  clash->operations = {RecordingPlugin::row("close")};
  App::Builder builder;
  builder.plugin(std::make_unique<PageAreasPlugin>()).plugin(std::move(clash));
  const auto status = builder.run(test_context(), port);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().message, "two page areas are named window");
  // The names are compared before any plug-in is set up or a window is made, so a failed start
  // leaves nothing to undo.
  EXPECT_TRUE(journal.empty()) << "a plug-in was set up";
  EXPECT_TRUE(port.setups.empty()) << "a window was made";
}

TEST_F(BridgeFixture, EventsReachTheListeningPages) {
  run([&] {
    // The answer is the listener's number, which unlisten needs later along with the event's name.
    auto id = result_of(send(port, local_page, request("event:listen", {{"event", "ping"}})));
    ASSERT_TRUE(id.is_number_unsigned()) << id;
    EXPECT_EQ(result_of(send(port, local_page, request("event:emit", {{"event", "ping"}, {"payload", {{"n", 1}}}}))),
              nullptr);
    auto w = port.window("main");
    ASSERT_EQ(w->scripts.size(), 1u);
    // An event reaches the page as a script run in its window, with the name and the payload
    // written as JSON. The guard in front makes it do nothing in a page without the interface.
    EXPECT_EQ(w->scripts[0], R"(window.ravelin && window.ravelin.__event("ping", {"n":1});)");
    send(port, local_page, request("event:unlisten", {{"event", "ping"}, {"eventId", id}}));
    // Errors about arguments name the operation without its area: "listen", not "event:listen".
    EXPECT_EQ(error_of(send(port, local_page, request("event:listen"))),
              "invalid args for command listen: missing required key event");
    EXPECT_EQ(error_of(send(port, local_page, request("event:emit_to", {{"event", "ping"}, {"target", 7}}))),
              "invalid args for command emit_to: invalid type for key target: expected a string, got number");
    send(port, local_page, request("event:emit", {{"event", "ping"}}));
    // Still the one script from the first emit: neither the refused requests nor the emit after
    // unlisten added another.
    EXPECT_EQ(w->scripts.size(), 1u) << "an event reached a page that stopped listening";
  });
}

TEST_F(BridgeFixture, ThePrivateOriginIsAnsweredFromTheAssetTable) {
  run([&] {
    std::optional<OriginResponse> response;
    // The root address, without a file name, has to give an HTML page. The answer may come after
    // the call has returned, so the loop is run until it is there.
    port.setups[0].on_origin_request("ravelin://localhost/", [&](OriginResponse r) { response = std::move(r); });
    port.pump_until([&] { return response.has_value(); }, std::chrono::seconds(5));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_NE(response->body.find("<html"), std::string::npos);
  });
}

}  // namespace
}  // namespace ravelin::testing

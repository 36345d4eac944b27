// Every operation the permission table grants to the program's own pages, called as the
// page would call it, against the fake port: each is answered, none is "not found", and
// what it answers is what the fake system holds.

#include <gtest/gtest.h>

#include <set>

#include "integration/shell_harness.hpp"
#include "links/links_plugin.hpp"
#include "support/temp_dir.hpp"

namespace ravelin::testing {
namespace {

using nlohmann::json;

// A call as a page makes it: the command, its arguments and what it answers, as JSON
// texts ("" for an answer that is checked elsewhere).
struct Call {
  std::string cmd, args, expected;
};

struct PageOperations : ::testing::Test {
  FakePort port;
  std::string key;
  std::map<std::string, BridgeAnswer> answers;  // by command, the last answer

  void run(const std::function<void()>& body) {
    App::Builder builder;
    builder.plugin(std::make_unique<LinksPlugin>());
    port.after_ready = [&](FakePort& p) {
      body();
      p.window("main")->request_close();
    };
    ASSERT_EQ(builder.run(test_context(), port).value_or(-1), 0);
  }

  BridgeAnswer call(const std::string& page, const std::string& cmd, const json& args) {
    const std::string& script = port.setups.at(0).page_scripts.at(0);
    const auto at = script.find("const KEY = \"") + 13;
    key = script.substr(at, 20);
    return send(port, page, {{"key", key}, {"cmd", cmd}, {"args", args}});
  }
};

std::string describe(const BridgeAnswer& a) {
  if (!a) return "<dropped>";
  return a->has_value() ? a->value() : "error: " + a->error();
}

std::vector<Call> calls(const std::filesystem::path& home) {
  const std::string monitor = R"({"name":"fake","position":{"x":0,"y":0},"size":{"width":1920,"height":1080},)"
                              R"("workArea":{"position":{"x":0,"y":0},"size":{"width":1920,"height":1040}},"scaleFactor":1.0})";
  return {
      {"app:name", "{}", R"("Ravelin")"},
      {"app:version", "{}", R"("1.1.0")"},
      {"app:identifier", "{}", R"("com.quillmoor.pos")"},
      {"app:shell_version", "{}", R"("1.0.0")"},
      {"app:bundle_type", "{}", "null"},
      {"app:supports_multiple_windows", "{}", "true"},
      {"app:register_listener", R"({"event":"exit-requested"})", "1"},
      {"app:remove_listener", R"({"event":"exit-requested","eventId":1})", "null"},
      {"event:listen", R"({"event":"ping"})", "2"},
      {"event:unlisten", R"({"event":"ping","eventId":2})", "null"},
      {"event:emit", R"({"event":"ping","payload":1})", "null"},
      {"event:emit_to", R"({"event":"ping","target":"main"})", "null"},
      {"window:get_all_windows", "{}", R"(["main"])"},
      {"window:scale_factor", "{}", "1.5"},
      {"window:inner_position", "{}", R"({"x":101,"y":120})"},
      {"window:outer_position", "{}", R"({"x":100,"y":100})"},
      {"window:inner_size", "{}", R"({"width":1000,"height":700})"},
      {"window:outer_size", "{}", R"({"width":1002,"height":721})"},
      {"window:is_fullscreen", "{}", "false"},
      {"window:is_minimized", "{}", "false"},
      {"window:is_maximized", "{}", "false"},
      {"window:is_focused", "{}", "true"},
      {"window:is_decorated", "{}", "true"},
      {"window:is_resizable", "{}", "true"},
      {"window:is_maximizable", "{}", "false"},
      {"window:is_minimizable", "{}", "true"},
      {"window:is_closable", "{}", "false"},
      {"window:is_visible", "{}", "true"},
      {"window:is_enabled", "{}", "true"},
      {"window:is_always_on_top", "{}", "true"},
      {"window:title", "{}", R"("Ravelin")"},
      {"window:theme", "{}", R"("dark")"},
      {"window:current_monitor", "{}", monitor},
      {"window:primary_monitor", "{}", monitor},
      {"window:available_monitors", "{}", "[" + monitor + R"(,{"name":"second","position":{"x":1920,"y":0},)"
                                          R"("size":{"width":1280,"height":1024},"workArea":{"position":{"x":1920,"y":0},)"
                                          R"("size":{"width":1280,"height":1000}},"scaleFactor":1.25}])"},
      {"window:monitor_from_point", R"({"x":2000,"y":10})", ""},
      {"window:cursor_position", "{}", R"({"x":40,"y":50})"},
      {"window:activity_name", "{}", "null"},
      {"window:scene_identifier", "{}", "null"},
      {"webview:get_all_webviews", "{}", R"([{"label":"main","windowLabel":"main"}])"},
      {"webview:webview_position", "{}", R"({"x":0,"y":0})"},
      {"webview:webview_size", "{}", R"({"width":1000,"height":700})"},
      {"webview:toggle_devtools", "{}", "false"},
      {"path:resolve_directory", R"({"directory":"appConfig","path":"a.json"})",
       json(home.string() + "/config/com.quillmoor.pos/a.json").dump()},
      {"path:resolve", R"({"paths":["/x","y/../z"]})", R"("/x/z")"},
      {"path:normalize", R"({"path":"/a//b/./c/.."})", R"("/a/b")"},
      {"path:join", R"({"paths":["a","b","../c"]})", R"("a/c")"},
      {"path:dirname", R"({"path":"/a/b/c.txt"})", R"("/a/b")"},
      {"path:extname", R"({"path":"/a/b/c.txt"})", R"(".txt")"},
      {"path:basename", R"({"path":"/a/b/c.txt","ext":".txt"})", R"("c")"},
      {"path:is_absolute", R"({"path":"/a"})", "true"},
      {"links:open_external_url", R"({"url":"https://example.com/"})", "null"},
      {"window:toggle_maximize", "{}", "null"},
  };
}

TEST_F(PageOperations, EveryGrantedOperationIsAnsweredWithWhatTheSystemHolds) {
  TempDir home;
  port.folders[KnownFolder::roaming_data] = home.path() / "config";
  port.cursor = Point{40, 50};
  port.display_list = std::vector<Display>{fake_display, {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1000}, 1.25, false, "second"}};
  const auto table = calls(home.path());
  std::set<std::string> called;
  run([&] {
    auto w = port.window("main");
    w->inner = {1000, 700};
    w->outer = {100, 100};
    w->scale = 1.5;
    w->focused = true;
    w->maximizable = false;
    w->closable = false;
    w->always_on_top = true;
    w->window_theme = "dark";
    for (const auto& c : table) {
      SCOPED_TRACE(c.cmd);
      called.insert(c.cmd);
      const auto answer = call(local_page, c.cmd, json::parse(c.args));
      ASSERT_TRUE(answer && answer->has_value()) << describe(answer);
      if (!c.expected.empty()) {
        EXPECT_EQ(json::parse(answer->value()), json::parse(c.expected));
      }
    }
    EXPECT_TRUE(w->maximized) << "toggling did not maximize the window";
    EXPECT_EQ(port.opened, std::vector<std::string>{"https://example.com/"});
  });
  std::set<std::string> granted;
  for (const auto& [name, grants] : make_permission_set().grants) granted.insert(name);
  std::set<std::string> missing;
  std::ranges::set_difference(granted, called, std::inserter(missing, missing.end()));
  const std::set<std::string> pending{"image", "menu", "tray", "resources"};
  std::erase_if(missing, [&](const std::string& name) {
    return pending.contains(std::string(area_of(name))) || name == "links:reveal_item_in_dir";
  });
  EXPECT_EQ(missing, std::set<std::string>{}) << "granted operations that no call above covers";
}

TEST_F(PageOperations, AServicePageIsRefusedEveryGrantedOperation) {
  run([&] {
    for (const auto& [name, grants] : make_permission_set().grants) {
      EXPECT_EQ(describe(call(remote_page, name, json::object())), "error: Command " + name + " not allowed by ACL");
    }
  });
}

}  // namespace
}  // namespace ravelin::testing

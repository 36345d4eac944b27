// Every operation the permission table grants to the program's own pages, called as the
// page would call it, against the fake port: each is answered, none is "not found", and
// what it answers is what the fake system holds.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <tuple>

#include "integration/shell_harness.hpp"
#include "links/links_plugin.hpp"
#include "shell/page_objects.hpp"
#include "shell/path_rules.hpp"
#include "support/temp_dir.hpp"

namespace ravelin::testing {
namespace {

using nlohmann::json;

// A call as a page makes it: the command, its arguments and what it answers, as JSON
// texts ("" for an answer that is checked elsewhere).
struct Call {
  // An expected JSON string that begins with "!" stands for a refusal: "!resource 2 not found"
  // means that the call must fail with the text "resource 2 not found".
  std::string cmd, args, expected;
};

// Runs an app with the links and page areas plugins on the fake port and speaks to it as a page
// would. call works only inside the body given to run, because it reads the key from the set-up of
// a window that already exists.
struct PageOperations : ::testing::Test {
  FakePort port;

  // The body runs once the app is ready, and the window is closed after it. A failed ASSERT in the
  // body returns from the body alone, so the close still happens and the run ends.
  void run(const std::function<void()>& body) {
    App::Builder builder;
    builder.plugin(std::make_unique<LinksPlugin>()).plugin(std::make_unique<PageAreasPlugin>());
    port.after_ready = [&](FakePort& p) {
      body();
      p.window("main")->request_close();
    };
    // A run that ends in an error has no status, so it is turned into -1, which cannot be mistaken
    // for the expected 0.
    ASSERT_EQ(builder.run(test_context(), port).value_or(-1), 0);
  }

  // Sends a request with this run's key, as the page script writes it.
  BridgeAnswer call(const std::string& page, const std::string& cmd, const json& args) {
    const std::string& script = port.setups.at(0).page_scripts.at(0);
    // The marker is 13 characters long, quote included, so the key starts 13 after its beginning;
    // the key itself is 20 characters. A change to that line of the page script or to the key's
    // length has to be followed here.
    const std::string key = script.substr(script.find("const KEY = \"") + 13, 20);
    return send(port, page, {{"key", key}, {"cmd", cmd}, {"args", args}});
  }
};

// Folds the three possible outcomes into one text, so a test can compare a single string: no
// answer at all, a value as JSON text, or an error.
std::string describe(const BridgeAnswer& a) {
  if (!a) return "<dropped>";
  return a->has_value() ? a->value() : "error: " + a->error();
}

// A path text as this system writes it.
std::string native(const std::string& posix, const std::string& windows) {
  return json(native_path_style == PathStyle::windows ? windows : posix).dump();
}

// The rows form one session and depend on their order. Listener ids and object ids are handed out
// as the calls run, so a new row that creates something shifts every later id. The default menu
// shows this: the last object before it is 9, and it gets 30 itself, because the objects made for
// it take 10 to 29 first. The tray icon is then 31.
std::vector<Call> calls(const std::filesystem::path& home, const std::string& picture) {
  // Serves for the current and the primary monitor and as the first entry of the list, so it has
  // to agree with fake_display.
  const std::string monitor = R"({"name":"fake","position":{"x":0,"y":0},"size":{"width":1920,"height":1080},)"
                              R"("workArea":{"position":{"x":0,"y":0},"size":{"width":1920,"height":1040}},"scaleFactor":1.0})";
  // Submenu 8 goes through these contents: created with 4, 5; append gives 4, 5, 6; prepend gives
  // 7, 4, 5, 6; remove takes 7 out again; insert at position 1 gives 4, 7, 5, 6; remove_at 0
  // answers with item 4 and leaves 7, 5, 6, which is what menu:items must list. Item 7 can be
  // inserted again because removing it from a menu does not close the object.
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
       json((home / "config" / "com.quillmoor.pos" / "a.json").string()).dump()},
      {"path:resolve", R"({"paths":["/x","y/../z"]})", native("/x/z", "\\x\\z")},
      {"path:normalize", R"({"path":"/a//b/./c/.."})", native("/a/b", "\\a\\b")},
      {"path:join", R"({"paths":["a","b","../c"]})", native("a/c", "a\\c")},
      {"path:dirname", R"({"path":"/a/b/c.txt"})", R"("/a/b")"},
      {"path:extname", R"({"path":"/a/b/c.txt"})", R"(".txt")"},
      {"path:basename", R"({"path":"/a/b/c.txt","ext":".txt"})", R"("c")"},
      {"path:is_absolute", R"({"path":"/a"})", "true"},
      {"links:open_external_url", R"({"url":"https://example.com/"})", "null"},
      {"window:toggle_maximize", "{}", "null"},
      // Pictures: ids count from 1 in the order things are made.
      {"image:from_bytes", R"({"bytes":[137,80,78,71]})", "1"},
      {"image:from_path", json{{"path", picture}}.dump(), "2"},
      {"image:from_rgba", R"({"rgba":[9,8,7,6,5,4,3,2],"width":2,"height":1})", "3"},
      {"image:rgba", R"({"rid":3})", "[9,8,7,6,5,4,3,2]"},
      {"image:size", R"({"rid":3})", R"({"width":2,"height":1})"},
      {"resources:close", R"({"rid":2})", "null"},
      {"image:size", R"({"rid":2})", R"("!resource 2 not found")"},
      // Menus.
      {"menu:create", R"({"kind":"MenuItem","id":"open","text":"Open","accelerator":"CmdOrCtrl+O"})",
       R"({"rid":4,"id":"open","kind":"MenuItem"})"},
      {"menu:create", R"({"kind":"Check","id":"wrap","text":"Wrap","checked":true})", R"({"rid":5,"id":"wrap","kind":"Check"})"},
      {"menu:create", R"({"kind":"Icon","id":"logo","text":"Logo","icon":1})", R"({"rid":6,"id":"logo","kind":"Icon"})"},
      {"menu:create", R"({"kind":"Predefined","item":"copy"})", R"({"rid":7,"id":"menu-item-7","kind":"Predefined"})"},
      {"menu:create", R"({"kind":"Submenu","id":"file","text":"File","items":[4,5]})", R"({"rid":8,"id":"file","kind":"Submenu"})"},
      {"menu:create", R"({"kind":"Menu","id":"bar","items":[8]})", R"({"rid":9,"id":"bar","kind":"Menu"})"},
      {"menu:append", R"({"rid":8,"items":[6]})", "null"},
      {"menu:prepend", R"({"rid":8,"items":[7]})", "null"},
      {"menu:remove", R"({"rid":8,"item":7})", "null"},
      {"menu:insert", R"({"rid":8,"items":[7],"position":1})", "null"},
      {"menu:remove_at", R"({"rid":8,"position":0})", R"({"rid":4,"id":"open","kind":"MenuItem"})"},
      {"menu:items", R"({"rid":8})", R"([{"rid":7,"id":"menu-item-7","kind":"Predefined"},{"rid":5,"id":"wrap","kind":"Check"},)"
                                      R"({"rid":6,"id":"logo","kind":"Icon"}])"},
      {"menu:find", R"({"rid":9,"id":"wrap"})", R"({"rid":5,"id":"wrap","kind":"Check"})"},
      {"menu:set_as_window_menu", R"({"rid":9})", "null"},
      {"menu:text", R"({"rid":5})", R"("Wrap")"},
      {"menu:set_text", R"({"rid":5,"text":"Wrap lines"})", "null"},
      {"menu:is_enabled", R"({"rid":5})", "true"},
      {"menu:set_enabled", R"({"rid":5,"enabled":false})", "null"},
      {"menu:is_checked", R"({"rid":5})", "true"},
      {"menu:set_checked", R"({"rid":5,"checked":false})", "null"},
      {"menu:set_accelerator", R"({"rid":5,"accelerator":"Alt+W"})", "null"},
      {"menu:set_icon", R"({"rid":6,"icon":3})", "null"},
      {"menu:create_default", "{}", R"({"rid":30,"id":"menu-item-30","kind":"Menu"})"},
      {"menu:set_as_app_menu", R"({"rid":9})", "null"},
      {"menu:set_as_window_list_menu", R"({"rid":8})", "null"},
      {"menu:set_as_help_menu", R"({"rid":8})", "null"},
      {"menu:popup", R"({"rid":9,"at":{"x":10,"y":20}})", "null"},
      // A tray icon.
      {"tray:create", R"({"id":"main-tray","icon":1,"menu":9,"tooltip":"Ravelin","title":"R"})", R"({"rid":31,"id":"main-tray"})"},
      {"tray:find", R"({"id":"main-tray"})", R"({"rid":31,"id":"main-tray"})"},
      {"tray:set_icon", R"({"rid":31,"icon":3})", "null"},
      {"tray:set_template_icon", R"({"rid":31,"icon":3})", "null"},
      {"tray:set_icon_is_template", R"({"rid":31,"asTemplate":true})", "null"},
      {"tray:set_menu", R"({"rid":31,"menu":9})", "null"},
      {"tray:set_show_menu_on_left_click", R"({"rid":31,"onLeft":false})", "null"},
      {"tray:set_temp_dir", json{{"rid", 31}, {"path", home.string()}}.dump(), "null"},
      {"tray:set_title", R"({"rid":31,"text":"Title"})", "null"},
      {"tray:set_tooltip", R"({"rid":31,"text":"Tip"})", "null"},
      {"tray:set_visible", R"({"rid":31,"visible":true})", "null"},
      {"tray:remove", R"({"id":"main-tray"})", "null"},
      {"tray:find", R"({"id":"main-tray"})", "null"},
      // The program's scope admits addresses only: no path is revealed.
      {"links:reveal_item_in_dir", R"({"path":"/tmp/a/../x.txt"})",
       native("!Not allowed to reveal path /tmp/x.txt", "!Not allowed to reveal path \\tmp\\x.txt")},
  };
}

TEST_F(PageOperations, EveryGrantedOperationIsAnsweredWithWhatTheSystemHolds) {
  TempDir home;
  // The appConfig directory is this folder with the program's identifier added, so a.json resolves
  // to config/com.quillmoor.pos/a.json below the temporary directory.
  port.folders[KnownFolder::roaming_data] = home.path() / "config";
  port.cursor = Point{40, 50};
  // The second display begins where the first ends, at x = 1920, so the point (2000, 10) asked
  // about in the table lies on it.
  port.display_list = std::vector<Display>{fake_display, {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1000}, 1.25, false, "second"}};
  const auto picture = home.path() / "picture.png";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before image:from_path reads it.
  std::ofstream(picture) << "PNG bytes";
  const auto table = calls(home.path(), picture.string());
  std::set<std::string> called;
  run([&] {
    auto w = port.window("main");
    // The window exists only while the app runs, so its state is set here and not before run. The
    // table expects the frame to add to these values: an inner size of 1000 x 700 gives an outer
    // size of 1002 x 721, and an outer position of (100, 100) gives an inner position of (101,
    // 120).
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
      // Noted before the answer is checked, so a command whose answer is wrong is not also
      // reported as uncovered at the end.
      called.insert(c.cmd);
      const auto answer = call(local_page, c.cmd, json::parse(c.args));
      // An empty text is not valid JSON and parsing it would throw, so such a row gets a null here
      // and skips the comparison below.
      const json expected = c.expected.empty() ? json() : json::parse(c.expected);
      if (expected.is_string() && expected.get<std::string>().starts_with("!")) {
        EXPECT_EQ(describe(answer), "error: " + expected.get<std::string>().substr(1));
        continue;
      }
      // Ends the body at the first unexpected refusal, since later rows rely on the ids and the
      // state that earlier ones produced.
      ASSERT_TRUE(answer && answer->has_value()) << describe(answer);
      if (!c.expected.empty()) {
        // Both sides are compared as parsed JSON, so the order of keys and the spacing do not
        // matter.
        EXPECT_EQ(json::parse(answer->value()), expected);
      }
    }
    EXPECT_TRUE(w->maximized) << "toggling did not maximize the window";
    EXPECT_EQ(port.opened, std::vector<std::string>{"https://example.com/"});
    // Only the encoded pictures reach the decoder: the four bytes of image:from_bytes, then the
    // nine bytes of the file. image:from_rgba brings finished pixels and leaves no entry.
    EXPECT_EQ(port.decoded_bytes, (std::vector<std::vector<std::uint8_t>>{{137, 80, 78, 71}, {'P', 'N', 'G', ' ', 'b', 'y', 't', 'e', 's'}}));
    // The refusal must come before the system is asked to do anything.
    EXPECT_TRUE(port.revealed.empty());

    // The window's menu bar follows the page's changes: File holds copy, wrap and logo.
    ASSERT_TRUE(w->menu_bar);
    ASSERT_EQ(w->menu_bar->items.size(), 1u);
    const MenuLayout& file = w->menu_bar->items[0];
    EXPECT_EQ(file.text, "File");
    ASSERT_EQ(file.items.size(), 3u);
    EXPECT_EQ(file.items[0].predefined, "copy");
    // The page gave no text for this item; the label comes from the predefined kind.
    EXPECT_EQ(file.items[0].text, "Copy");
    const MenuLayout& wrap = file.items[1];
    // The text, the two flags and the accelerator were changed after the menu was installed, so
    // this shows that later changes reach the window's copy of the layout.
    EXPECT_EQ(std::tuple(wrap.text, wrap.enabled, wrap.checked, wrap.accelerator),
              std::tuple("Wrap lines", false, false, "Alt+W"));
    ASSERT_TRUE(file.items[2].icon);
    // Picture 3 is 2 x 1 pixels; its width shows that set_icon replaced picture 1, with which the
    // item was created.
    EXPECT_EQ(file.items[2].icon->width, 2u);
    EXPECT_EQ(w->popped_up_at, (Point{10, 20}));

    ASSERT_EQ(port.trays.size(), 1u);
    const auto& tray = *port.trays[0];
    // The fake port keeps its record of a removed icon, so the state it last had can still be
    // checked below.
    EXPECT_FALSE(tray.alive) << "a removed tray icon is still shown";
    // Title and tooltip are the later values, not the "R" and "Ravelin" given at creation.
    EXPECT_EQ(std::tuple(tray.id, tray.title, tray.tooltip, tray.visible, tray.menu_on_left_click),
              std::tuple("main-tray", "Title", "Tip", true, false));
    EXPECT_EQ(tray.temp_dir, home.path());
    ASSERT_TRUE(tray.icon && tray.menu);
    EXPECT_EQ(tray.icon->width, 2u);
    EXPECT_EQ(tray.menu->items.size(), 1u);
  });
  std::set<std::string> granted;
  for (const auto& [name, grants] : make_permission_set().grants) granted.insert(name);
  std::set<std::string> missing;
  // Both inputs must be sorted, which std::set provides. The result holds names that are granted
  // but were not called, so granting a new operation fails this test until the table has a row for
  // it.
  std::ranges::set_difference(granted, called, std::inserter(missing, missing.end()));
  EXPECT_EQ(missing, std::set<std::string>{}) << "granted operations that no call above covers";
}

TEST_F(PageOperations, AWindowHoldsABoundedNumberOfObjectsAndClosingOneMakesRoom) {
  run([&] {
    // One pixel takes four bytes: red, green, blue and alpha.
    const json pixel = {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}};
    // Uses up ids 1 to 512, which is the whole allowance of the window.
    for (std::size_t i = 0; i < PageObjects::per_window_limit; ++i)
      ASSERT_TRUE(call(local_page, "image:from_rgba", pixel)->has_value()) << i;
    EXPECT_EQ(describe(call(local_page, "image:from_rgba", pixel)),
              "error: too many resources: a window holds at most 512 images, menus, menu items and tray icons at "
              "once; close some first");
    EXPECT_EQ(describe(call(local_page, "resources:close", {{"rid", 7}})), "null");
    // The new object gets 513 and not the freed 7: closing makes room, but ids are not used again.
    // It also shows that the refused call above consumed no id.
    EXPECT_EQ(describe(call(local_page, "image:from_rgba", pixel)), "513");
    // A page that kept the old id therefore gets an error and does not reach some newer object.
    EXPECT_EQ(describe(call(local_page, "resources:close", {{"rid", 7}})), "error: resource 7 not found");
  });
}

TEST_F(PageOperations, ChoosingAnItemTellsThePageAndTogglesItsCheckMark) {
  run([&] {
    ASSERT_EQ(describe(call(local_page, "menu:create", {{"kind", "Check"}, {"id", "wrap"}, {"text", "Wrap"}})),
              R"({"id":"wrap","kind":"Check","rid":1})");
    // The second object made, so its id is 2; the calls below count on that.
    call(local_page, "menu:create", {{"kind", "Menu"}, {"items", {1}}});
    call(local_page, "menu:set_as_window_menu", {{"rid", 2}});
    call(local_page, "event:listen", {{"event", "menu-event"}});
    auto w = port.window("main");
    ASSERT_TRUE(w->menu_bar_handler);
    // Plays the user's choice of the item in the menu bar by calling the handler that the shell
    // gave the window.
    w->menu_bar_handler("wrap");
    EXPECT_EQ(describe(call(local_page, "menu:is_checked", {{"rid", 1}})), "true");
    ASSERT_FALSE(w->scripts.empty());
    // The event reaches the page as a script. The test on window.ravelin at its start makes it do
    // nothing on a page that lacks the interface.
    EXPECT_EQ(w->scripts.back(), R"(window.ravelin && window.ravelin.__event("menu-event", {"id":"wrap"});)");
    // Closing the installed menu takes it off the window.
    call(local_page, "resources:close", {{"rid", 2}});
    EXPECT_FALSE(w->menu_bar);
  });
}

TEST_F(PageOperations, MenusStayTreesOfItemsInOnePlaceEach) {
  run([&] {
    call(local_page, "menu:create", {{"kind", "Submenu"}, {"id", "a"}});                  // 1
    call(local_page, "menu:create", {{"kind", "Submenu"}, {"id", "b"}, {"items", {1}}});  // 2
    call(local_page, "menu:create", {{"kind", "MenuItem"}, {"id", "c"}});                 // 3
    // Submenu 1 already sits in 2. Putting 2 into 1 would close a circle, putting 2 into itself is
    // the shortest such circle, 1 cannot be placed a second time, and listing 3 twice in one call
    // is refused although 3 is still free.
    const std::pair<std::string, json> refused[] = {
        {"a menu cannot hold itself", {{"rid", 1}, {"items", {2}}}},
        {"a menu cannot hold itself", {{"rid", 2}, {"items", {2}}}},
        {"menu item 1 is in a menu already", {{"rid", 2}, {"items", {1}}}},
        {"menu item 3 is in a menu already", {{"rid", 1}, {"items", {3, 3}}}},
    };
    for (const auto& [text, args] : refused) EXPECT_EQ(describe(call(local_page, "menu:append", args)), "error: " + text);
    // This succeeds only if the refused call with 3 listed twice attached nothing: items are taken
    // all together or not at all.
    EXPECT_EQ(describe(call(local_page, "menu:append", {{"rid", 1}, {"items", {3}}})), "null");
    // The search goes down through the levels: 3 is in 1, and 1 is in 2.
    EXPECT_EQ(describe(call(local_page, "menu:find", {{"rid", 2}, {"id", "c"}})), R"({"id":"c","kind":"MenuItem","rid":3})");
  });
}

TEST_F(PageOperations, NothingAPageMadeOutlivesItsWindow) {
  // Stays empty if the destroyed event never arrives, and an empty optional does not equal false,
  // so the last check fails in that case too.
  std::optional<bool> alive_once_closed;
  run([&] {
    call(local_page, "tray:create", {{"id", "t"}});
    ASSERT_EQ(port.trays.size(), 1u);
    EXPECT_TRUE(port.trays[0]->alive && port.trays[0]->visible);
    // Heard after the shell's own listener.
    port.window("main")->add_listener([&](const WindowEvent& e) {
      // Sampled during the event itself, so the icon has to be gone by the time the window is
      // destroyed and not merely when the app ends.
      if (e.kind == WindowEventKind::destroyed) alive_once_closed = port.trays[0]->alive;
    });
  });
  EXPECT_EQ(alive_once_closed, false) << "the tray icon outlived the window that made it";
}

TEST_F(PageOperations, AServicePageIsRefusedEveryGrantedOperation) {
  run([&] {
    // Walks the permission table itself, so newly granted operations are covered without a change
    // here.
    for (const auto& [name, grants] : make_permission_set().grants) {
      // The key sent is the right one, so it is the page's address that causes the refusal. The
      // arguments are empty, yet the error is about permission: that is decided before the
      // arguments are looked at.
      EXPECT_EQ(describe(call(remote_page, name, json::object())), "error: Command " + name + " not allowed by ACL");
    }
  });
}

}  // namespace
}  // namespace ravelin::testing

// The web view environment on WebKitGTK: the private origin, the bridge transport and its
// guarantee about the sender's address, new windows, drops, the data folders.

#include <fstream>

#include <nlohmann/json.hpp>

#include "unit/gtk/backend_fixture.hpp"

namespace ravelin::testing {
namespace {

using WebViewTest = BackendTest;

TEST_F(WebViewTest, PrivateOriginAnswersWithTheRespondersStatusHeadersAndBody) {
  struct Case {
    const char* path;
    OriginResponse response;
    const char* seen;  // what fetch() reports, as JSON
  };
  const std::string origin = port.local_origin().str();
  // The length 4 keeps the zero byte that a plain C string would end at. The page must see a, 0, b
  // and ff as 97, 0, 98 and 255, which a detour through text would spoil. Only the second case
  // sends X-Ravelin-Test, so the first reads back null for it.
  const Case cases[] = {
      {"data.bin?x=1#top",
       {200, {{"Access-Control-Allow-Origin", origin}, {"Content-Type", "application/octet-stream"}},
        std::string("a\0b\xff", 4)},
       R"({"status":200,"type":"application/octet-stream","origin":"ravelin://localhost","custom":null,"bytes":[97,0,98,255]})"},
      {"missing",
       {500, {{"Access-Control-Allow-Origin", origin}, {"Content-Type", "text/plain"}, {"X-Ravelin-Test", "one"}},
        "asset not found: missing"},
       R"({"status":500,"type":"text/plain","origin":"ravelin://localhost","custom":"one","bytes":[97,115,115,101,116,32,110,111,116,32,102,111,117,110,100,58,32,109,105,115,115,105,110,103]})"},
  };
  open();
  EXPECT_EQ(run_js("return location.origin"), "\"" + origin + "\"");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string address = url(c.path);
    pages[address] = c.response;
    EXPECT_EQ(run_js(std::string("const r = await fetch('") + c.path + R"(');
        return {status: r.status, type: r.headers.get('content-type'),
                origin: r.headers.get('access-control-allow-origin'),
                custom: r.headers.get('x-ravelin-test'),
                bytes: [...new Uint8Array(await r.arrayBuffer())]};)"),
              c.seen);
    EXPECT_EQ(requested.back(), address);  // whole, as the page asked for it
  }
}

TEST_F(WebViewTest, IpcResolvesRejectsOrStaysPendingAsTheProgramAnswers) {
  struct Case {
    std::string sent;
    BridgeAnswer answer;
    const char* outcome;
  };
  // The explicit 18 counts the zero byte: 10 characters before it and 7 after. The refusal arrives
  // as a plain string, not an Error object, hence the type. An empty answer leaves the promise
  // unsettled.
  const Case cases[] = {
      {R"({"cmd":"a"})", result(R"({"list":[1,"two",null]})"), R"({"resolved":{"list":[1,"two",null]}})"},
      {std::string("text with \0 inside", 18), result("null"), R"({"resolved":null})"},
      {"refused", refusal("Command x not allowed by ACL"),
       R"({"rejected":"Command x not allowed by ACL","type":"string"})"},
      {"dropped", std::nullopt, R"({"pending":true})"},
  };
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.sent));
    answer = [&](const BridgeMessage&) { return c.answer; };
    messages.clear();
    // dump() turns the text into a quoted JavaScript literal, with the zero byte written as an
    // escape. A promise left unsettled would hold up the script, so a one-second timer races it
    // and reports pending.
    EXPECT_EQ(run_js("return await Promise.race([window.__ravelin_ipc(" + nlohmann::json(c.sent).dump() + R"().then(
            (value) => ({resolved: value}), (error) => ({rejected: error, type: typeof error})),
        new Promise((done) => setTimeout(() => done({pending: true}), 1000))]);)"),
              c.outcome);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].body, c.sent);
    EXPECT_EQ(messages[0].window_label, "main");
    EXPECT_EQ(messages[0].webview_label, "main");
    EXPECT_EQ(messages[0].page_url, url("index.html"));
  }
}

TEST_F(WebViewTest, MessagesCarryThePagesRealAddressWhateverThePageWrites) {
  open();
  // The handler is not reachable from the page's own world.
  EXPECT_EQ(run_js("return typeof window.webkit"), "\"undefined\"");
  // A request made by hand, with an address of the page's choosing.
  run_js(R"(window.dispatchEvent(new CustomEvent('__ravelin_ipc_request', {detail: JSON.stringify(
      {id: 7, text: 'forged', url: 'https://evil.example/', page_url: 'https://evil.example/'})}));
      await new Promise((done) => setTimeout(done, 300));)");
  // The address is read when the message is sent, not when the page was loaded.
  run_js("history.pushState(null, '', '/moved?x=1'); await window.__ravelin_ipc('after move');");
  // The handmade event does get its text through, so two messages arrive; the two addresses
  // written into its detail are what gets ignored, and page_url still names index.html.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].body, "forged");
  EXPECT_EQ(messages[0].page_url, url("index.html"));
  EXPECT_EQ(messages[1].page_url, url("moved?x=1"));
}

TEST_F(WebViewTest, IpcFunctionIsFixedAndDefinedBeforeThePageScriptsWhichRunInOrder) {
  pages[url("index.html")] = html(
      "<!doctype html><script>window.seenByPage = window.order.slice();"
      "window.early = window.__ravelin_ipc('from the first page script');</script><body></body>");
  answer = [](const BridgeMessage&) { return result(R"("answered")"); };
  // The first script notes whether the function exists yet, the second appends to the same array,
  // and the page copies it. Seeing "function", then "second", proves both that the bridge came
  // first and that the scripts kept their order.
  open({"window.order = [typeof window.__ravelin_ipc];", "window.order.push('second');"});
  EXPECT_EQ(run_js("return window.seenByPage"), R"(["function","second"])");
  // The relay listens from the document's start too.
  EXPECT_EQ(run_js("return await window.early"), R"("answered")");
  // Strict code throws on writing a read-only property and other code ignores the write, so the
  // try covers both and the identity check decides.
  EXPECT_EQ(run_js(R"(const before = window.__ravelin_ipc;
      try { window.__ravelin_ipc = null; } catch (_) {}
      return {kept: window.__ravelin_ipc === before, listed: Object.keys(window).includes('__ravelin_ipc')};)"),
            R"({"kept":true,"listed":false})");
}

TEST_F(WebViewTest, NoPageGetsASecondWindow) {
  open();
  const auto windows_before = toplevel_count();
  // Both routes to a new window are tried: window.open, which must return null, and a click on a
  // _blank link. The wait gives a late window or navigation time to show before the checks below.
  EXPECT_EQ(run_js(R"(const opened = window.open(')" + url("popup") + R"(', '_blank');
      const link = document.createElement('a');
      link.href = ')" + url("popup2") + R"('; link.target = '_blank';
      document.body.append(link);
      link.click();
      await new Promise((done) => setTimeout(done, 500));
      return {opened, at: location.href};)"),
            R"({"opened":null,"at":")" + url("index.html") + R"("})");
  EXPECT_EQ(toplevel_count(), windows_before);
  EXPECT_EQ(requested, std::vector<std::string>{url("index.html")});
}

// Presses the first button at `from`, drags in steps to `to` and lets go, as a user would.
bool drag(Point from, Point to) {
  std::vector<std::string> steps{"xdotool", "mousemove", std::to_string(from.x), std::to_string(from.y),
                                 "sleep", "0.2", "mousedown", "1"};
  // The path is walked in eighths because a drag starts only once the pointer has moved with the
  // button held. Multiplying before dividing makes the last step land exactly on the target: a
  // distance of 100 gives 12, 25, 37 and so on up to 100, where 100 / 8 * 8 would stop at 96.
  for (int step = 1; step <= 8; ++step)
    for (const auto& arg : {std::string("mousemove"), std::to_string(from.x + (to.x - from.x) * step / 8),
                            std::to_string(from.y + (to.y - from.y) * step / 8), std::string("sleep"),
                            std::string("0.1")})
      steps.push_back(arg);
  for (const char* arg : {"sleep", "0.3", "mouseup", "1", "sleep", "0.5"}) steps.push_back(arg);
  return run_process(steps);
}

TEST_F(WebViewTest, DropsFromOtherApplicationsNeverReachThePageButItsOwnDragsDo) {
  // With no margin, the item covers y 0 to 50 and the zone 50 to 200, so (50, 25) hits the one and
  // (150, 125) the other. Without preventDefault in dragover the browser would refuse the drop on
  // the zone.
  pages[url("index.html")] = html(R"(<!doctype html><body style="margin:0">
      <div id="item" draggable="true" style="width:100px;height:50px">item</div>
      <div id="zone" style="width:300px;height:150px">zone</div>
      <script>
        window.events = [];
        addEventListener('dragover', (e) => e.preventDefault());
        addEventListener('drop', (e) => { e.preventDefault(); events.push('drop on ' + e.target.id); });
        item.addEventListener('dragstart', (e) => { e.dataTransfer.setData('text/plain', 'x'); events.push('start'); });
      </script></body>)");
  open();
  const auto ready = desktop_home() / "drag-source-ready";
  const pid_t source = start_process({RAVELIN_DRAG_SOURCE, ready.string()});
  ASSERT_TRUE(spin_until([&] { return std::filesystem::exists(ready); })) << "the drag source did not start";

  const Point content = window->inner_position().value_or(Point{});
  // Converts page pixels to desktop pixels: at scale 2, (150, 125) lies 300 right of and 250 below
  // the content's corner.
  const auto at = [&](int css_x, int css_y) {
    return Point{content.x + css_x * desktop_scale, content.y + css_y * desktop_scale};
  };
  // A file's address from the other application, dropped on the page's drop zone.
  EXPECT_TRUE(drag({50 * desktop_scale, 50 * desktop_scale}, at(150, 125)));
  // The empty list shows that the page heard nothing of the foreign drop, and the unchanged
  // address that the view did not open the dropped file either.
  EXPECT_EQ(run_js("return {events, at: location.href}"),
            R"({"events":[],"at":")" + url("index.html") + R"("})");
  // The page's own element, dragged onto the same zone.
  EXPECT_TRUE(drag(at(50, 25), at(150, 125)));
  // The same drop point now yields both events, so the empty list above was not a missed target.
  EXPECT_EQ(run_js("return events"), R"(["start","drop on zone"])");
  stop_process(source);
}

TEST_F(WebViewTest, WebViewKeepsItsDataInTheProgramsFolders) {
  open();
  const auto data = desktop_home() / "data" / identifier;
  EXPECT_TRUE(std::filesystem::is_directory(desktop_home() / "cache" / identifier));
  // Cookies go to a persistent store there (WebKit keeps them in memory otherwise).
  EXPECT_TRUE(spin_until([&] { return std::filesystem::exists(data / "cookies.sqlite"); }))
      << "no cookie store in " << data;
}

TEST_F(WebViewTest, PagesHaveTheStorageManagerAndFilesOfTheirOwn) {
  open();
  // Quota, usage and the two persistence answers can vary between systems, so only their types are
  // compared. The file list is exact: the file the page creates in its private root must be the
  // one entry there.
  EXPECT_EQ(run_js(R"(const estimate = await navigator.storage.estimate();
      const root = await navigator.storage.getDirectory();
      await root.getFileHandle('own.txt', {create: true});
      const names = [];
      for await (const name of root.keys()) names.push(name);
      return {quota: typeof estimate.quota, usage: typeof estimate.usage,
              persisted: typeof await navigator.storage.persisted(),
              persist: typeof await navigator.storage.persist(), files: names};)"),
            R"({"quota":"number","usage":"number","persisted":"boolean","persist":"boolean","files":["own.txt"]})");
}

TEST_F(WebViewTest, UncreatableWebViewFolderFailsWindowCreation) {
  for (const char* root : {"data", "cache"}) {
    SCOPED_TRACE(root);
    const auto blocker = desktop_home() / root / identifier;
    // Puts a plain file at the folder's path, so that no directory can be made there. The unnamed
    // stream closes at the end of its statement, which leaves the file complete before create()
    // runs.
    std::filesystem::remove_all(blocker);
    std::ofstream(blocker) << "a file where the folder belongs";
    const auto windows_before = toplevel_count();

    auto created = create(test_window());
    ASSERT_FALSE(created);
    EXPECT_NE(created.error().message.find(blocker.string()), std::string::npos) << created.error().message;
    EXPECT_EQ(toplevel_count(), windows_before);
    // Clears the way for the next round: the data path must be usable again when only cache is
    // blocked.
    std::filesystem::remove(blocker);
  }
}

}  // namespace
}  // namespace ravelin::testing

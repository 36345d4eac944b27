// The link hand-off's page scripts in a minimal stand-in for the page: one window object,
// DOM nodes as plain objects of a Node class, and click events with a composed path.
// Usage: node page_scripts_test.mjs <click_script.js> <page_api.js>
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import vm from "node:vm";

const [clickScript, pageApi] = process.argv.slice(2).map((path) => readFileSync(path, "utf8"));

class Node {
  constructor(nodeName, props = {}) {
    this.nodeName = nodeName;
    Object.assign(this, props);
  }
}

// Runs a script as the shell does (in a function scope of its own) in a fresh page.
function page(script, { bridge = true } = {}) {
  const calls = [];
  const listeners = [];
  const window = {
    addEventListener: (...args) => listeners.push(args),
  };
  if (bridge) {
    window.ravelin = {
      invoke: (cmd, args) => {
        calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
        return Promise.resolve(null);
      },
    };
  }
  const context = vm.createContext({ window, Node, URL });
  const globalsBefore = Object.keys(context);
  vm.runInContext(`(function () {\n${script}\n})();`, context);
  assert.deepEqual(Object.keys(context), globalsBefore, "the script defined a global name");
  return { window, calls, listeners };
}

function click(listeners, path, props = {}) {
  const event = {
    button: 0, ctrlKey: false, shiftKey: false, altKey: false, metaKey: false,
    defaultPrevented: false,
    ...props,
    composedPath: () => path,
    preventDefault() { this.defaultPrevented = true; },
  };
  for (const [type, listener] of listeners) if (type === "click") listener(event);
  return event;
}

const win = { addEventListener() {} };  // the window at the end of every composed path
const body = new Node("BODY");
const link = (href, target = "_blank", nodeName = "A") => new Node(nodeName, { href, target });
const around = (...inner) => [...inner, body, new Node("#document"), win];

{
  const { listeners } = page(clickScript);
  assert.equal(listeners.length, 1, "one listener");
  assert.equal(listeners[0][0], "click");
  assert.equal(listeners[0][2], undefined, "bubbling phase, no options");
}

const cases = [
  // [what, composed path, event properties, address sent or null]
  ["target _blank https", around(link("https://a.example")), {}, "https://a.example/"],
  ["target _blank http", around(link("http://a.example/x?y#z")), {}, "http://a.example/x?y#z"],
  ["target _blank mailto", around(link("mailto:me@a.example")), {}, "mailto:me@a.example"],
  ["target _blank tel", around(link("tel:+441234")), {}, "tel:+441234"],
  ["plain click, no target", around(link("https://a.example/", "")), {}, null],
  ["plain click, target _self", around(link("https://a.example/", "_self")), {}, null],
  ["target is exactly _blank", around(link("https://a.example/", "_Blank")), {}, null],
  ["Ctrl-click without target", around(link("https://a.example/", "")), { ctrlKey: true }, "https://a.example/"],
  ["Shift-click without target", around(link("https://a.example/", "")), { shiftKey: true }, "https://a.example/"],
  ["Alt-click", around(link("https://a.example/")), { altKey: true }, null],
  ["Meta-click", around(link("https://a.example/")), { metaKey: true }, null],
  ["middle button", around(link("https://a.example/")), { button: 1 }, null],
  ["already prevented", around(link("https://a.example/")), { defaultPrevented: true }, null],
  ["image inside a link", around(new Node("IMG"), link("https://a.example/")), {}, "https://a.example/"],
  ["link in a shadow root", [new Node("#text"), link("https://a.example/s"), new Node("#document-fragment"),
    new Node("X-CARD"), body, win], {}, "https://a.example/s"],
  ["lower-case node name", around(link("https://a.example/", "_blank", "a")), {}, "https://a.example/"],
  ["innermost anchor wins", around(link("https://inner.example/"), link("https://outer.example/")), {},
    "https://inner.example/"],
  ["image-map area", around(link("https://a.example/", "_blank", "AREA")), {}, null],
  ["not a DOM node", around({ nodeName: "A", href: "https://a.example/", target: "_blank" }), {}, null],
  ["no link at all", around(new Node("DIV")), {}, null],
  ["empty address", around(link("")), {}, null],
  ["file address", around(link("file:///etc/passwd")), {}, null],
  ["ftp address", around(link("ftp://a.example/")), {}, null],
  ["data address", around(link("data:text/html,hi")), {}, null],
  ["script address", around(link("javascript:alert(1)")), { ctrlKey: true }, null],
  ["unparsable address", around(link("https://[::1")), {}, null],
];

for (const [what, path, props, sent] of cases) {
  const { listeners, calls } = page(clickScript);
  const event = click(listeners, path, props);
  const expected = sent === null ? [] : [{ cmd: "links:open_external_url", args: { url: sent } }];
  assert.deepEqual(calls, expected, what);
  assert.equal(event.defaultPrevented, sent !== null || Boolean(props.defaultPrevented), `${what}: prevented`);
}

{
  // Without the shell's bridge the click is still taken from the web view, and nothing throws.
  const { listeners } = page(clickScript, { bridge: false });
  assert.equal(click(listeners, around(link("https://a.example/"))).defaultPrevented, true);
}

{
  const { window, calls } = page(pageApi);
  window.ravelin.opener.openUrl("https://a.example/");
  window.ravelin.opener.openUrl("https://a.example/", "firefox");
  assert.equal(window.ravelin.opener.openPath, undefined, "opening a path is offered but never granted");
  window.ravelin.opener.revealItemInDir("/tmp/x.pdf");
  assert.deepEqual(calls, [
    { cmd: "links:open_external_url", args: { url: "https://a.example/" } },
    { cmd: "links:open_external_url", args: { url: "https://a.example/", with: "firefox" } },
    { cmd: "links:reveal_item_in_dir", args: { path: "/tmp/x.pdf" } },
  ]);
  assert.equal(page(pageApi, { bridge: false }).window.ravelin, undefined);
}

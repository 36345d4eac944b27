// The launcher page in headless Chromium: the page as the build rendered it, served from
// its own loopback origin, with the two service addresses pointed at substitute
// services that each test controls.
import {after, before, describe, test} from "node:test";
import assert from "node:assert/strict";
import {EventEmitter, once} from "node:events";
import {mkdir, readFile} from "node:fs/promises";
import http from "node:http";
import path from "node:path";
import {performance} from "node:perf_hooks";
import {chromium} from "playwright-core";

function setting(name) {
  const value = process.env[name];
  assert.ok(value, `${name} must be set (ctest sets it; see tests/browser/CMakeLists.txt)`);
  return value;
}

const assetsDir = setting("RAVELIN_ASSETS_DIR");
const builtOrigins = [setting("RAVELIN_PRIMARY_ORIGIN"), setting("RAVELIN_FALLBACK_ORIGIN")];
const shotsDir = process.env.RAVELIN_SHOTS_DIR;

const SERVICE_PAGE = "<!DOCTYPE html><title>Ravelin service</title><p>today</p>";

// A substitute for one service address. `behaviour` may be changed between passes:
//   ok       200 with a page that any cache may keep for an hour
//   redirect "/today" answers 302 to "/login", which answers like ok
//   error    500
//   reset    the connection is dropped without an answer
//   hang     the connection is accepted and never answered
//   hold     answers wait until release(), which answers them and switches to ok
class Service {
  constructor(behaviour) {
    this.behaviour = behaviour;
    this.requests = [];
    this.held = [];
    this.sockets = new Set();
    this.arrivals = new EventEmitter();
    this.server = http.createServer((req, res) => this.answer(req, res));
    this.server.on("connection", (socket) => {
      this.sockets.add(socket);
      socket.on("close", () => this.sockets.delete(socket));
    });
  }

  async start() {
    await new Promise((resolve) => this.server.listen(0, "127.0.0.1", resolve));
    this.origin = `http://127.0.0.1:${this.server.address().port}`;
    return this;
  }

  answer(req, res) {
    this.requests.push({method: req.method, url: req.url, headers: req.headers, at: performance.now()});
    this.arrivals.emit("request");
    const page = () => {
      res.writeHead(200, {"Content-Type": "text/html", "Cache-Control": "max-age=3600", "ETag": '"today"'});
      res.end(SERVICE_PAGE);
    };
    switch (this.behaviour) {
      case "ok": return page();
      case "redirect":
        if (req.url !== "/today") return page();
        res.writeHead(302, {"Location": "/login"});
        return res.end();
      case "error":
        res.writeHead(500, {"Content-Type": "text/plain"});
        return res.end("internal error");
      case "reset": return req.socket.destroy();
      case "hang": return;
      case "hold": return this.held.push(page);
    }
  }

  // The page's fetches of "/today"; not the window's navigations, the redirects a fetch
  // follows, or the icon the browser asks for.
  probes() {
    return this.requests.filter((r) => r.url === "/today" && r.headers["sec-fetch-mode"] === "no-cors" &&
      r.headers["sec-fetch-dest"] === "empty");
  }

  async untilRequests(count) {
    while (this.requests.length < count) await once(this.arrivals, "request");
  }

  release() {
    this.behaviour = "ok";
    for (const answer of this.held.splice(0)) answer();
  }

  async stop() {
    for (const socket of this.sockets) socket.destroy();
    await new Promise((resolve) => this.server.close(resolve));
  }
}

// An address where nothing listens, so a connection is refused at once.
async function refusedOrigin() {
  const probe = await new Service("ok").start();
  await probe.stop();
  return probe.origin;
}

// Serves the built page under a fresh folder per load, each with its own pair of
// service addresses, so no test sees another's page.
class LauncherHost {
  async start(html, wordmark) {
    this.html = html;
    this.pages = new Map();
    this.server = http.createServer((req, res) => {
      const [, folder, file] = req.url.match(/^\/([^/]+)\/([^/?]*)/) ?? [];
      const body = file === "index.html" ? this.pages.get(folder)
        : file === "wordmark.png" ? wordmark
        : file === "before.html" ? "<!DOCTYPE html><title>before</title>" : undefined;
      if (body === undefined) {
        res.writeHead(404);
        return res.end();
      }
      res.writeHead(200, {"Content-Type": file.endsWith(".png") ? "image/png" : "text/html; charset=utf-8"});
      res.end(body);
    });
    await new Promise((resolve) => this.server.listen(0, "127.0.0.1", resolve));
    this.origin = `http://127.0.0.1:${this.server.address().port}`;
    return this;
  }

  // The page with the build's addresses swapped for `targets`; nothing else changes.
  page(targets) {
    let html = this.html;
    builtOrigins.forEach((built, i) => {
      const quoted = (origin) => JSON.stringify(`${origin}/today`);
      const parts = html.split(quoted(built));
      assert.equal(parts.length, 2, `the built page names ${quoted(built)} once`);
      html = parts.join(quoted(targets[i]));
    });
    const folder = `load${this.pages.size}`;
    this.pages.set(folder, html);
    return `${this.origin}/${folder}/index.html`;
  }

  async stop() {
    this.server.closeAllConnections();
    await new Promise((resolve) => this.server.close(resolve));
  }
}

let browser;
let host;
const services = [];

async function service(behaviour) {
  const s = await new Service(behaviour).start();
  services.push(s);
  return s;
}

// Opens the launcher in a fresh browser context (empty cache and history).
async function openLauncher(targets, {viewport = {width: 1200, height: 800}, before} = {}) {
  const context = await browser.newContext({viewport});
  context.setDefaultTimeout(10000);
  const page = await context.newPage();
  if (before) await page.goto(`${host.origin}/x/before.html`);
  const url = host.page(targets);
  const openedAt = performance.now();
  await page.goto(url, {waitUntil: "commit"});
  return {context, page, url, openedAt};
}

const visible = (page, selector) => page.locator(selector).isVisible();

async function screenshot(page, name) {
  if (!shotsDir) return;
  await mkdir(shotsDir, {recursive: true});
  await page.screenshot({path: path.join(shotsDir, name), animations: "disabled"});
}

before(async () => {
  const html = await readFile(path.join(assetsDir, "index.html"), "utf8");
  assert.doesNotMatch(html, /@RAVELIN_[A-Z_]+@/, "the build fills in every setting of the page");
  host = await new LauncherHost().start(html, await readFile(path.join(assetsDir, "wordmark.png")));
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
});

after(async () => {
  await browser?.close();
  await Promise.all(services.map((s) => s.stop()));
  await host?.stop();
});

describe("choosing the service address", () => {
  for (const {answer, behaviour, lands} of [
    {answer: "200", behaviour: "ok", lands: "/today"},
    {answer: "302 to the sign-in page", behaviour: "redirect", lands: "/login"},
    {answer: "500", behaviour: "error", lands: "/today"},
  ]) {
    test(`the first address answering ${answer} wins and the second is never asked`, async () => {
      const [first, second] = [await service(behaviour), await service("ok")];
      const {context, page} = await openLauncher([first.origin, second.origin]);
      await page.waitForURL(`${first.origin}${lands}`);
      assert.equal(first.probes().length, 1, "probes of the first address");
      assert.deepEqual(second.requests, [], "requests to the second address");
      await context.close();
    });
  }

  test("a refused first address passes to the second at once", async () => {
    const second = await service("ok");
    const {context, page, openedAt} = await openLauncher([await refusedOrigin(), second.origin]);
    await page.waitForURL(`${second.origin}/today`);
    const delay = second.requests[0].at - openedAt;
    assert.ok(delay < 2000, `second address asked ${Math.round(delay)} ms after opening`);
    await context.close();
  });

  test("a first address that never answers is given up after 8 s", async () => {
    const [first, second] = [await service("hang"), await service("ok")];
    const {context, page, openedAt} = await openLauncher([first.origin, second.origin]);
    await page.waitForURL(`${second.origin}/today`, {timeout: 15000});
    assert.equal(first.requests.length, 1, "requests to the first address");
    const waited = second.requests[0].at - openedAt;
    assert.ok(waited >= 8000 && waited < 11000, `second address asked ${Math.round(waited)} ms after opening`);
    await context.close();
  });

  test("probes are bodiless GETs that neither read nor fill the HTTP cache", async () => {
    const target = await service("ok");
    const {context, page, url} = await openLauncher([target.origin, await refusedOrigin()]);
    await page.waitForURL(`${target.origin}/today`);
    // The first pass left a cacheable answer behind; the second pass must still ask.
    await page.goto(url, {waitUntil: "commit"});
    await page.waitForURL(`${target.origin}/today`);
    const probes = target.probes();
    assert.equal(probes.length, 2, "probes reaching the service over two passes");
    for (const {method, url: asked, headers} of probes) {
      assert.deepEqual(
        {method, asked, length: headers["content-length"] ?? "0", chunked: headers["transfer-encoding"],
          type: headers["content-type"], cacheControl: headers["cache-control"], pragma: headers.pragma,
          revalidates: headers["if-none-match"]},
        {method: "GET", asked: "/today", length: "0", chunked: undefined, type: undefined,
          cacheControl: "no-cache", pragma: "no-cache", revalidates: undefined});
    }
    await context.close();
  });

  test("going back from the service does not return to the launcher", async () => {
    const target = await service("ok");
    const {context, page} = await openLauncher([target.origin, target.origin], {before: true});
    await page.waitForURL(`${target.origin}/today`);
    await page.goBack();
    assert.equal(page.url(), `${host.origin}/x/before.html`);
    await context.close();
  });
});

describe("offline view and Retry", () => {
  test("both addresses failing shows the offline view only", async () => {
    const {context, page} = await openLauncher([await refusedOrigin(), await refusedOrigin()]);
    await page.locator("#offline").waitFor();
    const shown = await page.evaluate(() => ({
      icon: document.querySelector("#offline .icon").textContent,
      heading: document.querySelector("#offline h2").textContent,
      paragraph: document.querySelector("#offline p").innerText,
      button: document.querySelector("#retry").innerText,
    }));
    assert.deepEqual(shown, {
      icon: "\u{1F4E1}",
      heading: "Can\u2019t reach Ravelin",
      paragraph: "No internet connection, or the server is temporarily unavailable. " +
        "Please check your connection and try again.",
      button: "Retry",
    });
    for (const hidden of [".brand", ".spinner", ".msg"]) {
      assert.equal(await visible(page, hidden), false, `${hidden} visible`);
    }
    await screenshot(page, "offline.png");
    await context.close();
  });

  test("Retry shows the loading view, starts again at the first address and goes there", async () => {
    const [first, second] = [await service("reset"), await service("reset")];
    const {context, page} = await openLauncher([first.origin, second.origin]);
    await page.locator("#offline").waitFor();
    assert.deepEqual([first.requests.length, second.requests.length], [1, 1], "requests of the first pass");

    first.behaviour = "hold";
    await page.click("#retry");
    await first.untilRequests(2);
    assert.deepEqual(
      {loading: await visible(page, "#loading"), offline: await visible(page, "#offline"),
        spinner: await visible(page, ".spinner"), message: await page.locator(".msg").innerText()},
      {loading: true, offline: false, spinner: true, message: "Connecting\u2026"});
    await screenshot(page, "loading.png");

    first.release();
    await page.waitForURL(`${first.origin}/today`);
    assert.equal(second.requests.length, 1, "requests to the second address after Retry");
    await context.close();
  });
});

describe("look", () => {
  test("no text on the page can be selected", async () => {
    const first = await service("reset");
    const {context, page} = await openLauncher([first.origin, first.origin]);
    await page.locator("#offline").waitFor();
    const selectable = await page.evaluate(() => [...document.querySelectorAll("*")]
      .filter((e) => getComputedStyle(e).userSelect !== "none").map((e) => e.localName));
    assert.deepEqual(selectable, [], "elements whose text can be selected");

    const selectionAfter = async (select) => {
      await page.evaluate(() => getSelection().removeAllRanges());
      await select();
      return page.evaluate(() => getSelection().toString());
    };
    const showLoading = async () => {
      first.behaviour = "hold";
      await page.click("#retry");
      await page.locator(".msg").waitFor();
    };
    for (const {view, show, target} of [
      {view: "offline", show: async () => {}, target: "#offline p"},
      {view: "loading", show: showLoading, target: ".msg"},
    ]) {
      await show();
      assert.equal(await selectionAfter(() => page.click(target, {clickCount: 3})), "",
        `${view} view: selection after a triple click on ${target}`);
      assert.equal(await selectionAfter(() => page.keyboard.press("Control+A")), "",
        `${view} view: selection after select-all`);
    }
    await context.close();
  });

  for (const viewport of [{width: 1200, height: 800}, {width: 900, height: 600}]) {
    test(`the wordmark is 44 px high in its own proportions at ${viewport.width} px wide`, async () => {
      const first = await service("hold");
      const {context, page} = await openLauncher([first.origin, first.origin], {viewport});
      await page.waitForFunction(() => document.querySelector(".brand").complete);
      const box = await page.evaluate(() => {
        const brand = document.querySelector(".brand");
        const {width, height, left} = brand.getBoundingClientRect();
        return {natural: [brand.naturalWidth, brand.naturalHeight], width, height,
          centre: left + width / 2, middle: innerWidth / 2};
      });
      assert.deepEqual(box.natural, [1778, 274], "wordmark's own size");
      assert.ok(Math.abs(box.height - 44) < 0.01, `height ${box.height}`);
      assert.ok(Math.abs(box.width - 44 * 1778 / 274) < 0.5, `width ${box.width}`);
      assert.ok(Math.abs(box.centre - box.middle) < 0.5, `centred at ${box.centre}, window middle ${box.middle}`);
      await context.close();
    });
  }
});

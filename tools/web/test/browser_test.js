// The browser game on a phone's screen (915x412 landscape, device scale 2.6, touch), in the
// system's headless chromium: node browser_test.js BASE_URL [case...]. Prints one line per case
// and exits 1 when one fails. Screenshots go to $NIGHTLATCH_WEB_SHOTS (default /tmp).
"use strict";
const path = require("path");
const { launch, Game, colours } = require("./lib.js");

const base = process.argv[2];
const only = process.argv.slice(3);
const shots = process.env.NIGHTLATCH_WEB_SHOTS || require("os").tmpdir();
const shot = (name) => path.join(shots, "nightlatch-web-" + name + ".png");

function check(ok, what) { if (!ok) throw new Error(what); }

/// From the first screen to the main menu: tap to continue, close the notice, the first-run
/// quality choice (low: SwiftShader draws on the processor).
async function toMenu(g) {
  await g.tap(await g.control("TapToContinue"));
  await g.tap(await g.control("CrossPromotion/Close"));
  const layout = await g.waitFor(async () => {
    const l = await g.layout();
    return l.some((b) => /FirstTimeQuality\/Low$|MainPanel\/Play$/.test(b.name)) && l;
  }, "the quality choice or the menu");
  if (layout.some((b) => /FirstTimeQuality\/Low$/.test(b.name))) await g.tap(await g.control("FirstTimeQuality/Low"));
  await g.control("MainPanel/Play");
}

const cases = {
  async menu(browser) {
    const g = await Game.open(browser, base, "?seed=3");
    await toMenu(g);
    await g.frames(5);
    const file = await g.screenshot(shot("menu"));
    // the menu's night-blue backdrop and its white buttons, not a blank canvas
    const [backdrop, buttons] = await colours(g.page, file, [[28, 32, 46], [250, 250, 250]], 14);
    check(backdrop > 0.5, "the menu's backdrop covers " + (backdrop * 100).toFixed(1) + "% of the screen (" + file + ")");
    check(buttons > 0.03, "the menu's buttons cover " + (buttons * 100).toFixed(1) + "% of the screen (" + file + ")");
    check(g.errors.length === 0, "console errors: " + g.errors.join(" | "));
    await g.page.close();
  },

  async house(browser) {
    const g = await Game.open(browser, base, "?seed=3");
    await toMenu(g);
    await g.tap(await g.control("MainPanel/Play"));
    // the on-screen controls come in with the pad once the start screen has lifted
    await g.control("GameplayBtns/PauseButton", 90000);
    await g.waitFor(async () => (await g.position("Player")) !== null, "the player");
    await g.frames(5);
    const before = await g.position("Player");
    // the first finger on the pad (left half), dragged up: forward
    await g.down(1, 200, 300);
    await g.frames(2);
    await g.move(1, 200, 230);
    await g.frames(40);
    await g.screenshot(shot("house-pad"));  // the pad drawn under the finger
    const moved = await g.position("Player");
    const d = Math.hypot(moved[0] - before[0], moved[2] - before[2]);
    check(d > 0.3, "the player moved " + d.toFixed(2) + " m on the pad (from " + before + " to " + moved + ")");
    // a second finger on the Items button, with the first still on the pad: it fires once
    const items = await g.control("InventoryButton");
    const from = g.log.length;
    await g.down(2, items.x, items.y);
    await g.frames(3);
    await g.up(2);
    await g.frames(10);
    await g.up(1);
    await g.frames(3);
    const clicks = g.log.slice(from).filter((l) => /ui: click .*InventoryButton/.test(l)).length;
    check(clicks === 1, "the second finger on Items fired " + clicks + " times");
    await g.screenshot(shot("house-items"));
    // close the items again, then pause and resume by touch
    await g.tap(await g.control("InventoryButton"));
    await g.tap(await g.control("GameplayBtns/PauseButton"));
    await g.waitLog(/ui: click .*PauseButton/, 10000, from);
    // the pause shows an interstitial first: closed by its Close button
    const close = await g.waitFor(async () => (await g.layout()).find((b) => b.kind === "text" && /^Close\s+X$/.test(b.name)),
                                  "the ad's Close button");
    await g.tap({ x: (close.x0 + close.x1) / 2, y: (close.y0 + close.y1) / 2 });
    const resume = await g.waitFor(async () => (await g.layout()).find((b) => b.kind === "control" && /Resume|Continue/i.test(b.name)),
                                   "the pause screen's resume button");
    await g.screenshot(shot("house-paused"));
    const paused = await g.position("Player");
    await g.tap({ x: (resume.x0 + resume.x1) / 2, y: (resume.y0 + resume.y1) / 2 });
    await g.waitFor(async () => !(await g.layout()).some((b) => /PausePanel/.test(b.name)), "the pause screen to go");
    await g.frames(5);
    // back the way he came (ahead may be the wall by now)
    await g.down(1, 200, 300);
    await g.frames(2);
    await g.move(1, 200, 370);
    await g.frames(30);
    await g.up(1);
    const after = await g.position("Player");
    check(Math.hypot(after[0] - paused[0], after[2] - paused[2]) > 0.3, "the player does not move after the resume");
    check(g.errors.length === 0, "console errors: " + g.errors.join(" | "));
    await g.page.close();
  },

  async progress(browser) {
    // a fresh profile's store: the replay clears the House and the level select shows level 2
    const context = await browser.createBrowserContext();
    const g = await Game.open(context, base, "?scene=1&seed=3&input=scenarios/house-escape.txt&steps=60&sound=0");
    await g.waitLog(/\] levelclear$/, 240000);
    // the script's quit closes the game; its last save reaches the browser's store
    await g.waitFor(() => g.page.evaluate(() => /closed/.test(document.getElementById("status").textContent)),
                    "the game to close at the script's quit", 120000);
    await g.waitFor(() => g.page.evaluate(() => Module.nlSync === 0), "the store's write", 20000);
    await g.goto(base, "?seed=4");
    await toMenu(g);
    await g.waitLog(/playerpref[1-6]/, 10000).catch(() => {});
    await g.tap(await g.control("MainPanel/LevelSelect"));
    await g.frames(10);
    const file = await g.screenshot(shot("level-select"));
    const menuLog = g.log.filter((l) => /playerpref/.test(l)).join(" ");
    check(/playerpref1\b/.test(menuLog), "the menu read " + menuLog + " after the clear, not playerpref1 (" + file + ")");
    check(g.errors.length === 0, "console errors: " + g.errors.join(" | "));
    await context.close();
  },

  async store(browser) {
    // The browser refuses every write to IndexedDB (a full disk aborts the transaction): the
    // first save (the quality choice) is said on screen, and once the browser takes writes
    // again the next try stores it and the notice goes.
    const context = await browser.createBrowserContext();
    const g = await Game.open(context, base, "?seed=6", (page) => page.evaluateOnNewDocument(() => {
      window.nlRefuseWrites = true;
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...args) {
        const req = put.apply(this, args);
        if (window.nlRefuseWrites) this.transaction.abort();
        return req;
      };
    }));
    await toMenu(g);
    await g.waitFor(() => g.page.evaluate(() => Module.nlSync === -1), "the refused write to be known", 20000);
    await g.frames(5);
    // the notice: a red band at the top of the screen
    const band = { x: 915 / 2 - 60, y: 8, width: 120, height: 20 };
    const red = async (name) => (await colours(g.page, await g.screenshot(shot(name), band), [[114, 21, 21]], 30))[0];
    const refused = await red("store-refused");
    check(refused > 0.3, "no notice of the refused save: red covers " + (refused * 100).toFixed(1) + "% of the top band");
    await g.screenshot(shot("store-refused-screen"));
    await g.page.evaluate(() => { window.nlRefuseWrites = false; });
    await g.waitFor(() => g.page.evaluate(() => Module.nlSync === 0), "the write tried again", 20000);
    await g.frames(5);
    const after = await red("store-held");
    check(after < 0.05, "the notice stays after the write held: red covers " + (after * 100).toFixed(1) + "%");
    const stored = await g.page.evaluate(() => new Promise((done) => {
      const open = indexedDB.open("/data");
      open.onsuccess = () => {
        const req = open.result.transaction("FILE_DATA").objectStore("FILE_DATA").get("/data/settings.json");
        req.onsuccess = () => done(req.result ? new TextDecoder().decode(req.result.contents) : "");
        req.onerror = () => done("");
      };
      open.onerror = () => done("");
    }));
    check(/QualitySettings/.test(stored), "the store holds no settings after the write held: " + stored.slice(0, 200));
    // ---- store links: the menu's More games opens its page in a new tab; only http and https ----
    const opened = [];
    context.on("targetcreated", (t) => opened.push(t));
    const more = await g.control("MoreGames");
    await g.down(0, more.x, more.y);
    await g.frames(3);
    await g.up(0);
    const tab = await context.waitForTarget((t) => t.type() === "page" && t !== g.page.target() && /^https?:\/\//.test(t.url()), { timeout: 20000 }).catch(() => null);
    check(tab, "More games opened no tab (" + opened.map((t) => t.url()).join(", ") + ")");
    check(/^https:\/\/.*nightlatch/.test(tab.url()), "More games opened " + tab.url());
    // back to the game's tab (a hidden tab draws no frames), the store's page closed
    await (await tab.page()).close();
    await g.page.bringToFront();
    const count = opened.length;
    for (const url of ["file:///etc/passwd", "javascript:alert(1)", "intent://x#Intent;end", "http:///nohost"]) {
      const r = await g.page.evaluate((u) => Module.ccall("nl_web_open_url", "number", ["string"], [u]), url);
      check(r === 0, url + " was opened");
    }
    await g.frames(10);
    check(opened.length === count, "a refused address opened a tab: " + opened.slice(count).map((t) => t.url()).join(", "));
    check(g.errors.length === 0, "console errors: " + g.errors.join(" | "));
    await context.close();
  },

  async offline(browser) {
    const context = await browser.createBrowserContext();
    const g = await Game.open(context, base, "");
    // the service worker has every file once it is active
    await g.waitFor(() => g.page.evaluate(async () => {
      const r = await navigator.serviceWorker.ready;
      const keys = await caches.keys();
      if (!keys.length) return false;
      const c = await caches.open(keys[0]);
      return !!(r.active && (await c.match("nightlatch.wasm")) && (await c.match("nightlatch.data")));
    }), "the service worker's cache", 60000);
    await g.page.setOfflineMode(true);
    await g.goto(base, "?seed=5");
    await toMenu(g);
    await g.screenshot(shot("offline-menu"));
    check(g.errors.length === 0, "console errors: " + g.errors.join(" | "));
    await context.close();
  },
};

(async () => {
  const browser = await launch();
  let failed = 0;
  for (const [name, run] of Object.entries(cases)) {
    if (only.length && !only.includes(name)) continue;
    const t0 = Date.now();
    try {
      await run(browser);
      console.log("ok   " + name + " (" + ((Date.now() - t0) / 1000).toFixed(1) + " s)");
    } catch (e) {
      failed++;
      console.log("FAIL " + name + ": " + e.message);
    }
  }
  await browser.close();
  process.exit(failed ? 1 : 0);
})();

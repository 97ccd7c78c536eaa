// Helpers of the browser tests: one headless chromium (the system's, on SwiftShader's WebGL 2)
// with a phone's screen, the game's log gathered from the console, and touches by CDP so that
// several fingers can be down at once.
"use strict";
const fs = require("fs");
const puppeteer = require("puppeteer-core");

const PHONE = { width: 915, height: 412, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true, isLandscape: true };

async function launch() {
  return puppeteer.launch({
    executablePath: process.env.NIGHTLATCH_CHROMIUM || "/usr/bin/chromium",
    headless: "new",
    protocolTimeout: 180000,  // SwiftShader draws a frame in tens of milliseconds: touches wait for it
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
           "--autoplay-policy=no-user-gesture-required", "--disable-dev-shm-usage"],
  });
}

class Game {
  constructor(page) {
    this.page = page;
    this.log = [];
    this.errors = [];
    this.fingers = new Map();
    page.on("console", (m) => {
      const t = m.text();
      this.log.push(t);
      if (process.env.NIGHTLATCH_WEB_VERBOSE) console.log("  [" + m.type() + "] " + t);
      // WebGL's own complaints come as warnings; an error is an error
      // (and chromium's own note on a synthetic touch it would not let be cancelled is not the game's)
      if (m.type() === "error" && !/^Ignored attempt to cancel a touch\w+ event with cancelable=false/.test(t)) this.errors.push(t);
    });
    page.on("pageerror", (e) => this.errors.push("page error: " + e.message));
  }
  /// `prepare(page)` runs before the page loads (scripts for every new document, say).
  static async open(browser, base, query, prepare) {
    const page = await browser.newPage();
    await page.setViewport(PHONE);
    const g = new Game(page);
    g.cdp = await page.createCDPSession();
    if (prepare) await prepare(page);
    await g.goto(base, query);
    return g;
  }
  async goto(base, query) {
    this.log = [];
    await this.page.goto(base + (query || ""), { waitUntil: "load" });
    await this.waitFor(() => this.page.evaluate(() => !!(window.Module && Module.calledRun)), "the game to start", 60000);
  }
  async waitFor(fn, what, ms = 30000) {
    const end = Date.now() + ms;
    for (;;) {
      const v = await fn();
      if (v) return v;
      if (Date.now() > end) throw new Error("timed out waiting for " + what + "\nlast log lines:\n" + this.log.slice(-15).join("\n"));
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  /// A log line matching re (the game's [f=.. t=..] lines), seen since `from` lines ago.
  async waitLog(re, ms = 30000, from = 0) {
    return this.waitFor(() => this.log.slice(from).find((l) => re.test(l)), "a log line " + re, ms);
  }
  async layout() {
    const text = await this.page.evaluate(() => Module.UTF8ToString(Module._nl_web_layout()));
    return text.split("\n").filter((l) => l).map((l) => {
      const p = l.split(" ");
      return { kind: p[0], x0: +p[1], y0: +p[2], x1: +p[3], y1: +p[4], name: p.slice(5).join(" ") };
    });
  }
  /// The centre of the control whose object path ends with `name`, once it is drawn.
  async control(name, ms = 30000) {
    const box = await this.waitFor(async () => (await this.layout()).find((b) => b.kind === "control" &&
      (b.name === name || b.name.endsWith("/" + name))), "the control " + name, ms);
    return { x: (box.x0 + box.x1) / 2, y: (box.y0 + box.y1) / 2 };
  }
  async position(path) {
    const t = await this.page.evaluate((p) => Module.UTF8ToString(Module.ccall("nl_web_position", "number", ["string"], [p])), path);
    return t ? t.split(" ").map(Number) : null;
  }
  async frames(n) {
    // n animation frames of the page, whatever the machine's speed
    await this.page.evaluate((k) => new Promise((r) => { let i = 0; (function f() { if (++i >= k) r(); else requestAnimationFrame(f); })(); }), n);
  }
  // ---- touches: every finger down is sent with each event, as a phone does ----
  async touch(type, id, x, y) {
    if (type === "touchEnd") this.fingers.delete(id); else this.fingers.set(id, { x, y, id });
    const points = [...this.fingers.values()];
    await this.cdp.send("Input.dispatchTouchEvent", { type, touchPoints: type === "touchEnd" && points.length === 0 ? [] : points });
  }
  async down(id, x, y) { await this.touch("touchStart", id, x, y); }
  async move(id, x, y) { await this.touch("touchMove", id, x, y); }
  async up(id) {
    if (this.fingers.size > 1) {
      this.fingers.delete(id);
      await this.cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [...this.fingers.values()] });
    } else await this.touch("touchEnd", id);
  }
  async tap(p, id = 0) {
    await this.down(id, p.x, p.y);
    await this.frames(3);
    await this.up(id);
    await this.frames(3);
  }
  async screenshot(file, clip) { await this.page.screenshot({ path: file, clip }); return file; }
}

/// The share of a PNG screenshot's pixels near each colour (r, g, b within tol).
async function colours(page, file, wanted, tol = 40) {
  const data = fs.readFileSync(file).toString("base64");
  return page.evaluate(async (b64, wanted, tol) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const ctx = c.getContext("2d");
    ctx.drawImage(img, 0, 0);
    const px = ctx.getImageData(0, 0, img.width, img.height).data;
    const counts = wanted.map(() => 0);
    let n = 0;
    for (let i = 0; i < px.length; i += 16) {
      n++;
      wanted.forEach((w, k) => {
        if (Math.abs(px[i] - w[0]) <= tol && Math.abs(px[i + 1] - w[1]) <= tol && Math.abs(px[i + 2] - w[2]) <= tol) counts[k]++;
      });
    }
    return counts.map((k) => k / n);
  }, data, wanted, tol);
}

module.exports = { launch, Game, colours, PHONE };

// The browser build's goal lines: node bench.js BASE_URL SITE_DIR ROOT
//   web_house_logic_frame: the House's logic frame (the escape replay, seed 3) in the browser
//     against the native runner on the same replay, measured in this run; at most 2.
//   web_download_before_menu_mb: what the page fetches before the menu takes a tap, gzip-
//     compressed as a server would send it; at most 8 MB. Each level's own files (fetched when it
//     starts, or in the background once the menu is up) are printed.
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { execFileSync } = require("child_process");
const { launch, Game } = require("./lib.js");

const [base, site, root] = process.argv.slice(2);
const STEPS = 240;
const gz = (file) => zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
const goal = (name, value, limit) =>
  console.log("goal " + name + " ratio=" + value.toFixed(3) + " limit=" + limit + " " + (value <= limit ? "met" : "missed"));

function nativeFrame() {
  // the runner's whole replay less a one-frame run of the same scene: the frames' logic alone
  const run = path.join(root, process.env.NIGHTLATCH_BUILD_DIR || "build", "src/app/nl-run");
  const args = ["run", "1", "--seed", "3", "--input", path.join(root, "content/scenarios/house-escape.txt")];
  const time = (extra) => {
    const t0 = process.hrtime.bigint();
    const out = execFileSync(run, args.concat(extra), { encoding: "utf8", maxBuffer: 1 << 26 });
    const ms = Number(process.hrtime.bigint() - t0) / 1e6;
    const frames = Math.max(...[...out.matchAll(/^\[f=(\d+) /gm)].map((m) => +m[1]));
    return { ms, frames };
  };
  let best = Infinity, frames = 0;
  for (let i = 0; i < 3; i++) {
    const full = time([]), one = time(["--frames", "1"]);
    best = Math.min(best, (full.ms - one.ms) / (full.frames - 1));
    frames = full.frames;
  }
  return { ms: best, frames };
}

(async () => {
  // ---- download ----
  const first = ["index.html", "nightlatch.js", "nightlatch.wasm", "nightlatch.data", "manifest.webmanifest",
                 "icon-192.png", "sw.js", "levels.json"];
  let bytes = 0;
  for (const f of first) {
    const n = gz(path.join(site, f));
    bytes += n;
    console.log("web download " + f + ": " + (n / 1e6).toFixed(3) + " MB compressed");
  }
  const build = JSON.parse(fs.readFileSync(path.join(root, "content/build.json"), "utf8"));
  build.scenes.forEach((s, i) => {
    if (i === 0 || !/^scenes\//.test(s.file)) return;
    const files = [s.file, s.file.replace(/\.json$/, ".navmesh")].map((f) => path.join(root, "content", f)).filter(fs.existsSync);
    const n = files.reduce((a, f) => a + gz(f), 0);
    console.log("web level " + i + " " + s.name + ": " + (n / 1e6).toFixed(3) + " MB compressed, fetched when it starts");
  });

  // ---- the House's logic frame ----
  // As the native side: the best of three runs, each run's logic time over its world steps.
  // The logic's time excludes posing bodies for drawing (the headless runner draws nothing and
  // poses nothing). Many steps per drawn frame keep SwiftShader's drawing, which runs on this
  // machine's processor and a phone's GPU does not, from cooling the logic's caches between frames.
  const browser = await launch();
  let webMs = Infinity;
  for (let i = 0; i < 3; i++) {
    const g = await Game.open(browser, base, "?scene=1&seed=3&input=scenarios/house-escape.txt&stats=1&sound=0&steps=" + STEPS);
    const line = await g.waitLog(/^stats: \d+ frames .*logic mean/, 600000);
    await g.page.close();
    const m = /^stats: (\d+) frames \((\d+) world steps\).*logic mean ([\d.]+) ms/.exec(line);
    if (!m) throw new Error("no logic time in: " + line);
    webMs = Math.min(webMs, (+m[1] * +m[3]) / +m[2]);
  }
  await browser.close();
  const native = nativeFrame();
  console.log("web house logic frame: browser " + webMs.toFixed(4) + " ms, native " + native.ms.toFixed(4) +
              " ms (" + native.frames + " frames of the escape replay; best of 3 runs each)");
  goal("web_house_logic_frame", webMs / native.ms, 2);
  goal("web_download_before_menu_mb", bytes / 1e6, 8);
})().catch((e) => { console.error(e); process.exit(1); });

#!/usr/bin/env bash
# Builds the browser game into build-web/site (the libraries first, once: tools/web/setup.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
OUT="${NIGHTLATCH_WEB_BUILD_DIR:-$ROOT/build-web}"
LIB="$("$ROOT/tools/web/setup.sh")"
export EM_CONFIG="$LIB/emscripten/config" EM_CACHE="$LIB/emscripten/cache" NODE_PATH=/usr/share/nodejs
# configured again when the library folder is another (new package versions or flags)
if [ ! -f "$OUT/build.ninja" ] || ! grep -qxF "NIGHTLATCH_WEB_PREFIX:PATH=$LIB/prefix" "$OUT/CMakeCache.txt"; then
    emcmake cmake -S "$ROOT" -B "$OUT" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNIGHTLATCH_WEB_PREFIX="$LIB/prefix" >&2
fi
cmake --build "$OUT" -j "${NIGHTLATCH_JOBS:-$(nproc)}" >&2

# The site around the program: the page, the manifest, the icons, and the service worker that
# keeps every file of this build for offline starts.
SITE="$OUT/site"
cp "$ROOT/tools/web/site/index.html" "$ROOT/tools/web/site/manifest.webmanifest" "$SITE/"
[ -f "$SITE/icon-512.png" ] && [ "$SITE/icon-512.png" -nt "$ROOT/tools/web/icons.py" ] || python3 "$ROOT/tools/web/icons.py" "$SITE"
files=(index.html manifest.webmanifest icon-192.png icon-512.png nightlatch.js nightlatch.wasm nightlatch.data levels.json)
# each level's own files, fetched when it starts; levels.json lists them by build index
python3 - "$ROOT/content" "$SITE" > "$SITE/levels.list" <<'PY'
import json, os, shutil, sys
content, site = sys.argv[1], sys.argv[2]
scenes = json.load(open(os.path.join(content, "build.json")))["scenes"]
levels = {}
for i, s in enumerate(scenes):
    if i == 0 or not s.get("file"):
        continue
    own = [f for f in (s["file"], s["file"][:-5] + ".navmesh") if os.path.exists(os.path.join(content, f))]
    for f in own:
        os.makedirs(os.path.dirname(os.path.join(site, "content", f)), exist_ok=True)
        shutil.copyfile(os.path.join(content, f), os.path.join(site, "content", f))
        print("content/" + f)
    levels[str(i)] = own
with open(os.path.join(site, "levels.json.tmp"), "w") as out:
    json.dump(levels, out)
os.replace(os.path.join(site, "levels.json.tmp"), os.path.join(site, "levels.json"))
PY
while read -r f; do files+=("$f"); done < "$SITE/levels.list"
rm -f "$SITE/levels.list"
build_id="$(cd "$SITE" && cat "${files[@]}" "$ROOT/tools/web/site/sw.js" | sha256sum | cut -c1-16)"
list="\"./\""
for f in "${files[@]}"; do list+=", \"$f\""; done
sed -e "s|@BUILD@|$build_id|" -e "s|@FILES@|$list|" "$ROOT/tools/web/site/sw.js" > "$SITE/sw.js.tmp"
mv "$SITE/sw.js.tmp" "$SITE/sw.js"
echo "$SITE"

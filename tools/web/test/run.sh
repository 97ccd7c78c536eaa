#!/usr/bin/env bash
# The browser tests (and, with --bench, the browser's goal lines): builds the browser game,
# installs the pinned puppeteer-core (it drives the system chromium and downloads no browser),
# serves the site on a free port of 127.0.0.1 and runs browser_test.js against it.
# Exit 77 (a skip to ctest) only when the browser build cannot be made on this machine.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../../.." && pwd)"
mode="test"
[ "${1:-}" = "--bench" ] && { mode="bench"; shift; }

if ! SITE="$("$ROOT/tools/web/build.sh")"; then
    if ! command -v emcc >/dev/null || ! [ -x /usr/bin/chromium ]; then
        echo "SKIP: the browser build is impossible here (no emscripten or chromium could be installed)" >&2
        exit 77
    fi
    echo "nightlatch: the browser build failed" >&2
    exit 1
fi

# puppeteer-core as package-lock.json pins it, installed once beside the tests
if [ ! -f "$HERE/node_modules/.package-lock.json" ] || [ "$HERE/package-lock.json" -nt "$HERE/node_modules/.package-lock.json" ]; then
    (cd "$HERE" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts >&2)
fi

log="$(mktemp)"
python3 "$ROOT/tools/web/serve.py" "$SITE" 0 -q > "$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$log"' EXIT
port=""
for _ in $(seq 100); do
    port="$(sed -n 's|.*http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$log")"
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "nightlatch: the test server did not start: $(cat "$log")" >&2; exit 1; }

cd "$HERE"
if [ "$mode" = "bench" ]; then
    node bench.js "http://127.0.0.1:$port/" "$SITE" "$ROOT" "$@"
else
    node browser_test.js "http://127.0.0.1:$port/" "$@"
fi

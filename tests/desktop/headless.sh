#!/bin/sh
# Without a display nl-play says so in one line and plays the House escape headless.
play="$1"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$play" --no-sound 2>&1) || { echo "$out"; exit 1; }
echo "$out" | head -n 1 | grep -q "^nightlatch: no display" || { echo "first line: $(echo "$out" | head -n 1)"; exit 1; }
echo "$out" | grep -Eq '^\[f=[0-9]+ t=[0-9]+\.[0-9]{3}\] levelclear$' || { echo "$out"; echo "no escape in the log"; exit 1; }
echo "$out" | tail -n 3

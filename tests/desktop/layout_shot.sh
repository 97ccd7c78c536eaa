#!/bin/sh
# One layout screenshot: nl-play at a window size under a virtual display large enough for it,
# then the checks on its picture and layout.
#   layout_shot.sh NL_PLAY SHOT_CHECK OUT.png FRAMES INPUT|- SCENE WxH [checks...]
set -e
play="$1"; check="$2"; out="$3"; frames="$4"; input="$5"; scene="$6"; size="$7"
shift 7
rm -f "$out" "$out.txt" "$out.layout"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
if [ "$input" = "-" ]; then set -- "$@"; inarg=""; else inarg="--input $input"; fi
# shellcheck disable=SC2086
xvfb-run -a -s "-screen 0 2000x2000x24" "$play" --scene "$scene" --seed 1 --no-sound --windowed "$size" \
    --data-dir "$data" --screenshot "$out" --frames "$frames" $inarg > "$out.log" 2>&1 || { cat "$out.log"; exit 1; }
exec "$check" "$out" "$@"

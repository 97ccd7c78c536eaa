#!/bin/sh
# One screenshot test: nl-play under a virtual display, then the checks on its picture.
#   shot.sh NL_PLAY SHOT_CHECK OUT.png FRAMES INPUT|- SCENE [checks...]
set -e
play="$1"; check="$2"; out="$3"; frames="$4"; input="$5"; scene="$6"
shift 6
rm -f "$out" "$out.txt"
set -- "$@"
if [ "$input" = "-" ]; then
    xvfb-run -a -s "-screen 0 1280x720x24" "$play" --scene "$scene" --seed 1 --no-sound \
        --screenshot "$out" --frames "$frames" > "$out.log" 2>&1 || { cat "$out.log"; exit 1; }
else
    xvfb-run -a -s "-screen 0 1280x720x24" "$play" --scene "$scene" --seed 1 --no-sound \
        --screenshot "$out" --frames "$frames" --input "$input" > "$out.log" 2>&1 || { cat "$out.log"; exit 1; }
fi
exec "$check" "$out" "$@"

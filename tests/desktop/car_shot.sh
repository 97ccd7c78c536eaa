#!/bin/sh
# The car in the desktop game: nl-play under a virtual display on the test range, the car
# entered with its key and driven for a few seconds; it must stand elsewhere on the road (the
# positions the input script prints) and the frame must be drawn.
#   car_shot.sh NL_PLAY SHOT_CHECK OUT.png SCENE_FILE INPUT
set -e
play="$1"; check="$2"; out="$3"; scene="$4"; input="$5"
rm -f "$out" "$out.txt"
xvfb-run -a -s "-screen 0 1280x720x24" "$play" --scene-file "$scene" --seed 1 --no-sound \
    --screenshot "$out" --frames 300 --input "$input" > "$out.log" 2>&1 || { cat "$out.log"; exit 1; }
grep -q "car: entered CarSet/Car" "$out.log" || { echo "the car was not entered"; cat "$out.log"; exit 1; }
# "CarSet/Car active=true position=(x, y, z)": the z of the first and the last print
z() { grep "CarSet/Car active=" "$out.log" | sed -n "$1" | sed 's/.*position=([^,]*, [^,]*, \([-0-9.]*\)).*/\1/'; }
start=$(z 1p); end=$(z '$p')
echo "car z: $start -> $end"
awk -v a="$start" -v b="$end" 'BEGIN { exit !(b - a > 4) }' || { echo "the car did not drive up the road"; cat "$out.log"; exit 1; }
exec "$check" "$out" --lit

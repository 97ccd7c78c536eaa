#!/bin/sh
# The mouse looks through real pointer events: nl-play in a window smaller than the virtual
# screen, the pointer moved by xdotool in steps of 300 px right, far more than the window is
# wide, then in a quick burst of ten 100 px moves, faster than the software-drawn frames. The
# pointer must stay in the window, and every pixel turns the view alike (0.12 degrees): at the
# screen's edge the look used to stop, the pointer leaving the window took the keys' focus with
# it, and a burst between two frames lost all it went past the window's edge.
#   mouse_look.sh NL_PLAY
set -e
play="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# the angle every half second of game time; the last line before the game is closed is the end
for t in $(seq 3 0.5 90); do echo "at $t print Player MouseLook.horizontalAngle"; done > "$dir/look.txt"
cat > "$dir/run.sh" <<SH
#!/bin/sh
"$play" --scene 1 --seed 1 --no-sound --data-dir "$dir/data" --input "$dir/look.txt" > "$dir/play.log" 2>&1 &
pid=\$!
# the look starts with the controls (5.2 s of game time); the window takes a few seconds more
for i in \$(seq 1 60); do
    grep -q 'horizontalAngle' "$dir/play.log" 2>/dev/null && break
    sleep 0.5
done
sleep 4
w=\$(xdotool search --name Nightlatch | head -1)
xdotool mousemove --window "\$w" 640 360
sleep 0.5
for i in 1 2 3 4 5 6 7 8; do xdotool mousemove_relative -- 300 0; sleep 0.4; done
for i in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove_relative -- 100 0; done
xdotool getmouselocation > "$dir/pointer.txt"
sleep 3
kill \$pid 2>/dev/null || true
wait \$pid 2>/dev/null || true
SH
chmod +x "$dir/run.sh"
mkdir -p "$dir/data"
xvfb-run -a -s "-screen 0 1920x1080x24" "$dir/run.sh"
first=$(grep -a 'horizontalAngle=' "$dir/play.log" | head -1 | sed 's/.*=//')
[ -n "$first" ] || { cat "$dir/play.log"; echo "no look angle in the log"; exit 1; }
last=$(grep -a 'horizontalAngle=' "$dir/play.log" | tail -1 | sed 's/.*=//')
echo "pointer: $(cat "$dir/pointer.txt")"
x=$(sed 's/x:\([0-9]*\).*/\1/' "$dir/pointer.txt")
# the window is 1280 wide in the middle of 1920: from 320 to 1600
[ "$x" -ge 320 ] && [ "$x" -lt 1600 ] || { echo "the pointer left the window: x=$x"; exit 1; }
echo "look: $first -> $last"
# eight steps of 36 degrees and the burst's 120, every one whole (a large or quick move turns
# as much as small slow ones)
turned=$(awk -v a="$first" -v b="$last" 'BEGIN { print int(b - a + 0.5) }')
[ "$turned" -ge 404 ] && [ "$turned" -le 412 ] || { echo "2400 px then 1000 px turned $turned degrees, not 408"; exit 1; }

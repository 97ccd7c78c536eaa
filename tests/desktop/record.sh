#!/bin/sh
# A desktop play recorded and replayed headless: nl-play --record under a virtual display,
# played with real X events (xdotool: walking, looking round, a click on the pause button,
# Escape to resume), then `nl-run` on the recording, which must come to the same log lines and
# put the player in the same place (within a centimetre).
#   record.sh NL_PLAY NL_RUN SYNC_SCRIPT OUT_DIR
set -e
if [ "$1" = "--drive" ]; then
    # inside the virtual display; the game's own lines tell when it has come to each step
    play="$2"; sync="$3"; out="$4"
    NIGHTLATCH_DATA_DIR="$out/data" "$play" --scene 1 --seed 1 --no-sound --windowed 1280x720 --input "$sync" \
        --record "$out/rec.txt" > "$out/play.log" 2>&1 &
    pid=$!
    waitfor() {  # waitfor PATTERN: until the game has printed a line with it
        n=0
        until grep -q "$1" "$out/play.log"; do
            sleep 0.1; n=$((n + 1))
            if [ $n -gt 1200 ] || ! kill -0 $pid 2>/dev/null; then
                echo "the game never printed '$1'"; kill $pid 2>/dev/null; exit 1
            fi
        done
    }
    waitfor 'Player active'                                             # 6 s: the controls are in
    win=$(xdotool search --sync --name Nightlatch | head -n 1)
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool keydown w; sleep 0.8; xdotool keyup w                       # forward
    for i in 1 2 3 4 5 6; do xdotool mousemove_relative -- 25 -4; sleep 0.05; done   # look right, down
    xdotool keydown d; sleep 0.5; xdotool keyup d                       # sideways
    xdotool key Tab key F9                                              # free the mouse; save so far
    waitfor 'recording written to'
    sleep 0.5
    xdotool mousemove --window "$win" 1230 40; sleep 0.3                # the pause button, top right
    xdotool mousemove --window "$win" 1231 41; sleep 0.3
    xdotool click 1
    waitfor 'ads: closed'                                               # paused, after a second's ad
    sleep 0.3
    xdotool key Escape                                                  # resume
    waitfor 'ResumeButton'
    xdotool keydown w keydown a; sleep 0.6; xdotool keyup w keyup a
    wait $pid
    exit $?
fi
play="$1"; run="$2"; sync="$3"; out="$4"
rm -rf "$out"; mkdir -p "$out"
xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" --drive "$play" "$sync" "$out" || { cat "$out/play.log"; exit 1; }
rec="$out/rec.txt"
for what in "move " "look " "click Canvas/GameplayBtns/PauseButton" "key Escape"; do
    grep -q "^at [0-9.]* $what" "$rec" || { cat "$out/play.log" "$rec"; echo "the recording has no '$what'"; exit 1; }
done
grep -q '^# seed 1$' "$rec" || { head "$rec"; echo "no seed in the header"; exit 1; }
# F9 wrote the recording so far next to the pictures, and said where
saved=$(sed -n 's/^nightlatch: recording written to \(.*data.*\)$/\1/p' "$out/play.log" | head -n 1)
[ -n "$saved" ] && grep -q "^at [0-9.]* key W " "$saved" || { cat "$out/play.log"; echo "F9 saved no recording"; exit 1; }
# the header's seed and scene: no --seed given
"$run" run 1 --input "$rec" > "$out/replay.log" 2>&1 || { cat "$out/replay.log"; exit 1; }
grep '^\[f=' "$out/play.log" > "$out/play.lines"
grep '^\[f=' "$out/replay.log" > "$out/replay.lines"
pos() { grep 'Player active' "$1" | tail -n 1 | sed 's/.*position=(\(.*\))/\1/; s/,//g'; }
played=$(pos "$out/play.lines"); replayed=$(pos "$out/replay.lines")
echo "played to ($played), replayed to ($replayed)"
echo "$played $replayed" | awk '{ d = 0; for (i = 1; i <= 3; i++) { e = $i - $(i + 3); d += e * e }
    if (NF != 6 || sqrt(d) > 0.01) exit 1 }' || { echo "the replay put the player elsewhere"; exit 1; }
diff "$out/play.lines" "$out/replay.lines" || { echo "the replay's log differs (< played, > replayed)"; exit 1; }
echo "$(wc -l < "$out/play.lines") log lines alike"

#!/bin/sh
# The action keys tapped as xdotool taps them (down and up a few milliseconds apart, far
# shorter than a frame of the software-drawn House, a few frames a second): each must act.
# L before the flashlight is held, Q takes it, "I 1 U" typed in one go opens Items, chooses
# slot 1 and uses the flashlight in that order, I closes Items, Escape pauses and resumes, H
# hides under the kitchen table and comes out, E at the front door says it is locked.
#   key_taps.sh NL_PLAY
set -e
if [ "$1" = "--drive" ]; then
    play="$2"; dir="$3"; log="$dir/play.log"
    "$play" --scene 1 --seed 1 --no-sound --data-dir "$dir/data" --input "$dir/keys.txt" > "$log" 2>&1 &
    pid=$!
    waitfor() {  # waitfor PATTERN: until the game has printed a line with it
        n=0
        until grep -aq "$1" "$log"; do
            sleep 0.1; n=$((n + 1))
            if [ $n -gt 1500 ] || ! kill -0 $pid 2>/dev/null; then
                echo "the game never printed '$1'"; kill $pid 2>/dev/null; exit 1
            fi
        done
    }
    waitfor 't=6\.[0-9]*\] Canvas/PausePanel'                     # the controls are in
    win=$(xdotool search --sync --name Nightlatch | head -n 1)
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool key l;          waitfor "text: YOU HAVE NO FLASHLIGHT YET"
    xdotool key q;          waitfor "text: YOU GOT"
    xdotool key i 1 u;      waitfor "NOTHING TO DO WITH THE FLASHLIGHT HERE"
    xdotool key i;          waitfor "Canvas/InventoryPanel active=false"
    xdotool key Escape;     waitfor "Canvas/PausePanel active=true"
    xdotool key Escape;     waitfor "ResumeButton"
    waitfor 't=14\.[5-9][0-9]*\] Canvas/PausePanel'              # by the kitchen table
    xdotool key h;          waitfor "Player active=false"
    xdotool key h;          waitfor 't=2[0-9]\.[0-9]*\] Player active=true'
    waitfor 't=22\.[5-9][0-9]*\] Canvas/PausePanel'              # at the front door
    xdotool key e;          waitfor "text: IT'S LOCKED"
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    exit 0
fi
play="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/data"
{
    echo "at 5.3 teleport Player 0 1 2.2"        # the hall table, looking down at the flashlight
    echo "at 5.45 look 0 -42"
    echo "at 14 teleport Player -5.8 1 4"        # in the kitchen table's hiding volume
    echo "at 22 teleport Player 0 1 6.9"         # before the front door, looking at it
    echo "at 22 set Player MouseLook.horizontalAngle 0"
    echo "at 22.1 look 0 20"
    for t in $(seq 5.5 0.5 60); do
        echo "at $t set Mechanic NavMeshAgent.isStopped true"   # the monster kept to its place
        echo "at $t print Canvas/PausePanel"
        echo "at $t print Canvas/InventoryPanel"
        echo "at $t print Player"
    done
} | sort -s -g -k2,2 > "$dir/keys.txt"  # one list in time order
if ! xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" --drive "$play" "$dir"; then
    grep -av "active=false\|active=true" "$dir/play.log" | tail -40
    exit 1
fi
# the three keys of one go acted in the order typed: no use before the slot was chosen
if grep -aq "CHOOSE AN ITEM'S SLOT FIRST" "$dir/play.log"; then
    grep -a "text:" "$dir/play.log"; echo "U acted before 1 had chosen the slot"; exit 1
fi
echo "every tap acted"

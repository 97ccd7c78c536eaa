#!/bin/sh
# The player told about the stored progress, in one picture: a damaged settings file set aside
# at start (the reset notice), and a data folder too full for any save (the lost-save notice,
# once the menu's quality choice is to be saved); the game goes on, and nl-play exits 3.
# The full folder is a small tmpfs in a mount namespace of the test's own (unshare: nothing
# stays mounted, no root needed); where none can be made the test is skipped (77).
#   progress_shot.sh NL_PLAY SHOT_CHECK OUT.png FRAMES INPUT [checks...]
play="$1"; check="$2"; out="$3"; frames="$4"; input="$5"
shift 5
rm -f "$out" "$out.txt"
if [ "${NL_IN_NAMESPACE:-}" != 1 ]; then
    unshare -rm true 2>/dev/null || { echo "no mount namespace here: skipped"; exit 77; }
    NL_IN_NAMESPACE=1 exec unshare -rm sh "$0" "$play" "$check" "$out" "$frames" "$input" "$@"
fi
set -e
data="$(mktemp -d)"
mount -t tmpfs -o size=64k tmpfs "$data"
printf '{"LevelsCleared": {"int": 3}' > "$data/settings.json"  # cut short
dd if=/dev/zero of="$data/fill" bs=1k 2>/dev/null || true       # the disk is full
# The game's own exit status, kept apart from xvfb-run's: inside the namespace xvfb-run at times
# fails to remove its temporary folder and says so in its exit status.
status_file="$(mktemp)"
xvfb-run -a -s "-screen 0 1280x720x24" sh -c '"$@"; echo $? > "'"$status_file"'"' sh "$play" --scene 0 --seed 1 \
    --no-sound --data-dir "$data" --screenshot "$out" --frames "$frames" --input "$input" > "$out.log" 2>&1 || true
status="$(cat "$status_file")"; rm -f "$status_file"
ls "$data" >> "$out.log"
[ -f "$data/settings.json.damaged" ] || { cat "$out.log"; echo "the damaged file was not set aside"; exit 1; }
[ "$status" = 3 ] || { cat "$out.log"; echo "nl-play exited $status, not 3 (the last save failed)"; exit 1; }
exec "$check" "$out" "$@"

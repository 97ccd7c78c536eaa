#!/usr/bin/env bash
# Pictures of the levels: each level at its start and at each step of its story, as its escape
# scenario plays it (the items taken, the escape), drawn by nl-play under a virtual display.
#   shots.sh BUILD_DIR [--out DIR] [--quality low|medium|high] [--size WxH] [--jobs N] [level...]
# Levels by name (house cellblock yard farmhouse garage plant) or build index; default all.
# Writes DIR/<level>-<nn>-<step>.png (and nl-play's .txt of the texts drawn beside each).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:?usage: shots.sh BUILD_DIR [options] [level...]}" && pwd)"
shift
OUT="$ROOT/shots"
QUALITY=medium
SIZE=1280x720
JOBS=4
LEVELS=()
NAMES=(menu house cellblock yard farmhouse garage plant)
while [ $# -gt 0 ]; do
    case "$1" in
        --out) OUT="${2:?--out needs a folder}"; shift 2 ;;
        --quality) QUALITY="${2:?--quality needs low, medium or high}"; shift 2 ;;
        --size) SIZE="${2:?--size needs WxH}"; shift 2 ;;
        --jobs) JOBS="${2:?--jobs needs a number}"; shift 2 ;;
        -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "shots: unknown option $1" >&2; exit 2 ;;
        *) LEVELS+=("$1"); shift ;;
    esac
done
case "$QUALITY" in
    low) Q=1 ;; medium) Q=2 ;; high) Q=3 ;;
    *) echo "shots: --quality is low, medium or high, not '$QUALITY'" >&2; exit 2 ;;
esac
if ! [[ "$SIZE" =~ ^[0-9]+x[0-9]+$ ]]; then
    echo "shots: --size is WxH (1280x720), not '$SIZE'" >&2
    exit 2
fi
[ ${#LEVELS[@]} -eq 0 ] && LEVELS=(house cellblock yard farmhouse garage plant)
PLAY="$BUILD/src/app/nl-play"
RUN="$BUILD/src/app/nl-run"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"

jobs_file=$(mktemp)
trap 'rm -f "$jobs_file"' EXIT
for level in "${LEVELS[@]}"; do
    index=""
    for i in "${!NAMES[@]}"; do
        [ "${NAMES[$i]}" = "$level" ] && index=$i
    done
    if [[ "$level" =~ ^[1-6]$ ]]; then
        index=$level
        level=${NAMES[$index]}
    fi
    if [ -z "$index" ] || [ "$index" -eq 0 ]; then
        echo "shots: no level '$level' (house cellblock yard farmhouse garage plant, or 1 to 6)" >&2
        exit 2
    fi
    scenario="$ROOT/content/scenarios/$level-escape.txt"
    # the start: the black screen lifted and the level's notice shown
    echo "$index $level 00-start 300 $scenario" >> "$jobs_file"
    # the story's steps from the runner's log: an item taken, the escape
    n=0
    while IFS='|' read -r frame step; do
        n=$((n + 1))
        printf '%s %s %02d-%s %s %s\n' "$index" "$level" "$n" "$step" "$frame" "$scenario" >> "$jobs_file"
    done < <("$RUN" run "$index" --input "$scenario" --seed 1 2>/dev/null | awk '
        match($0, /^\[f=[0-9]+/) {
            f = substr($0, 4, RLENGTH - 3) + 0
            if ($0 ~ /text: (YOU GOT|You hold)/) {
                s = $0; sub(/.*<color=[a-z]+> */, "", s); sub(/ *<\/color>.*/, "", s)
                s = tolower(s); gsub(/[^a-z0-9]+/, "-", s); gsub(/^-|-$/, "", s)
                # one picture a step: the first new item of a frame, each item once
                if (!(f in seen) && !(s in named)) { seen[f] = 1; named[s] = 1; print f + 20 "|" s }
            } else if ($0 ~ /\] levelclear$/ && !done) { done = 1; print (f > 40 ? f - 30 : f) "|escape" }
        }')
done

echo "shots: $(wc -l < "$jobs_file") pictures at $QUALITY, $SIZE, into $OUT" >&2
W=${SIZE%x*}
H=${SIZE#*x}
export PLAY OUT SIZE W H Q
# one nl-play a picture, a few at a time, each under its own virtual display: each looks for a
# free display number from a number of its own, so that they do not race for the same one
awk '{ print 600 + NR * 3, $0 }' "$jobs_file" | xargs -P "$JOBS" -L 1 sh -c '
    file="$OUT/$2-$3.png"
    if xvfb-run -a -n "$0" -s "-screen 0 ${W}x${H}x24" "$PLAY" --scene "$1" --seed 1 --no-sound --quality "$Q" \
        --windowed "$SIZE" --screenshot "$file" --frames "$4" --input "$5" > "$file.log" 2>&1; then
        rm -f "$file.log" "$file.layout"
        echo "$file"
    else
        echo "shots: $file failed; see $file.log" >&2
        exit 1
    fi'

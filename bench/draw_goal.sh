#!/usr/bin/env bash
# The drawing goals: the frame's drawing time of this build's nl-play against a baseline build
# of the game as it was before its surfaces, soft shadows and post effects (commit BASE below),
# both measured in the same run with --stats on the House escape at 1280x720:
#
#   goal draw_medium ratio=<median> spread=<min>-<max> limit=1.2 <met|missed|unsteady>
#   goal draw_low    ratio=<median> spread=<min>-<max> limit=1.1 <met|missed|unsteady>
#
# Each goal runs rounds. A round runs the two builds at the same time, each under its own virtual
# display, and its ratio is this build's mean drawing time over the baseline's in that round:
# on a machine shared with other work the load comes and goes by the second, and two runs one
# after the other meet different loads (ratios from 0.8 to 1.4 for the same pair of builds),
# while two runs side by side meet the same one and take the same share of it. Before the rounds
# the pair runs once unmeasured (the files in the cache, the shader compiler warm). The goal's
# figure is the median of the rounds' ratios; its verdict looks at the middle half of them (the
# quartiles): `met` when even the upper quartile is within the limit, `missed` when even the
# lower one is over it, `unsteady` when the limit falls inside the middle half, that is the
# machine was too busy to tell either way (never counted as missed). One noisy round cannot turn
# the verdict.
#
# The baseline is built once, from `git archive BASE`, into BUILD/draw-baseline (its own
# content with it: each binary draws the scenes it was made for).
#   draw_goal.sh BUILD_DIR [--quick] [--rounds=N] [--goal=draw_medium|draw_low]...
# DRAW_BASELINE=DIR (a folder holding build/src/app/nl-play and the sources it was built from,
# as BUILD/draw-baseline does) compares against another build instead, to time one change.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:?usage: draw_goal.sh BUILD_DIR [--quick]}" && pwd)"
shift
BASE=5f5586fc3daf2a72fae05518a7128d664b51bb00
ROUNDS=7
FRAMES=300
PICKED=()
for a in "$@"; do
    case "$a" in
        --quick) ROUNDS=3 FRAMES=150 ;;
        --rounds=*) ROUNDS="${a#--rounds=}" ;;
        --goal=*) PICKED+=("${a#--goal=}") ;;
    esac
done
# wanted NAME: no --goal given, or one names it
wanted() {
    [ ${#PICKED[@]} -eq 0 ] && return 0
    local g
    for g in "${PICKED[@]}"; do [ "$g" = "$1" ] && return 0; done
    return 1
}
wanted draw_medium || wanted draw_low || exit 0
NEW="$BUILD/src/app/nl-play"
OUT="${DRAW_BASELINE:-$BUILD/draw-baseline}"
OLD="$OUT/build/src/app/nl-play"
if [ ! -x "$NEW" ]; then
    echo "draw_goal: $NEW is not built" >&2
    exit 1
fi
if [ ! -x "$OLD" ]; then
    echo "draw_goal: building the baseline ($BASE) into $OUT" >&2
    rm -rf "$OUT"
    mkdir -p "$OUT/src"
    if ! git -C "$ROOT" archive "$BASE" | tar -x -C "$OUT/src"; then
        echo "draw_goal: the baseline commit $BASE is not in this repository (a shallow clone?)" >&2
        exit 1
    fi
    cmake -S "$OUT/src" -B "$OUT/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNIGHTLATCH_BENCH=OFF >/dev/null
    cmake --build "$OUT/build" -j4 --target nl-play >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# drawmean BINARY SOURCE_DIR QUALITY TAG: one run's mean drawing time in ms. The quality level is
# chosen as each build's own content chooses its default one (a copy of its content with
# quality.json's "default" set), and stored as the menu's preset would store it. TAG keeps the
# copies of two runs at once apart.
drawmean() {
    local bin="$1" src="$2" quality="$3" data="$work/data-$4" content="$work/content-$4"
    rm -rf "$data" "$content"
    mkdir -p "$data"
    cp -r "$src/content" "$content"
    sed -i "s/\"default\": [0-9]*/\"default\": $((quality - 1))/" "$content/quality.json"
    printf '{\n  "QualitySettings": {"int": %d}\n}\n' "$quality" > "$data/settings.json"
    (cd "$src" && xvfb-run -a -s "-screen 0 1280x720x24" "$bin" --scene 1 --windowed 1280x720 --stats --no-sound \
        --content "$content" --data-dir "$data" --screenshot "$work/shot-$4.png" --frames "$FRAMES" \
        --input content/scenarios/house-escape.txt 2>&1) |
        sed -n 's/.*frames[^:]* at [0-9x]*:.* draw mean \([0-9.]*\) ms.*/\1/p' | tail -1
}

# pair QUALITY FIRST: the two builds side by side, FIRST (old or new) started a moment before
# the other (xvfb-run's search for a free display races with itself); prints "BASELINE_MS THIS_MS"
pair() {
    local a b
    if [ "$2" = old ]; then
        drawmean "$OLD" "$OUT/src" "$1" old > "$work/old.ms" & a=$!
        sleep 2
        drawmean "$NEW" "$ROOT" "$1" new > "$work/new.ms" & b=$!
    else
        drawmean "$NEW" "$ROOT" "$1" new > "$work/new.ms" & b=$!
        sleep 2
        drawmean "$OLD" "$OUT/src" "$1" old > "$work/old.ms" & a=$!
    fi
    wait "$a" "$b" || true
    echo "$(cat "$work/old.ms") $(cat "$work/new.ms")"
}

# goal NAME QUALITY LIMIT
goal() {
    local name="$1" quality="$2" limit="$3" ratios=() k old new
    # unmeasured: the first run of each pays for the cold caches
    pair "$quality" old >/dev/null
    for ((k = 0; k < ROUNDS; k++)); do
        read -r old new < <(pair "$quality" "$( ((k % 2)) && echo new || echo old)")
        if [ -z "$old" ] || [ -z "$new" ]; then
            echo "draw_goal: a run of $name printed no drawing time" >&2
            exit 1
        fi
        echo "draw $name round $k: baseline $old ms, this build $new ms"
        ratios+=("$(awk -v a="$new" -v b="$old" 'BEGIN { printf "%.4f", a / b }')")
    done
    printf '%s\n' "${ratios[@]}" | sort -n | awk -v name="$name" -v limit="$limit" '
        { r[NR] = $1 }
        END {
            med = (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
            # the quartiles: the middle half of the rounds lies between them
            q = int((NR + 3) / 4)
            lo = r[q]; hi = r[NR + 1 - q]
            verdict = hi <= limit ? "met" : (lo > limit ? "missed" : "unsteady")
            printf "goal %s ratio=%.3f spread=%.3f-%.3f quartiles=%.3f-%.3f limit=%s %s\n", name, med, r[1], r[NR], lo, hi, limit, verdict
        }'
}

if wanted draw_medium; then goal draw_medium 2 1.2; fi
if wanted draw_low; then goal draw_low 1 1.1; fi

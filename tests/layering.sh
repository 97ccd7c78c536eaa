#!/bin/sh
# The direction of includes (docs/ARCHITECTURE.md, "Rooms and includes"), checked over the
# sources: fails, naming each line, when
#   - a game folder (or kits/) includes an engine/ header or a library header,
#   - src/engine/, src/app/, src/platform/ or src/kits/ name a game class or include a game header,
#   - src/platform/ names a library type (Bullet, Detour/Recast, SDL, ImGui, nlohmann).
# Usage: layering.sh <source root>
root="${1:-.}"
cd "$root/src" || exit 2
status=0
fail() { echo "layering: $1"; status=1; }

game="levelflow menu player interaction ai triggers demo"
existing() { for d in "$@"; do [ -d "$d" ] && echo "$d"; done; }

# Lines allowed by name (none today: the loader owns the prefab and tree checks).
pending=''

libs='(SDL|bullet/|btBullet|Bullet|LinearMath|BulletCollision|BulletDynamics|Detour|Recast|DetourCrowd|nlohmann|imgui|GL/)'
bad=$(grep -rnE "^ *# *include *[<\"](engine/|$libs)" $(existing $game kits) 2>/dev/null |
    while IFS= read -r line; do
        key=$(printf '%s' "$line" | sed -E 's/^([^:]*):[0-9]+:/\1:/')
        printf '%s\n' "$pending" | grep -qxF "$key" || echo "layering: $line: game code includes only platform/ and game headers"
    done)
[ -n "$bad" ] && { echo "$bad"; status=1; }

# Game classes: every class a game folder registers.
classes=$(grep -rhoE 'NL_REGISTER(_ABSTRACT)?\( *[A-Za-z_0-9]+' $(existing $game) | sed -E 's/.*\( *//' | sort -u)
for c in $classes; do
    grep -rnE "\"$c\"|\b$c::|<$c>|\bclass $c\b|\b$c\*|\b$c&" engine app platform kits 2>/dev/null |
        while IFS= read -r line; do echo "layering: $line: names the game class $c"; done
done | grep . && status=1
grep -rnE "#include *\"($(echo $game | tr ' ' '|'))/" engine app platform kits 2>/dev/null |
    while IFS= read -r line; do echo "layering: $line: includes a game header"; done | grep . && status=1

# platform/ is the game's API: no library type in it.
grep -rnE "\b(bt[A-Z][A-Za-z0-9_]*|dt[A-Z][A-Za-z0-9_]*|rc[A-Z][A-Za-z0-9_]*|SDL_[A-Za-z0-9_]+|ImGui[A-Za-z0-9_]*|nlohmann)\b|#include *<$libs" platform |
    while IFS= read -r line; do echo "layering: $line: platform/ names a library type"; done | grep . && status=1

[ $status -eq 0 ] && echo "layering: ok"
exit $status

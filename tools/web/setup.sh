#!/usr/bin/env bash
# Installs what the browser build needs (Debian's emscripten, chromium for the tests, the source
# packages of SDL2, Bullet, Recast/Detour and Dear ImGui) and builds those libraries once with
# emcmake into a library folder outside the clone, keyed by the package versions, so that every
# later build and every clone on this machine reuses it.
# Prints the library folder on stdout; everything else goes to stderr.
set -euo pipefail

WEB_PACKAGES=(emscripten chromium nodejs npm libglm-dev nlohmann-json3-dev libstb-dev libopenal-dev dpkg-dev
              python3 gzip)
SOURCE_PACKAGES=(libsdl2 bullet recastnavigation imgui)
# The logic libraries' code flags beyond their Release builds' -O3 (the game's own are in
# cmake/Web.cmake): WebAssembly SIMD for what the compiler vectorises, and link-time optimisation
# with the game. Part of the library folder's name, so that other flags never reuse a folder.
LIB_FLAGS="-msimd128 -flto"

sudo_cmd() { if [ "$(id -u)" -ne 0 ]; then sudo "$@"; else "$@"; fi; }

install_packages() {
    local missing=()
    for p in "${WEB_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    # node from another origin may already provide npm
    if [[ " ${missing[*]} " == *" npm "* ]] && command -v npm >/dev/null; then
        missing=("${missing[@]/npm}")
    fi
    local want=()
    for p in "${missing[@]}"; do [ -n "$p" ] && want+=("$p"); done
    [ ${#want[@]} -eq 0 ] && return 0
    echo "nightlatch web: installing ${want[*]}" >&2
    sudo_cmd apt-get update -q >&2
    DEBIAN_FRONTEND=noninteractive sudo_cmd apt-get install -y -q --no-install-recommends "${want[@]}" >&2
}

# apt-get source needs deb-src lines next to the deb ones.
enable_deb_src() {
    if apt-get source --print-uris -q libsdl2 >/dev/null 2>&1; then return 0; fi
    local changed=0
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        if grep -q '^Types: deb$' "$f"; then
            echo "nightlatch web: adding deb-src to $f" >&2
            sudo_cmd sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
            changed=1
        fi
    done
    if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list \
        && ! grep -q '^deb-src ' /etc/apt/sources.list; then
        echo "nightlatch web: adding deb-src to /etc/apt/sources.list" >&2
        sudo_cmd sed -i -n 'p; s/^deb /deb-src /p' /etc/apt/sources.list
        changed=1
    fi
    [ $changed -eq 1 ] && sudo_cmd apt-get update -q >&2
    return 0
}

source_version() { apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -1; }

emscripten_env() {
    # Debian's emscripten keeps a frozen, read-only cache: copy it and its config to a writable place.
    local em="$1"
    if [ ! -f "$em/config" ]; then
        mkdir -p "$em"
        cp -r /usr/share/emscripten/cache "$em/cache"
        chmod -R u+w "$em/cache"
        sed 's/^FROZEN_CACHE *=.*/FROZEN_CACHE = False/' /usr/share/emscripten/.emscripten > "$em/config.tmp"
        grep -q '^FROZEN_CACHE' "$em/config.tmp" || echo 'FROZEN_CACHE = False' >> "$em/config.tmp"
        mv "$em/config.tmp" "$em/config"
    fi
}

build_libs() {
    local lib="$1" src="$lib/src"
    mkdir -p "$src" "$lib/prefix"
    for p in "${SOURCE_PACKAGES[@]}"; do
        if [ ! -f "$lib/prefix/.done-$p" ]; then
            if ! ls -d "$src/$p"-*/ >/dev/null 2>&1 && ! ls -d "$src"/*/debian/ 2>/dev/null | grep -q .; then :; fi
            ( cd "$src" && [ -f ".fetched-$p" ] || { apt-get source -q --download-only "$p" >&2 && \
                  for d in "$p"_*.dsc; do dpkg-source -x --skip-patches "$d" "$p-src" >&2 || \
                  dpkg-source -x "$d" "$p-src" >&2; done; touch ".fetched-$p"; } )
            build_one "$p" "$src/$p-src" "$lib"
            touch "$lib/prefix/.done-$p"
        fi
    done
}

build_one() {
    local p="$1" dir="$2" lib="$3" b="$lib/build/$1"
    local common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$lib/prefix"
                  -DBUILD_SHARED_LIBS=OFF)
    echo "nightlatch web: building $p with emcmake" >&2
    rm -rf "$b"
    case "$p" in
        libsdl2)
            emcmake cmake -S "$dir" -B "$b" "${common[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF >&2 ;;
        bullet)
            emcmake cmake -S "$dir" -B "$b" "${common[@]}" -DCMAKE_C_FLAGS="$LIB_FLAGS" -DCMAKE_CXX_FLAGS="$LIB_FLAGS" \
                -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
                -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
                -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF >&2 ;;
        recastnavigation)
            emcmake cmake -S "$dir" -B "$b" "${common[@]}" -DCMAKE_C_FLAGS="$LIB_FLAGS" -DCMAKE_CXX_FLAGS="$LIB_FLAGS" \
                -DRECASTNAVIGATION_DEMO=OFF \
                -DRECASTNAVIGATION_TESTS=OFF -DRECASTNAVIGATION_EXAMPLES=OFF >&2 ;;
        imgui)
            # The package has no build of its own that fits: the core files are compiled by the game.
            mkdir -p "$lib/prefix/imgui"
            cp "$dir"/imgui*.cpp "$dir"/im*.h "$lib/prefix/imgui/"
            mkdir -p "$lib/prefix/imgui/backends"
            cp "$dir"/backends/imgui_impl_sdl* "$dir"/backends/imgui_impl_opengl3* "$lib/prefix/imgui/backends/"
            return 0 ;;
    esac
    cmake --build "$b" -j "${NIGHTLATCH_JOBS:-$(nproc)}" >&2
    cmake --install "$b" >&2
}

# The header-only libraries come from their Debian packages; the browser build sees them (and no
# other host header) through a folder of links.
stage_headers() {
    local inc="$1"
    mkdir -p "$inc/AL"
    ln -sfn /usr/include/glm "$inc/glm"
    ln -sfn /usr/include/nlohmann "$inc/nlohmann"
    ln -sfn /usr/include/stb/stb_image_write.h "$inc/stb_image_write.h"
    ln -sfn /usr/include/stb "$inc/stb"
    # OpenAL's extension headers (names only; emscripten's OpenAL offers none of them)
    ln -sfn /usr/include/AL/alext.h "$inc/AL/alext.h"
    ln -sfn /usr/include/AL/efx.h "$inc/AL/efx.h"
    ln -sfn /usr/share/emscripten/system/include/AL/al.h "$inc/AL/al.h"
    ln -sfn /usr/share/emscripten/system/include/AL/alc.h "$inc/AL/alc.h"
}

main() {
    install_packages
    enable_deb_src
    local key=""
    for p in "${SOURCE_PACKAGES[@]}"; do key+="$p-$(source_version "$p")_"; done
    key+="emscripten-$(dpkg-query -W -f='${Version}' emscripten)_flags${LIB_FLAGS// /}"
    key="$(echo "$key" | tr -c 'A-Za-z0-9._+\n-' '_')"
    local lib="${NIGHTLATCH_WEB_LIBS:-${XDG_CACHE_HOME:-$HOME/.cache}/nightlatch-web}/$key"
    mkdir -p "$lib"
    emscripten_env "$lib/emscripten"
    export EM_CONFIG="$lib/emscripten/config" EM_CACHE="$lib/emscripten/cache" NODE_PATH=/usr/share/nodejs
    build_libs "$lib"
    stage_headers "$lib/prefix/include-host"
    echo "$lib"
}
main "$@"

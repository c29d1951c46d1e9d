#!/usr/bin/env bash
# Installs Pelmora as the PDF thumbnailer of file managers that follow the freedesktop thumbnailer
# entries: the program under /usr/local/bin and its entry under /usr/local/share/thumbnailers.
# Both lie below /usr, which is all the sandbox (bwrap) that file managers run thumbnailers in
# shows. Builds the Release program first unless one is given.
# Usage: scripts/install-thumbnailer.sh [PELMORA]   (as root, or with sudo at hand)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

program=${1:-}
if [[ -z "$program" ]]; then
  scripts/install-deps.sh
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVIK_BENCH=OFF -DORVIK_TESTS=OFF -DORVIK_PCH=ON >/dev/null
  cmake --build build/release -j "$(nproc)" --target pelmora
  program=build/release/bin/pelmora
fi
[[ -x "$program" ]] || { echo "no program at $program" >&2; exit 1; }

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
"${as_root[@]}" install -D -m 0755 "$program" /usr/local/bin/pelmora
"${as_root[@]}" install -D -m 0644 renderserver/pelmora.thumbnailer /usr/local/share/thumbnailers/pelmora.thumbnailer
echo "installed /usr/local/bin/pelmora and /usr/local/share/thumbnailers/pelmora.thumbnailer"
echo "file managers use it for thumbnails they have not made yet (clear ~/.cache/thumbnails to redo old ones)"

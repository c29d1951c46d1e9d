#!/usr/bin/env bash
# Installs what is missing, builds Orvik and Pelmora (Release) and starts Orvik the way its host
# program does, on FOLDER or on demo document folders made once.
# Usage: ./run.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

echo "[1/3] checking the Debian packages the programs need"
scripts/install-deps.sh --run
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
if [[ ! -f build/release/bin/orvik ]]; then
  echo "[2/3] building Orvik and Pelmora for the first time: about 9 minutes on 4 cores, 17 on 2"
else
  echo "[2/3] building what changed"
fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVIK_BENCH=OFF -DORVIK_TESTS=OFF -DORVIK_PCH=ON >/dev/null
started=$SECONDS
cmake --build build/release -j "$(nproc)" --target orvik
echo "    built in $(( (SECONDS - started) / 60 )) min $(( (SECONDS - started) % 60 )) s"
echo "[3/3] starting Orvik"

if [[ $# -ge 1 ]]; then
  documents=$(cd "$1" && pwd)
else
  demo="${XDG_DATA_HOME:-$HOME/.local/share}/orvik-demo"
  [[ -d "$demo/Rechnungen" ]] || scripts/make-demo-folder.sh "$demo"
  # The host names several document folders in the last path component: "title|folder" pairs
  # separated by "@", beside that component.
  documents="$demo/Rechnungen|Rechnungen@Briefe|Briefe@Bilder|Bilder"
fi

# The host passes eleven parameters; Orvik reads the caption (6), the instance number (10) and
# the document root (11).
args=(host-1 host-2 host-3 host-4 host-5 "Orvik<br>Demo" host-7 host-8 host-9 0 "$documents")
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "no display: starting Orvik under Xvfb"
  exec xvfb-run -a -s "-screen 0 1400x900x24" build/release/bin/orvik "${args[@]}"
fi
exec build/release/bin/orvik "${args[@]}"

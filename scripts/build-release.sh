#!/usr/bin/env bash
# Configures and builds the programs in Release (build/release), as ./run.sh does; the fresh-root
# check runs the same steps one by one.
# Usage: scripts/build-release.sh [--configure-only] [TARGET...]   (default target: orvik, which
#        brings every program Orvik starts)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

configure_only=0
if [[ "${1:-}" == "--configure-only" ]]; then configure_only=1; shift; fi
targets=("$@")
((${#targets[@]})) || targets=(orvik)

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVIK_BENCH=OFF -DORVIK_TESTS=OFF \
  -DORVIK_PCH=ON >/dev/null
((configure_only)) && exit 0
cmake --build build/release -j "$(nproc)" --target "${targets[@]}"

#!/usr/bin/env bash
# Our renderer against mutool and pdftoppm as whole processes over every PDF in a folder: the
# table of bench/pdf_render (a blank page; job and marginal CPU per page, wall time, peak memory;
# median, p90 and pooled ratios; the machine's load before and after).
# Usage: scripts/bench-render.sh FOLDER [DPI] [png|jpg|null] [REPEAT]
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:?usage: $0 FOLDER [DPI] [png|jpg|null] [REPEAT]}
dpi=${2:-150}
format=${3:-png}
repeat=${4:-3}
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/rel --target pdf_render >/dev/null
mapfile -d '' files < <(find "$folder" -maxdepth 1 -name '*.pdf' -print0 | sort -z)
build/rel/bench/pdf_render --dpi "$dpi" --format "$format" --repeat "$repeat" "${files[@]}"

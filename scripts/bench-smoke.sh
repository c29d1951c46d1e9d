#!/usr/bin/env bash
# Smoke run of the benches that measure us against outside tools: each runs once over a few files
# of the test-time corpus and must exit 0 and print its table. Nothing here judges speed (a busy
# CI machine would make that a coin toss); the figures come from local runs of the same programs.
# An outside tool that is missing is skipped by the bench itself.
# Usage: scripts/bench-smoke.sh BENCH_DIR (the folder holding pdf_render, pdf_write...)
set -euo pipefail
bench=$(cd "${1:?usage: $0 BENCH_DIR}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$root/tests/pdf_corpus/make_corpus.py" "$work/corpus" >/dev/null 2>&1
mapfile -t files < <(find "$work/corpus" -maxdepth 1 -name '*.pdf' | sort | head -n 2)
((${#files[@]})) || { echo "bench smoke: the corpus made no PDF files"; exit 1; }

run() {
  echo "== $*"
  "$@" || { echo "bench smoke: $1 failed"; exit 1; }
}
cd "$work"
run "$bench/pdf_render" --dpi 72 --pages 2 --format png --repeat 1 "${files[@]}"
run "$bench/pdf_write" --versus-tiff2pdf --repeat 1 --pages 2 --dpi 100
run "$bench/pdf_open" "${files[@]}"
run "$bench/server_request" --dpi 72 --repeat 1 --hostile 100 "${files[@]}"
echo "bench smoke: all benches ran"

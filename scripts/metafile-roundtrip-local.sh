#!/usr/bin/env bash
# Round trip of local PDFs through our enhanced metafile: the PDFs below /usr/share/doc (or the
# folder given), every FILES-th one taken so the set spans the folder, PAGES pages each, judged
# by the writer tests' round-trip check against MuPDF. Prints that test's figures.
# Usage: scripts/metafile-roundtrip-local.sh [FOLDER] [FILES (40)] [PAGES (5)] [BUILD (build/asan)]
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-/usr/share/doc}
files=${2:-40}
pages=${3:-5}
build=${4:-build/asan}
set_dir=$(mktemp -d)
trap 'rm -rf "$set_dir"' EXIT
mapfile -t all < <(find "$folder" -name '*.pdf' -type f | sort)
step=$(( ${#all[@]} / files )); (( step >= 1 )) || step=1
n=0
for ((i = 0; i < ${#all[@]} && n < files; i += step)); do
  ln -s "${all[$i]}" "$set_dir/$(printf '%03d' "$n")_$(basename "${all[$i]}")"
  n=$((n + 1))
done
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
ORVIK_ROUNDTRIP_DIR="$set_dir" ORVIK_ROUNDTRIP_PAGES="$pages" ORVIK_ROUNDTRIP_VERBOSE=1 \
  "$build/tests/pdf_writer_tests" --gtest_filter='MetafileRoundTrip.*'

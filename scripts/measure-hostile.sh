#!/usr/bin/env bash
# What each hostile file costs: page 1 through bench's pdf_render (a JPEG at DPI, default 150) and
# through Pelmora (bench/hostile_request: a server of its own per file), then the whole file through
# `orvik-search index` (an index of its own in a private folder) and `orvik-ocr` (into a copy), each
# under `timeout`. Prints one line a file for each program: CPU seconds, peak resident memory and
# the outcome (rendered or read, failed or refused with the reason the program gave, or killed at
# the limit), then the files over the bounds the programs promise (21 s of CPU, 300 MB). PDFs go to
# every program; pictures (PNG, JPEG, TIFF) to the indexer and orvik-ocr; other files (XML) to the
# indexer. Build the Release first:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/release -j 2 --target pdf_render engine_outputs pelmora hostile_request orvik-search orvik-ocr
# Usage: scripts/measure-hostile.sh [--dpi N] [--limit S] [--build DIR] [--programs LIST] [FOLDER | FILE...]
#   FOLDER: every file in it; with nothing given, the hostile set is made into build/hostile first
#   (tests/pdf_corpus/make_hostile.py and make_hostile_inputs.py). --limit: seconds of wall time a
#   program may take (120). --programs: some of render,pelmora,index,ocr (all four).
set -euo pipefail
cd "$(dirname "$0")/.."
dpi=150 limit=120 build=build/release programs=render,pelmora,index,ocr
while [[ $# -gt 0 ]]; do
  case $1 in
    --programs) programs=$2; shift 2 ;;
    --dpi) dpi=$2; shift 2 ;;
    --limit) limit=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) break ;;
  esac
done
render=$build/bench/pdf_render
request=$build/bench/hostile_request
wanted() { [[ ,$programs, == *,$1,* ]]; }
for program in "$render" "$request" "$build/bin/pelmora" "$build/bin/orvik-search" "$build/bin/orvik-ocr"; do
  [[ -x $program ]] || { echo "missing $program: build the Release first (see the head of $0)" >&2; exit 2; }
done

files=()
if [[ $# -eq 0 ]]; then
  /usr/bin/python3 tests/pdf_corpus/make_hostile.py build/hostile
  /usr/bin/python3 tests/pdf_corpus/make_hostile_inputs.py build/hostile
  set -- build/hostile
fi
for arg in "$@"; do
  if [[ -d $arg ]]; then
    for f in "$arg"/*; do [[ -f $f ]] && files+=("$f"); done
  else
    files+=("$arg")
  fi
done

is_pdf() { head -c 1024 "$1" | grep -aq '%PDF-'; }
is_picture() { [[ ${1,,} =~ \.(png|jpe?g|tiff?)$ ]]; }
pdfs=() pictures=()
for file in "${files[@]}"; do
  if is_pdf "$file"; then pdfs+=("$file"); elif is_picture "$file"; then pictures+=("$file"); fi
done

work=$(mktemp -d)
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
over=()
# Runs a command under timeout; sets cpu (s), mb (peak) and status. CPU and peak memory come from
# the rusage of timeout, which waits for the program it runs: it stops it with TERM (KILL 5 s
# later), as a timeout that kills itself with KILL loses the figures.
measure() {
  status=0
  /usr/bin/time -f "%U %S %M" -o "$work/usage" timeout -k 5 "$limit" "$@" >"$work/out" 2>"$work/err" || status=$?
  read -r user sys rss <"$work/usage" || true
  # A program killed by a signal leaves the line "Command terminated by signal" first.
  [[ ${user:-x} =~ ^[0-9.]+$ ]] || read -r user sys rss < <(tail -n 1 "$work/usage")
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
  mb=$(awk -v k="$rss" 'BEGIN { printf "%.0f", k / 1024 }')
}
# What a program said on standard error, on one line, its name and the index's tally left out.
said() { { grep -v -e '^Seite [0-9]* von' -e ' Dateien, ' "$work/err" || true; } | sed "s/^$1: //" | tr '\r\n' '  ' | cut -c1-160; }
report() {  # program name outcome
  printf '%-11s %-46s cpu %7s s  peak %6s MB  %s\n' "$1" "$2" "$cpu" "$mb" "$3"
  awk -v c="$cpu" -v m="$mb" 'BEGIN { exit !(c > 21 || m > 300) }' && over+=("$1 $2")
  return 0
}

if wanted render; then
  for file in "${pdfs[@]}"; do
    measure "$render" --dpi "$dpi" --page 1 --out "$work/page.jpg" "$file"
    case $status in
      0) outcome="rendered, $(($(stat -c %s "$work/page.jpg") / 1024)) KB JPEG" ;;
      124 | 137) outcome="killed at the limit (${limit}s)" ;;
      *) outcome="failed: $(said pdf_render)" ;;
    esac
    rm -f "$work/page.jpg"
    report pdf_render "${file##*/}" "$outcome"
  done
fi
if wanted pelmora && ((${#pdfs[@]} > 0)); then
  # One server a file; the first line is an empty page (the server's own share).
  "$request" --dpi "$dpi" --limit "$limit" "${pdfs[@]}" | tee "$work/server" || true
  while read -r _ name _ scpu _ _ smb _; do
    awk -v c="$scpu" -v m="$smb" 'BEGIN { exit !(c > 21 || m > 300) }' && over+=("pelmora $name")
  done < <(tail -n +2 "$work/server")
fi
if wanted index; then
  # Each file alone in a private folder, indexed into a database of its own.
  for file in "${files[@]}"; do
    rm -rf "$work/docs" "$work/db"
    mkdir -m 700 "$work/docs" "$work/db"
    cp "$file" "$work/docs/"
    measure "$build/bin/orvik-search" index --db "$work/db/index.sqlite" "$work/docs"
    case $status in
      0) outcome="indexed" ;;
      124 | 137) outcome="killed at the limit (${limit}s)" ;;
      *) outcome="failed (exit $status)" ;;
    esac
    reason=$(said orvik-search | sed "s|$work/docs/||g")
    report orvik-search "${file##*/}" "$outcome${reason:+: $reason}"
  done
fi
if wanted ocr; then
  for file in "${pdfs[@]}" "${pictures[@]}"; do
    rm -f "$work/copy.pdf"
    measure "$build/bin/orvik-ocr" "$file" -o "$work/copy.pdf"
    case $status in
      0) outcome="every page recognised" ;;
      3) outcome="written, pages without text" ;;
      124 | 137) outcome="killed at the limit (${limit}s)" ;;
      *) outcome="refused (exit $status)" ;;
    esac
    reason=$(said orvik-ocr)
    report orvik-ocr "${file##*/}" "$outcome${reason:+: $reason}"
  done
fi
echo
if ((${#over[@]} == 0)); then
  echo "every file within 21 s of CPU and 300 MB (or refused with its reason)"
else
  echo "over 21 s of CPU or 300 MB:"
  printf '  %s\n' "${over[@]}"
fi

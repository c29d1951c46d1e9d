#!/usr/bin/env bash
# What each hostile file costs: page 1 through bench's pdf_render (a JPEG at DPI, default 150) and
# through Pelmora (bench/hostile_request: a server of its own per file), each under `timeout`.
# Prints one line a file for each program: CPU seconds, peak resident memory and the outcome (rendered,
# failed with the reason the program gave, or killed at the limit), then the files over the
# bounds the render promises (21 s of CPU, 300 MB). Build the Release first:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/release -j 2 --target pdf_render engine_outputs pelmora hostile_request
# Usage: scripts/measure-hostile.sh [--dpi N] [--limit S] [--build DIR] [FOLDER | FILE...]
#   FOLDER: every PDF in it; with nothing given, the hostile set is made into build/hostile first
#   (tests/pdf_corpus/make_hostile.py). --limit: seconds of wall time a program may take (120).
set -euo pipefail
cd "$(dirname "$0")/.."
dpi=150 limit=120 build=build/release
while [[ $# -gt 0 ]]; do
  case $1 in
    --dpi) dpi=$2; shift 2 ;;
    --limit) limit=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) break ;;
  esac
done
render=$build/bench/pdf_render
request=$build/bench/hostile_request
for program in "$render" "$request" "$build/bin/pelmora"; do
  [[ -x $program ]] || { echo "missing $program: build the Release first (see the head of $0)" >&2; exit 2; }
done

files=()
if [[ $# -eq 0 ]]; then
  /usr/bin/python3 tests/pdf_corpus/make_hostile.py build/hostile
  set -- build/hostile
fi
for arg in "$@"; do
  if [[ -d $arg ]]; then
    for f in "$arg"/*.pdf; do files+=("$f"); done
  else
    files+=("$arg")
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
over=()
# CPU and peak memory come from the rusage of timeout, which waits for the program it runs: it
# stops it with TERM (KILL 5 s later), as a timeout that kills itself with KILL loses the figures.
for file in "${files[@]}"; do
  name=${file##*/}
  status=0
  /usr/bin/time -f "%U %S %M" -o "$work/usage" timeout -k 5 "$limit" \
    "$render" --dpi "$dpi" --page 1 --out "$work/page.jpg" "$file" >"$work/out" 2>"$work/err" || status=$?
  read -r user sys rss <"$work/usage" || true
  # A program killed by a signal leaves the line "Command terminated by signal" first.
  [[ ${user:-x} =~ ^[0-9.]+$ ]] || read -r user sys rss < <(tail -n 1 "$work/usage")
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
  mb=$(awk -v k="$rss" 'BEGIN { printf "%.0f", k / 1024 }')
  case $status in
    0) outcome="rendered, $(($(stat -c %s "$work/page.jpg") / 1024)) KB JPEG" ;;
    124 | 137) outcome="killed at the limit (${limit}s)" ;;
    *) outcome="failed: $(sed -n 's/^pdf_render: //p' "$work/err" | tr '\r\n' '  ' | cut -c1-160)" ;;
  esac
  rm -f "$work/page.jpg"
  printf 'pdf_render  %-46s cpu %7s s  peak %6s MB  %s\n' "$name" "$cpu" "$mb" "$outcome"
  awk -v c="$cpu" -v m="$mb" 'BEGIN { exit !(c > 21 || m > 300) }' && over+=("pdf_render $name")
done
# One server a file; the first line is an empty page (the server's own share).
"$request" --dpi "$dpi" --limit "$limit" "${files[@]}" | tee "$work/server" || true
while read -r _ name _ scpu _ _ smb _; do
  awk -v c="$scpu" -v m="$smb" 'BEGIN { exit !(c > 21 || m > 300) }' && over+=("pelmora $name")
done < <(tail -n +2 "$work/server")
echo
if ((${#over[@]} == 0)); then
  echo "every file within 21 s of CPU and 300 MB (or failed with its reason)"
else
  echo "over 21 s of CPU or 300 MB:"
  printf '  %s\n' "${over[@]}"
fi

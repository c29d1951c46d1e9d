#!/usr/bin/env bash
# Whole processes, `orvik-einvoice check` against the CEN XSLT run by Saxon-HE on the same invoice,
# interleaved (bench/process_pairs): CPU, wall time and peak memory, median and p90 per file, and
# the median, p90 and pooled ratios over all files, with the machine's load before and after.
# Usage: scripts/bench-einvoice.sh [RUNS] [EXAMPLE...]
# EXAMPLE: a file name under the examples of ../shared/einvoice/en16931/{ubl,cii}/examples, or
# "large3000" for a 3 000-line XRechnung (default: all of them). SHARED_EINVOICE names another
# folder for that material.
# Saxon-HE comes from Debian's libsaxonhe-java and default-jre-headless (an oracle only).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
shift || true
wanted=("$@")
shared=${SHARED_EINVOICE:-}
if [ -z "$shared" ]; then
  folder=$PWD
  while [ "$folder" != / ] && [ ! -d "$(dirname "$folder")/shared/einvoice" ]; do folder=$(dirname "$folder"); done
  shared=$(dirname "$folder")/shared/einvoice
fi
saxon=/usr/share/java/Saxon-HE.jar
[ -f "$saxon" ] || { echo "Saxon-HE is missing: apt-get install libsaxonhe-java default-jre-headless" >&2; exit 2; }
[ -d "$shared/en16931" ] || { echo "no e-invoice material in $shared" >&2; exit 2; }
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/rel -j3 --target orvik-einvoice process_pairs >/dev/null
work=$(mktemp -d /tmp/bench_einvoice.XXXXXX)
trap 'rm -rf "$work"' EXIT
ours=${ORVIK_EINVOICE:-$PWD/build/rel/bin/orvik-einvoice}

q() { printf '%q' "$1"; }
jobs=$work/jobs.tsv
: >"$jobs"
for syntax in ubl cii; do
  xslt=$shared/en16931/$syntax/xslt/EN16931-${syntax^^}-validation.xslt
  for file in "$shared/en16931/$syntax/examples"/*; do
    if [ ${#wanted[@]} -gt 0 ] && [[ ! " ${wanted[*]} " == *" $(basename "$file") "* ]]; then continue; fi
    printf 'check\t%s\t%s\t-\t%s\t-\n' "$syntax/$(basename "$file")" \
      "$(q "$ours") check $(q "$file")" \
      "java -jar $saxon $(q "-s:$file") $(q "-xsl:$xslt")" >>"$jobs"
  done
done
# A 3 000-line XRechnung, which the aims name (written by scripts/make-large-einvoice.py).
if [ ${#wanted[@]} -eq 0 ] || [[ " ${wanted[*]} " == *" large3000 "* ]]; then
  /usr/bin/python3 scripts/make-large-einvoice.py 3000 "$work/large3000.xml"
  printf 'check\tlarge3000\t%s\t-\t%s\t-\n' "$(q "$ours") check $(q "$work/large3000.xml")" \
    "java -jar $saxon $(q "-s:$work/large3000.xml") $(q "-xsl:$shared/en16931/ubl/xslt/EN16931-UBL-validation.xslt")" >>"$jobs"
fi
"$PWD/build/rel/bench/process_pairs" --runs "$runs" "$jobs"

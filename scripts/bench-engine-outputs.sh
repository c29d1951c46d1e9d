#!/usr/bin/env bash
# Whole processes, ours against the usual tool for the same job, interleaved (bench/process_pairs):
#   funnel  engine_outputs --funnel        against pdftotext -bbox   (one page)
#   eps     engine_outputs --out x.eps     against pdftops -eps      (one page)
#   blank   pdf_render --out x.png, 72 DPI against mutool draw -o x.png (a blank page)
# CPU, wall time, peak memory and output size, median and p90 per job, and median, p90 and pooled
# ratios per kind, with the machine's load before and after.
# Usage: scripts/bench-engine-outputs.sh [RUNS] [FILE:PAGE,PAGE... ...]
# Without files: pages of the libtasn1 manual, `man bash` typeset by groff, a page with one large
# picture made here, and the CUPS PDFs.
# ENGINE_OUTPUTS and PDF_RENDER name other builds of our programs to measure (say, from before a
# change; an older pdf_render takes the engine_outputs arguments too).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
shift || true
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/rel -j3 --target pdf_render engine_outputs process_pairs >/dev/null
work=$(mktemp -d /tmp/bench_engine_outputs.XXXXXX)
trap 'rm -rf "$work"' EXIT
bin=$PWD/build/rel/bench
engine=${ENGINE_OUTPUTS:-$bin/engine_outputs}
render=${PDF_RENDER:-$bin/pdf_render}

# A one-page blank PDF, and a page with one large picture (4.5 MB of noise, which no filter
# shrinks) above two lines of text, each with a correct cross-reference table.
python3 - "$work/blank.pdf" "$work/picture.pdf" <<'PY'
import random, sys, zlib
def write(path, objs):
    out, offsets = bytearray(b"%PDF-1.4\n"), []
    for n, body in enumerate(objs, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % n + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    open(path, "wb").write(out)
write(sys.argv[1], [b"<</Type/Catalog/Pages 2 0 R>>", b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
                    b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>"])
random.seed(1)
pixels = zlib.compress(random.randbytes(1250 * 1200 * 3), 1)
content = (b"q 500 0 0 480 56 250 cm /Im0 Do Q BT /F1 12 Tf 72 200 Td (Figure 1: a picture of noise, "
           b"as a scan holds it.) Tj 0 -16 Td (The caption's second line, below it.) Tj ET")
write(sys.argv[2], [b"<</Type/Catalog/Pages 2 0 R>>", b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
                    b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
                    b"/Resources<</XObject<</Im0 5 0 R>>/Font<</F1 6 0 R>>>>>>",
                    b"<</Length %d>>stream\n" % len(content) + content + b"\nendstream",
                    b"<</Type/XObject/Subtype/Image/Width 1250/Height 1200/ColorSpace/DeviceRGB"
                    b"/BitsPerComponent 8/Filter/FlateDecode/Length %d>>stream\n" % len(pixels) + pixels + b"\nendstream",
                    b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"])
PY

specs=("$@")
if [ ${#specs[@]} -eq 0 ]; then
  if [ -f /usr/share/doc/libtasn1-doc/libtasn1.pdf ]; then
    specs+=("/usr/share/doc/libtasn1-doc/libtasn1.pdf:5,12,20")
  fi
  if command -v groff >/dev/null && [ -f /usr/share/man/man1/bash.1.gz ]; then
    zcat /usr/share/man/man1/bash.1.gz | groff -man -Tpdf >"$work/bash.pdf" 2>/dev/null && specs+=("$work/bash.pdf:1,30")
  fi
  specs+=("$work/picture.pdf:1")
  for f in /usr/share/cups/data/default-testpage.pdf /usr/share/cups/data/form_english.pdf; do
    [ -f "$f" ] && specs+=("$f:1")
  done
fi

q() { printf '%q' "$1"; }
jobs=$work/jobs.tsv
: >"$jobs"
for spec in "${specs[@]}"; do
  file=${spec%:*}
  pages=${spec##*:}
  name=$(basename "$file" .pdf)
  for page in ${pages//,/ }; do
    printf 'funnel\t%s\t%s\t-\t%s\t%s\n' "$name p$page" \
      "$(q "$engine") --page $page --funnel $(q "$file")" \
      "pdftotext -bbox -f $page -l $page $(q "$file") $work/p.html" "$work/p.html" >>"$jobs"
    printf 'eps\t%s\t%s\t%s\t%s\t%s\n' "$name p$page" \
      "$(q "$engine") --page $page --out $work/o.eps $(q "$file")" "$work/o.eps" \
      "pdftops -eps -f $page -l $page $(q "$file") $work/p.eps" "$work/p.eps" >>"$jobs"
  done
done
printf 'blank\t%s\t%s\t%s\t%s\t%s\n' "blank page 72 DPI" \
  "$(q "$render") --dpi 72 --page 1 --out $work/o.png $work/blank.pdf" "$work/o.png" \
  "mutool draw -q -r 72 -o $work/m.png $work/blank.pdf 1" "$work/m.png" >>"$jobs"
"$bin/process_pairs" --runs "$runs" "$jobs"

#!/usr/bin/env bash
# Measures orvik-ocr against ocrmypdf on made German pages: character error of the text layer read
# back by pdftotext (clean, noisy and tilted by 2°, turned by 90/180/270°), CPU of whole processes,
# file size. Pages are drawn by ImageMagick at 200 dpi from known text.
# Usage: scripts/bench-ocr.sh [ORVIK_OCR] (default build/release/bin/orvik-ocr)
set -euo pipefail
bin=${1:-build/release/bin/orvik-ocr}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export OMP_THREAD_LIMIT=1
text="Sehr geehrte Frau Müller,
für die Lieferung vom zwölften März berechnen wir Ihnen
die folgenden Posten. Die Größe der Sendung betrug
vierzehn Kisten mit Zubehör für die Schloßstraße.
Bitte überweisen Sie den Betrag von 1.234,56 Euro
innerhalb von dreißig Tagen auf das unten genannte Konto.
Übrigens: Änderungen der Anschrift teilen Sie uns bitte mit.
Mit freundlichen Grüßen aus Köln"
printf '%s\n' "$text" > "$work/truth.txt"
convert -size 1654x1000 xc:white -font DejaVu-Serif -pointsize 12 -density 200 -units PixelsPerInch \
  -annotate +150+150 "$text" "$work/clean.png"
convert "$work/clean.png" -attenuate 0.4 +noise Gaussian -background white -rotate 2 -density 200 -units PixelsPerInch \
  "$work/noisy.png"
for turn in 90 180 270; do
  convert "$work/clean.png" -rotate $turn -density 200 -units PixelsPerInch "$work/turn$turn.png"
done
cer() {  # truth file, pdf
  pdftotext -enc UTF-8 "$2" "$work/got.txt"
  /usr/bin/python3 - "$1" "$work/got.txt" <<'PY'
import sys
a=" ".join(open(sys.argv[1]).read().split()); b=" ".join(open(sys.argv[2]).read().split())
prev=list(range(len(b)+1))
for i,ca in enumerate(a,1):
    cur=[i]
    for j,cb in enumerate(b,1): cur.append(min(prev[j]+1,cur[j-1]+1,prev[j-1]+(ca!=cb)))
    prev=cur
print(f"{100.0*prev[-1]/len(a):.2f} %")
PY
}
cpu() { /usr/bin/time -f "%U %S" -o "$work/t" "$@" >/dev/null 2>&1 || true; awk '{printf "%.2f s", $1+$2}' "$work/t"; }
printf '%-8s %-22s %-22s\n' page "orvik-ocr (CER, CPU, bytes)" "ocrmypdf -l deu (CER, CPU, bytes)"
for page in clean noisy turn90 turn180 turn270; do
  ours=$(cpu "$bin" "$work/$page.png" -o "$work/$page-ours.pdf")
  theirs=$(cpu ocrmypdf -q -l deu --rotate-pages --deskew --output-type pdf "$work/$page.png" "$work/$page-theirs.pdf")
  printf '%-8s %s %s %s   %s %s %s\n' "$page" "$(cer "$work/truth.txt" "$work/$page-ours.pdf")" "$ours" \
    "$(stat -c %s "$work/$page-ours.pdf")" "$(cer "$work/truth.txt" "$work/$page-theirs.pdf")" "$theirs" \
    "$(stat -c %s "$work/$page-theirs.pdf")"
done

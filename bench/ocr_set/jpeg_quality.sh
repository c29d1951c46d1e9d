#!/bin/bash
# The JPEG quality grey pages are stored at: word recall of Tesseract (deu) on pictures of the set
# stored as progressive JPEG (as orvik-ocr stores them) at each quality, beside the recall on the
# picture itself, and their size. Noisy pages belong in the list: noise costs a JPEG the most bytes
# and hides letters the most.
#   jpeg_quality.sh SETDIR WORKDIR PICTURE...     (PICTURE: a .png or .jpg of the set, by name)
#   (QUALITIES="original 50 40" chooses the qualities)
#   e.g. jpeg_quality.sh set work noise-200-1.png noise-300-1.png clean-300-1.png blur-200-1.png
if [ $# -lt 3 ] || [ "$1" = "--help" ]; then
  sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
  exit $([ "$1" = "--help" ] && echo 0 || echo 2)
fi
set -e
set_dir=$1; work=$2; shift 2
mkdir -p "$work"
score() {  # known text, recognised text -> "hits total"
  python3 - "$1" "$2" <<'PY'
import collections, re, sys
want = collections.Counter(re.findall(r"\w+", open(sys.argv[1]).read()))
got = collections.Counter(re.findall(r"\w+", open(sys.argv[2]).read()))
print(sum(min(n, got[w]) for w, n in want.items()), sum(want.values()))
PY
}
for q in ${QUALITIES:-original 60 50 40 30}; do
  hits=0; total=0; bytes=0
  for picture in "$@"; do
    name=$(basename "${picture%.*}")
    if [ $q = original ]; then
      out="$set_dir/$picture"
    else
      out="$work/$name-q$q.jpg"
      convert "$set_dir/$picture" -interlace JPEG -quality $q "$out"
    fi
    bytes=$((bytes + $(stat -c %s "$out")))
    OMP_THREAD_LIMIT=1 tesseract "$out" "$work/$name-q$q" -l deu >/dev/null 2>&1
    read h t < <(score "$set_dir/$name.txt" "$work/$name-q$q.txt")
    hits=$((hits + h)); total=$((total + t))
  done
  echo "$q: Wort-Recall $(python3 -c "print(f'{100*$hits/$total:.2f}')") % ($hits/$total), $((bytes / 1024)) KB"
done

#!/usr/bin/env bash
# The cost of a signature check on the two large files (make_signature_attacks --large): 256
# signature fields sharing one signature over a 64 MB file, and a signature whose /Contents holds
# 50 MB. Each program runs as a whole process, interleaved, RUNS times per file; prints the median
# and p90 of CPU seconds (user + system), the largest resident memory and the wall time, with the
# machine's load. A second orvik-sign (OTHER=path, e.g. an older build) runs beside the first.
# Usage: scripts/bench-signatures.sh BUILD_DIR   (a Release build with orvik-sign and make_signature_attacks)
set -euo pipefail
build=${1:?build folder}
runs=${RUNS:-5}
work=$(mktemp -d)
trust=$(mktemp -d "$HOME/.orvik-bench-trust.XXXXXX")
trap 'rm -rf "$work" "$trust"' EXIT
"$build/tests/make_signature_attacks" --large "$work" >/dev/null
cp "$work/wurzel.pem" "$trust/" && chmod 600 "$trust/wurzel.pem"
programs=("$build/bin/orvik-sign")
[[ -n "${OTHER:-}" ]] && programs+=("$OTHER")
echo "load: $(uptime)"
for file in fields-256-64mb.pdf contents-50mb.pdf; do
  echo "$file ($(stat -c %s "$work/$file") bytes)"
  for p in "${!programs[@]}"; do : >"$work/times-$p"; done
  for ((i = 0; i < runs; i++)); do
    for p in "${!programs[@]}"; do
      /usr/bin/time -f "%U %S %M %e" -a -o "$work/times-$p" "${programs[$p]}" check --trust "$trust" "$work/$file" \
        >/dev/null 2>&1 || true
    done
  done
  for p in "${!programs[@]}"; do
    python3 - "${programs[$p]}" "$work/times-$p" <<'PY'
import sys
rows = [list(map(float, l.split())) for l in open(sys.argv[2]) if l.strip() and l[0].isdigit()]
cpu = sorted(r[0] + r[1] for r in rows)
wall = sorted(r[3] for r in rows)
p = lambda v, q: v[min(len(v) - 1, int(q * len(v)))]
print("  %-40s CPU median %.2f s, p90 %.2f s; wall median %.2f s; max RSS %.0f MB" %
      (sys.argv[1], p(cpu, 0.5), p(cpu, 0.9), p(wall, 0.5), max(r[2] for r in rows) / 1024))
PY
  done
  "${programs[0]}" check --trust "$trust" "$work/$file" | grep -E "Ergebnis|geprüft \(" | sort | uniq -c | head -3
done

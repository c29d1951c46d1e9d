#!/usr/bin/env bash
# Measures orvik-ocr against ocrmypdf (its defaults: PDF/A, -O1) on scanned pages in image-only
# PDFs, each tool as whole processes, interleaved page by page: character error of the text layer
# read back by pdftotext, CPU (user and system of every process of the run), peak memory (the
# largest process, and all of the run's processes at once, sampled every 20 ms), the file's bytes,
# and the SSIM of the picture each tool stores against the scan (mean over 8x8 blocks of grey, as
# DESIGN.md's page fidelity; ocrmypdf draws turned and askew pages anew, so its figure is low there).
# Each row ends with our figures over theirs; the last lines give median and p90 of those ratios
# and the machine's load.
#
# Pages: made German pages at 200 dpi (clean, noisy and tilted by 2 degrees, turned by 90, 180 and
# 270 degrees), wrapped by img2pdf; with SET (a folder of bench/ocr_set/make_set.py) also the first
# round of every class of that set at 200 and 300 dpi (clean, noisy, blurred, photographed, ...).
# Usage: scripts/bench-ocr.sh [ORVIK_OCR] [SET]   (default build/release/bin/orvik-ocr)
set -euo pipefail
bin=${1:-build/release/bin/orvik-ocr}
set_dir=${2:-}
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
printf '%s\n' "$text" > "$work/made-truth.txt"
convert -size 1654x1000 xc:white -font DejaVu-Serif -pointsize 12 -density 200 -units PixelsPerInch \
  -annotate +150+150 "$text" -colorspace Gray -depth 8 "$work/made-clean.png"
convert "$work/made-clean.png" -attenuate 0.4 +noise Gaussian -background white -rotate 2 -density 200 -units PixelsPerInch \
  -colorspace Gray -depth 8 "$work/made-noisy.png"
for turn in 90 180 270; do
  convert "$work/made-clean.png" -rotate $turn -density 200 -units PixelsPerInch "$work/made-turn$turn.png"
done
pages=()
for page in clean noisy turn90 turn180 turn270; do
  cp "$work/made-truth.txt" "$work/made-$page.txt"
  pages+=("$work/made-$page.png")
done
if [[ -n "$set_dir" ]]; then
  for picture in "$set_dir"/*-1.png "$set_dir"/*-1.jpg; do
    [[ -e "$picture" && $(basename "$picture") != blank-* ]] || continue
    cp "$picture" "$work/"
    cp "${picture%.*}.txt" "$work/"
    pages+=("$work/$(basename "$picture")")
  done
fi
for picture in "${pages[@]}"; do
  /usr/bin/python3 -c "import img2pdf, sys; open(sys.argv[2], 'wb').write(img2pdf.convert(sys.argv[1]))" \
    "$picture" "${picture%.*}.pdf"
done

/usr/bin/python3 - "$bin" "$work" "${pages[@]}" <<'PY'
import os, statistics, subprocess, sys, threading, time
import numpy as np
from PIL import Image

binary, work, pictures = sys.argv[1], sys.argv[2], sys.argv[3:]

def run(args):
    """CPU seconds of every process of the run, peak MB of the largest one and of all at once."""
    child = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak = {"tree": 0, "largest": 0}
    done = threading.Event()
    def sample():
        while not done.is_set():
            parents = {}
            for pid in os.listdir("/proc"):
                if pid.isdigit():
                    try:
                        stat = open(f"/proc/{pid}/stat").read()
                        parents.setdefault(int(stat[stat.rfind(")") + 2:].split()[1]), []).append(int(pid))
                    except OSError:
                        pass
            todo, total = [child.pid], 0
            while todo:
                pid = todo.pop()
                try:
                    for line in open(f"/proc/{pid}/status"):
                        # A process's own high-water mark (a new one from its exec on) and its
                        # memory now, summed over the run's processes.
                        if line.startswith("VmHWM:"):
                            peak["largest"] = max(peak["largest"], int(line.split()[1]))
                        elif line.startswith("VmRSS:"):
                            total += int(line.split()[1])
                except OSError:
                    pass
                todo += parents.get(pid, [])
            peak["tree"] = max(peak["tree"], total)
            done.wait(0.02)
    sampler = threading.Thread(target=sample)
    sampler.start()
    # wait4's own peak is no use here: a process keeps the high-water mark of the one it was forked
    # from (this script, pictures and all) across its exec.
    _, status, usage = os.wait4(child.pid, 0)
    done.set()
    sampler.join()
    return usage.ru_utime + usage.ru_stime, peak["largest"] / 1024, max(peak["tree"], peak["largest"]) / 1024

def cer(truth, pdf):
    got = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True).stdout.decode("utf-8", "replace")
    a, b = " ".join(open(truth).read().split()), " ".join(got.split())
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (ca != cb)))
        previous = current
    return 100.0 * previous[-1] / max(len(a), 1)

def grey(image):
    if image.mode != "L":
        rgb = np.asarray(image.convert("RGB"), dtype=np.float64)
        return np.floor((rgb[..., 0] * 299 + rgb[..., 1] * 587 + rgb[..., 2] * 114 + 500) / 1000)
    return np.asarray(image, dtype=np.float64)

def ssim(picture, pdf):
    """Mean SSIM over 8x8 blocks of the stored picture of page 1 against the scan."""
    prefix = os.path.join(work, "stored")
    for old in os.listdir(work):
        if old.startswith("stored"):
            os.remove(os.path.join(work, old))
    subprocess.run(["pdfimages", "-png", "-f", "1", "-l", "1", pdf, prefix], check=True)
    stored = sorted(f for f in os.listdir(work) if f.startswith("stored"))
    if not stored:
        return 0.0
    a, b = grey(Image.open(picture)), grey(Image.open(os.path.join(work, stored[0])))
    h, w = min(a.shape[0], b.shape[0]) // 8 * 8, min(a.shape[1], b.shape[1]) // 8 * 8
    blocks = lambda x: x[:h, :w].reshape(h // 8, 8, w // 8, 8).transpose(0, 2, 1, 3).reshape(h // 8, w // 8, 64)
    a, b = blocks(a), blocks(b)
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    ma, mb = a.mean(-1), b.mean(-1)
    va, vb, cov = (a * a).mean(-1) - ma * ma, (b * b).mean(-1) - mb * mb, (a * b).mean(-1) - ma * mb
    return float((((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2))).mean())

load = [os.getloadavg()[0]]
print("%-16s %-40s %-40s %s" % ("page", "orvik-ocr: CER CPU MB(largest/all) bytes SSIM",
                                "ocrmypdf: CER CPU MB(largest/all) bytes SSIM", "ratios CPU MB(largest/all) bytes"))
ratios = {"cpu": [], "largest": [], "tree": [], "bytes": []}
for picture in pictures:
    name = os.path.splitext(os.path.basename(picture))[0]
    source = os.path.splitext(picture)[0] + ".pdf"
    truth = os.path.splitext(picture)[0] + ".txt"
    rows = {}
    for tool, args in (("ours", [binary, "-l", "deu", source, "-o", os.path.join(work, name + "-ours.pdf")]),
                       ("theirs", ["ocrmypdf", "-q", "-l", "deu", "--rotate-pages", "--deskew", "-j", "1", source,
                                   os.path.join(work, name + "-theirs.pdf")])):
        out = args[-1]
        cpu, largest, tree = run(args)
        size = os.path.getsize(out) if os.path.exists(out) else 0
        rows[tool] = (cer(truth, out) if size else 100.0, cpu, largest, tree, size, ssim(picture, out) if size else 0.0)
        load.append(os.getloadavg()[0])
    o, t = rows["ours"], rows["theirs"]
    r = {"cpu": o[1] / t[1], "largest": o[2] / t[2], "tree": o[3] / t[3], "bytes": o[4] / max(t[4], 1)}
    for key in ratios:
        ratios[key].append(r[key])
    cell = lambda x: "%5.2f %% %5.2f s %4.0f/%4.0f %8d %.3f" % x
    print("%-16s %-40s %-40s %.2f %.2f/%.2f %.2f" % (name, cell(o), cell(t), r["cpu"], r["largest"], r["tree"], r["bytes"]))

def p90(values):
    values = sorted(values)
    return values[min(len(values), max(1, (len(values) * 9 + 9) // 10)) - 1]

for key, label in (("cpu", "CPU"), ("largest", "peak MB, largest process"), ("tree", "peak MB, all processes"),
                   ("bytes", "bytes")):
    print("%-26s median %.2f  p90 %.2f  max %.2f" % (label, statistics.median(ratios[key]), p90(ratios[key]),
                                                      max(ratios[key])))
print("load (1 min) %.1f to %.1f on %d cores" % (min(load), max(load), os.cpu_count()))
PY

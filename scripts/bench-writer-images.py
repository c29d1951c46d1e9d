#!/usr/bin/env python3
"""The writer's image pages against `tiff2pdf -z`, page by page, both as whole processes.

Usage: scripts/bench-writer-images.py [--pdf-write PATH] [--ours-flag F] [--bilevel-as-gray]
                                       [--runs N] FOLDER...

Every binary PNM file (P4 bilevel, P5 gray, P6 colour) below a folder is one page: ours is
`pdf_write --pages-only --out x.pdf page.pnm` (the picture as the scan road hands it to the
writer), theirs `tiff2pdf -z -o y.pdf page.tif` on the same pixels as an uncompressed TIFF of the
same kind (made once by ImageMagick's convert). The two run in turn, RUNS times, the first alternating.
CPU is user + system time of the child (wait4), wall its elapsed time, size the output file.
Per page the medians; per folder (its name is the kind) the median and p90 of the per-page
ratios ours / tiff2pdf, with the machine's load before and after.

--pdf-write and --ours-flag measure another build (an older pdf_write took --flate-only and read
no P4: --bilevel-as-gray hands it the bilevel pages as 0/255 gray, the same pixels).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run(command):
    """CPU and wall seconds of one whole process; raises when it fails."""
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        raise RuntimeError("failed: " + " ".join(command))
    return usage.ru_utime + usage.ru_stime, wall


def p90(values):
    ordered = sorted(values)
    return ordered[max(0, min(len(ordered), (len(ordered) * 9 + 9) // 10) - 1)]


def pnm_kind(path):
    with open(path, "rb") as f:
        return f.read(2)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pdf-write", default="build/rel/bench/pdf_write")
    parser.add_argument("--ours-flag", default="--pages-only")
    parser.add_argument("--bilevel-as-gray", action="store_true")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="bench_writer_images.")
    load_before = open("/proc/loadavg").read().split()[:3]
    print(f"{'page':44} {'ours ms':>8} {'t2p ms':>8} {'cpu x':>6} {'wall x':>6} {'ours B':>10} {'t2p B':>10} {'size x':>6}")
    summary = []
    for folder in args.folders:
        kind = os.path.basename(os.path.normpath(folder))
        pages = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith((".pbm", ".pgm", ".ppm")))
        ratios = {"cpu": [], "wall": [], "size": []}
        for page in pages:
            base = os.path.join(work, os.path.basename(page))
            tif = base + ".tif"
            # The TIFF keeps the PNM's kind: convert would store an RGB page of grey pixels as grey.
            kind_of_page = {b"P4": "Bilevel", b"P5": "Grayscale", b"P6": "TrueColor"}[pnm_kind(page)]
            subprocess.run(["convert", page, "-type", kind_of_page, "-compress", "none", tif], check=True)
            source = page
            if args.bilevel_as_gray and pnm_kind(page) == b"P4":
                source = base + ".pgm"
                subprocess.run(["convert", page, "-depth", "8", "pgm:" + source], check=True)
            ours_pdf, theirs_pdf = base + ".ours.pdf", base + ".t2p.pdf"
            sides = {
                "ours": [args.pdf_write, args.ours_flag, "--out", ours_pdf, source],
                "t2p": ["tiff2pdf", "-z", "-o", theirs_pdf, tif],
            }
            cost = {"ours": ([], []), "t2p": ([], [])}
            for r in range(args.runs):
                for name in (("ours", "t2p") if r % 2 == 0 else ("t2p", "ours")):
                    for f in (ours_pdf, theirs_pdf):
                        if f.endswith(name + ".pdf") and os.path.exists(f):
                            os.remove(f)
                    cpu, wall = run(sides[name])
                    cost[name][0].append(cpu)
                    cost[name][1].append(wall)
            ours_cpu, theirs_cpu = statistics.median(cost["ours"][0]), statistics.median(cost["t2p"][0])
            ours_wall, theirs_wall = statistics.median(cost["ours"][1]), statistics.median(cost["t2p"][1])
            ours_size, theirs_size = os.path.getsize(ours_pdf), os.path.getsize(theirs_pdf)
            ratios["cpu"].append(ours_cpu / theirs_cpu)
            ratios["wall"].append(ours_wall / theirs_wall)
            ratios["size"].append(ours_size / theirs_size)
            print(f"{kind + '/' + os.path.basename(page):44.44} {ours_cpu * 1000:8.0f} {theirs_cpu * 1000:8.0f} "
                  f"{ratios['cpu'][-1]:6.2f} {ratios['wall'][-1]:6.2f} {ours_size:10d} {theirs_size:10d} "
                  f"{ratios['size'][-1]:6.3f}", flush=True)
            for f in (tif, ours_pdf, theirs_pdf, base + ".pgm"):
                if os.path.exists(f):
                    os.remove(f)
        if pages:
            summary.append((kind, len(pages), ratios))
    os.rmdir(work)
    print(f"\nload before {' '.join(load_before)}, after {' '.join(open('/proc/loadavg').read().split()[:3])}")
    print(f"{'kind':16} {'pages':>5} {'cpu med':>8} {'cpu p90':>8} {'wall med':>8} {'size med':>8} {'size p90':>8}")
    for kind, count, r in summary:
        print(f"{kind:16} {count:5d} {statistics.median(r['cpu']):8.2f} {p90(r['cpu']):8.2f} "
              f"{statistics.median(r['wall']):8.2f} {statistics.median(r['size']):8.3f} {p90(r['size']):8.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Keeps a byte hash of every page in every output, so that a change to the engine shows which
pages it altered.

Usage:
  render-hashes.py [--build DIR] [--pages N] [--dpi D] [--band-dpi D] [--band-bytes B] [--jobs J]
                   [--make-corpus DIR] --out HASHES INPUT...
  render-hashes.py --compare OLD NEW

INPUT is a PDF file or a folder searched for *.pdf (not below it). --make-corpus DIR makes the
test-time corpus (tests/pdf_corpus/make_corpus.py) in DIR, if it is not there yet, and adds it to
the inputs; keep that folder for the run after the change, since producers stamp dates and IDs.

Each of the first N pages (default 3) is rendered by DIR/bench/pdf_render (default build/gccall)
at D dpi (default 72) in every raster, EPS and metafile output, through the text funnel, and once
more in bands at the band dpi (default 150) with a band of B bytes (default 1 MB: eight strips of
a letter page). HASHES gets one line per file, page and output:
  <sha256> <output> <page> <file>
with "failed" in place of a hash where the program refused the page, "missing" where the page
was not written and "empty" where it was left empty (a render that stopped).

--compare prints the lines whose hash changed, appeared or went, and exits 1 when any did.
"""

import argparse
import concurrent.futures
import hashlib
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

RASTERS = ["png", "bmp", "tif", "gif", "jpg"]
VECTORS = ["eps", "emf", "wmf"]
TIMEOUT = 600


def pdfs_of(inputs):
    files = []
    for item in inputs:
        if os.path.isdir(item):
            files += sorted(os.path.join(item, n) for n in os.listdir(item) if n.lower().endswith(".pdf"))
        elif os.path.isfile(item):
            files.append(item)
        else:
            sys.exit(f"render-hashes: no such file or folder: {item}")
    return files


def page_count(file):
    try:
        out = subprocess.run(["pdfinfo", file], capture_output=True, text=True, timeout=60).stdout
    except subprocess.TimeoutExpired:
        return 0
    for line in out.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return 0


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def render_job(program, file, pages, output, dpi, band_bytes):
    """Renders pages 1..pages of file in one output; returns [(output, page, hash)]."""
    with tempfile.TemporaryDirectory() as work:
        name = output if band_bytes is None else "banded"
        ext = "png" if band_bytes is not None else output
        args = [program, "--dpi", str(dpi), "--page", f"1-{pages}", "--out", os.path.join(work, f"p%d.{ext}"), file]
        if band_bytes is not None:
            args[1:1] = ["--band-bytes", str(band_bytes)]
        try:
            subprocess.run(args, capture_output=True, timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            return [(name, p, "timeout") for p in range(1, pages + 1)]
        results = []
        for p in range(1, pages + 1):
            path = os.path.join(work, f"p{p}.{ext}")
            if not os.path.exists(path):
                results.append((name, p, "missing"))
            else:
                results.append((name, p, digest(path) if os.path.getsize(path) else "empty"))
        return results


def funnel_job(program, file, pages):
    results = []
    for p in range(1, pages + 1):
        try:
            run = subprocess.run([program, "--page", str(p), "--funnel", file], capture_output=True, timeout=TIMEOUT)
            value = hashlib.sha256(run.stdout).hexdigest() if run.returncode == 0 else "failed"
        except subprocess.TimeoutExpired:
            value = "timeout"
        results.append(("funnel", p, value))
    return results


def make_hashes(args):
    program = os.path.join(args.build, "bench", "pdf_render")
    if not os.access(program, os.X_OK):
        sys.exit(f"render-hashes: {program} is missing; build the target pdf_render in {args.build}")
    inputs = list(args.inputs)
    if args.make_corpus:
        if not os.path.isdir(args.make_corpus) or not os.listdir(args.make_corpus):
            os.makedirs(args.make_corpus, exist_ok=True)
            subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "tests", "pdf_corpus", "make_corpus.py"),
                            args.make_corpus], stdout=subprocess.DEVNULL, check=True)
        inputs.append(args.make_corpus)
    files = pdfs_of(inputs)
    if not files:
        sys.exit("render-hashes: no PDF files among the inputs")
    lines = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        jobs = {}
        for file in files:
            pages = min(args.pages, page_count(file)) or 1
            for output in RASTERS + VECTORS:
                jobs[pool.submit(render_job, program, file, pages, output, args.dpi, None)] = file
            jobs[pool.submit(render_job, program, file, pages, "png", args.band_dpi, args.band_bytes)] = file
            jobs[pool.submit(funnel_job, program, file, pages)] = file
        done = 0
        for future in concurrent.futures.as_completed(jobs):
            file = os.path.abspath(jobs[future])
            lines += [f"{value} {output} {page} {file}" for output, page, value in future.result()]
            done += 1
            if sys.stderr.isatty():
                print(f"\r{done}/{len(jobs)} jobs", end="", file=sys.stderr, flush=True)
    if sys.stderr.isatty():
        print(file=sys.stderr)
    lines.sort(key=lambda line: line.split(" ", 3)[3] + " " + line.split(" ", 3)[1] + " " + line.split(" ", 3)[2].zfill(6))
    with open(args.out, "w") as out:
        out.write("\n".join(lines) + "\n")
    print(f"render-hashes: {len(lines)} page outputs of {len(files)} files in {args.out}")


def read_hashes(path):
    table = {}
    with open(path) as f:
        for line in f:
            value, output, page, file = line.rstrip("\n").split(" ", 3)
            table[(file, output, int(page))] = value
    return table


def compare(old_path, new_path):
    old, new = read_hashes(old_path), read_hashes(new_path)
    changed = 0
    for key in sorted(set(old) | set(new)):
        before, after = old.get(key, "absent"), new.get(key, "absent")
        if before != after:
            changed += 1
            file, output, page = key
            print(f"{output:7} page {page:3} {file}: {before[:12]} -> {after[:12]}")
    print(f"render-hashes: {changed} of {len(set(old) | set(new))} page outputs differ")
    return 1 if changed else 0


def main():
    parser = argparse.ArgumentParser(description="Byte hashes of every page in every output, before and after a change.")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "gccall"))
    parser.add_argument("--pages", type=int, default=3)
    parser.add_argument("--dpi", type=int, default=72)
    parser.add_argument("--band-dpi", type=int, default=150)
    parser.add_argument("--band-bytes", type=int, default=1048576)
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--make-corpus")
    parser.add_argument("--out")
    parser.add_argument("--compare", nargs=2, metavar=("OLD", "NEW"))
    parser.add_argument("inputs", nargs="*")
    args = parser.parse_args()
    if args.compare:
        return compare(*args.compare)
    if not args.out:
        parser.error("--out HASHES is needed")
    make_hashes(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())

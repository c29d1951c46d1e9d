#!/usr/bin/python3
"""Makes damaged variants of PDF files and compares how they open here and in MuPDF.

Usage:
  make_damaged.py make OUTDIR FILE...       writes OUTDIR/<stem>.<damage>.pdf for every damage
  make_damaged.py compare COUNTER FILE...   page counts of COUNTER (prints "<pages>\\t<file>" per
                                            file, -1 when it cannot open one) against `mutool info`
                                            on the files MuPDF opens with at least one page

The damages are those real files show: cut short, offsets moved by bytes inserted after the header,
the newest cross-reference section deleted, bytes before the header, endobj or endstream keywords
removed, stream Lengths made wrong, startxref wrong or gone, the newest cross-reference stream's data
broken, cut to a quarter, the largest stream's data zeroed, an object header garbled. A damage that does not apply to a file (no such keyword) is left out.
"""

import os
import re
import subprocess
import sys


def newest_section(data):
    """(start, end) of the section startxref names, end at the startxref keyword; None if none."""
    sx = data.rfind(b"startxref")
    m = re.match(rb"startxref\s+(\d+)", data[sx:]) if sx >= 0 else None
    if not m:
        return None
    at = int(m.group(1))
    return (at, sx) if 0 < at < sx else None


def damages(data):
    out = {}
    n = len(data)
    out["cut90"] = data[: n * 9 // 10]
    out["cut50"] = data[: n // 2]
    out["cut25"] = data[: n // 4]
    nl = data.find(b"\n") + 1
    out["shifted"] = data[:nl] + b"% forty-one bytes that move every offset\n" + data[nl:]
    sec = newest_section(data)
    if sec:
        out["xref_deleted"] = data[: sec[0]] + data[sec[1]:]
        # The data of a cross-reference stream broken in place (its dictionary stays).
        s = data.find(b"stream", sec[0], sec[1])
        if s > 0 and data.rfind(b"/XRef", sec[0], s) > 0:
            start = s + 7 if data[s + 6:s + 7] == b"\n" else s + 8
            out["xref_stream_broken"] = data[:start] + b"x" * 16 + data[start + 16:]
    out["garbage"] = b"\x00garbage line before the header\r\n" * 8 + data
    if b"endobj" in data:
        out["no_endobj"] = data.replace(b"endobj", b"")
    if b"endstream" in data:
        out["no_endstream"] = data.replace(b"endstream", b"", 3)
    lengths = list(re.finditer(rb"/Length (\d+)", data))
    if lengths:
        b = bytearray(data)
        for m in lengths:
            digits = m.group(1)
            wrong = str(int(digits) // 2).encode().ljust(len(digits))
            b[m.start(1):m.end(1)] = wrong
        out["wrong_length"] = bytes(b)
    m = list(re.finditer(rb"startxref\s+(\d+)", data))
    if m:
        last = m[-1]
        digits = last.group(1)
        wrong = str(int(digits) // 3).encode().ljust(len(digits))
        out["startxref_wrong"] = data[: last.start(1)] + wrong + data[last.end(1):]
        out["no_startxref"] = data[: last.start()]
    # The data of the largest stream zeroed in place, its dictionary and Length kept.
    best = None
    for s in re.finditer(rb"stream\r?\n", data):
        e = data.find(b"endstream", s.end())
        if e > 0 and (best is None or e - s.end() > best[1] - best[0]):
            best = (s.end(), e)
    if best:
        out["zeroed_stream"] = data[: best[0]] + b"\0" * (best[1] - best[0]) + data[best[1]:]
    # An object header in the middle of the file garbled (same length, so no offset moves).
    headers = list(re.finditer(rb"\n(\d+) (\d+) obj", data))
    if headers:
        h = headers[len(headers) // 2]
        out["garbled_header"] = data[: h.start(1)] + b"#x" + b"@" * (h.end() - h.start(1) - 2) + data[h.end():]
    return out


def make(outdir, files):
    os.makedirs(outdir, exist_ok=True)
    made = 0
    for f in files:
        data = open(f, "rb").read()
        stem = os.path.splitext(os.path.basename(f))[0]
        for name, variant in damages(data).items():
            with open(os.path.join(outdir, f"{stem}.{name}.pdf"), "wb") as o:
                o.write(variant)
            made += 1
    print(f"{made} variants of {len(files)} files in {outdir}")


def mupdf_pages(path):
    try:
        r = subprocess.run(["mutool", "info", path], capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return -1
    m = re.search(rb"Pages: (\d+)", r.stdout)
    # "Pages: 0" is MuPDF's answer when it finds no page tree; it then draws nothing either.
    return int(m.group(1)) if m and int(m.group(1)) > 0 else -1


def compare(counter, files):
    ours = {}
    for i in range(0, len(files), 50):
        r = subprocess.run([counter, "--count"] + files[i:i + 50], capture_output=True, timeout=3600)
        for line in r.stdout.decode(errors="replace").splitlines():
            pages, _, name = line.partition("\t")
            ours[name] = int(pages)
    total = opened_mupdf = opened = equal = 0
    for f in files:
        theirs = mupdf_pages(f)
        mine = ours.get(f, -1)
        total += 1
        if theirs >= 0:
            opened_mupdf += 1
            opened += mine >= 0
            equal += mine == theirs
            if mine != theirs:
                print(f"differs\t{f}\tours {mine}\tmupdf {theirs}")
    print(f"files {total}, MuPDF opens {opened_mupdf}, of those we open {opened}, same page count {equal}")


if __name__ == "__main__":
    if len(sys.argv) < 3 or sys.argv[1] not in ("make", "compare"):
        sys.exit(__doc__)
    (make if sys.argv[1] == "make" else compare)(sys.argv[2], sys.argv[3:])

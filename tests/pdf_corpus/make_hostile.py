#!/usr/bin/env python3
"""Writes small hostile PDF files that hit the render caps into FOLDER:
deep_q.pdf (a million nested q, 2 KB), deep_q_big.pdf (three million, 6 KB) and form_fanout.pdf
(forms that each draw the next three times over 28 levels, a few hundred bytes).
Usage: make_hostile.py FOLDER"""
import os
import sys
import zlib


def pdf(objects):
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % n + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for o in offsets:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def stream(dictionary, data, compress=False):
    if compress:
        data = zlib.compress(data, 9)
        dictionary += b" /Filter /FlateDecode"
    return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def page(contents_obj, resources=b"<< >>"):
    return [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources +
            b" /Contents %d 0 R >>" % contents_obj]


def deep_q(count):
    return pdf(page(4) + [stream(b"", b"q " * count + b"0 0 m 100 100 l S", compress=True)])


def form_fanout(levels, fan):
    first = 5
    objs = page(4, b"<< /XObject << /F %d 0 R >> >>" % first)
    objs.append(stream(b"", b"/F Do"))
    for level in range(levels):
        n = first + level
        if level + 1 < levels:
            body = b" ".join([b"q /F Do Q"] * fan) + b" 0 0 m 1 1 l S"
            res = b"/Resources << /XObject << /F %d 0 R >> >>" % (n + 1)
        else:
            body, res = b"0 0 m 10 10 l S", b""
        objs.append(stream(b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] " + res, body))
    return pdf(objs)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    files = {"deep_q.pdf": deep_q(1_000_000), "deep_q_big.pdf": deep_q(3_000_000),
             "form_fanout.pdf": form_fanout(28, 3)}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

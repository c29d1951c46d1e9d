#!/usr/bin/env python3
"""Writes small hostile PDF files that hit the render caps into FOLDER:
deep_q.pdf (a million nested q, 2 KB), deep_q_big.pdf (three million, 6 KB), form_fanout.pdf
(forms that each draw the next three times over 28 levels, a few hundred bytes), many_images.pdf
(a small picture placed over the whole page 100 000 times, 3 KB), huge_glyph.pdf (a TrueType glyph
of 20 000 points shown 2 000 times at 2 000 points, 3 KB) and content_bomb.pdf (a page content
that inflates to 2 GB of blanks, 2 MB).
Usage: make_hostile.py FOLDER"""
import os
import struct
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


def many_images(count):
    res = b"<< /XObject << /Im 5 0 R >> >>"
    body = b"612 0 0 792 0 0 cm " + b"/Im Do " * count
    image = stream(b"/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceRGB "
                   b"/BitsPerComponent 8", bytes(range(192)) * 64, compress=True)
    return pdf(page(4, res) + [stream(b"", body, compress=True), image])


def truetype(points):
    """A TrueType font whose glyph 1 (code 65, also F041) is one zigzag contour of that many points."""
    def table(tag, data):
        return tag, data + b"\0" * (-len(data) % 4)
    # Alternating on-curve points along a saw: x steps of 1 unit, y between 0 and 900.
    flags = bytes([0x01 | 0x02 | 0x10]) * points  # on curve, x a positive byte, y a short
    xs = bytes([1]) * points
    ys = b"".join(struct.pack(">h", -900 if i % 2 else 900) for i in range(points))
    glyph = struct.pack(">hhhhh", 1, 0, -900, points, 900) + struct.pack(">H", points - 1) + b"\0\0" + flags + xs + ys
    glyf = glyph + b"\0" * (-len(glyph) % 4)
    loca = struct.pack(">III", 0, 0, len(glyf))
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                       0, -900, points, 900, 0, 8, 2, 1, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x10000, 900, -900, 0, 1000, 0, 0, 1000, 1, 0, 0, 0, 0, 0, 0, 0, 2)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x10000, 2, points, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = struct.pack(">HhHh", 1000, 0, 1000, 0)
    mac = struct.pack(">HHH", 0, 262, 0) + bytes(1 if c == 65 else 0 for c in range(256))
    seg = struct.pack(">HHHHHHH", 4, 32, 0, 4, 4, 1, 0) + struct.pack(">HHH", 0xF041, 0xFFFF, 0)
    seg += struct.pack(">HHHHHH", 0xF041, 0xFFFF, (1 - 0xF041) & 0xFFFF, 1, 0, 0)
    cmap = struct.pack(">HHHHIHHI", 0, 2, 1, 0, 20, 3, 0, 20 + len(mac)) + mac + seg
    post = struct.pack(">IIhhIIIII", 0x30000, 0, 0, 0, 0, 0, 0, 0, 0)
    tables = [table(b"cmap", cmap), table(b"glyf", glyf), table(b"head", head), table(b"hhea", hhea),
              table(b"hmtx", hmtx), table(b"loca", loca), table(b"maxp", maxp), table(b"post", post)]
    out = struct.pack(">IHHHH", 0x10000, len(tables), 128, 3, len(tables) * 16 - 128)
    offset = 12 + 16 * len(tables)
    directory, data = b"", b""
    for tag, body in tables:
        directory += tag + struct.pack(">III", 0, offset + len(data), len(body))
        data += body
    return out + directory + data


def huge_glyph(points, shows):
    font = truetype(points)
    res = b"<< /Font << /F1 5 0 R >> >>"
    body = b"BT /F1 2000 Tf -500 -500 Td (" + b"A" * shows + b") Tj ET"
    return pdf(page(4, res) + [
        stream(b"", body, compress=True),
        b"<< /Type /Font /Subtype /TrueType /BaseFont /Zigzag /FirstChar 65 /LastChar 65 /Widths [0] "
        b"/FontDescriptor 6 0 R >>",
        b"<< /Type /FontDescriptor /FontName /Zigzag /Flags 4 /FontBBox [0 -900 20000 900] /ItalicAngle 0 "
        b"/Ascent 900 /Descent -900 /CapHeight 900 /StemV 80 /FontFile2 7 0 R >>",
        stream(b"/Length1 %d" % len(font), font, compress=True)])


def content_bomb(size):
    packer = zlib.compressobj(9)
    chunk = b" " * (1 << 20)
    data = b"".join(packer.compress(chunk) for _ in range(size >> 20)) + packer.flush()
    return pdf(page(4) + [b"<< /Filter /FlateDecode /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"])


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    files = {"deep_q.pdf": deep_q(1_000_000), "deep_q_big.pdf": deep_q(3_000_000),
             "form_fanout.pdf": form_fanout(28, 3), "many_images.pdf": many_images(100_000),
             "huge_glyph.pdf": huge_glyph(20_000, 2_000), "content_bomb.pdf": content_bomb(2 << 30)}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the hostile inputs of the programs around the engine into FOLDER: for orvik-ocr
claim_1e6.png (69 bytes claiming 10^6 x 10^6 pixels), real_30000.png (a real 30 000 x 30 000
picture, 150 KB) and pages_10000.tif (10 000 small pages sharing one strip); for the indexer and
Orvik page_tree_64m.pdf (one page reached 2^26 ways through shared Pages nodes, 3 KB),
nested_einvoice.xml (a CII invoice of 100 000 nested elements, 730 KB) and
nested_einvoice_attached.pdf (that invoice attached as factur-x.xml, deflated to 2 KB).
scripts/measure-hostile.sh runs them through the programs beside make_hostile.py's files.
Usage: make_hostile_inputs.py FOLDER"""
import os
import struct
import sys
import zlib

import make_hostile


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, depth, idat):
    header = struct.pack(">IIBBBBB", width, height, depth, 0, 0, 0, 0)  # grey, no interlace
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", idat)
            + png_chunk(b"IEND", b""))


def png_claim(side):
    """A few bytes whose header claims side x side pixels of 8-bit grey; the rows never come."""
    return png(side, side, 8, zlib.compress(b"\0" * 64))


def png_white(side):
    """A real side x side white picture of 1-bit grey, each row deflated into one stream."""
    row = b"\0" + b"\xff" * ((side + 7) // 8)
    packer = zlib.compressobj(9)
    data = b"".join(packer.compress(row) for _ in range(side)) + packer.flush()
    return png(side, side, 1, data)


def tiff_pages(count, side=200):
    """count pages of side x side 8-bit grey, every directory pointing at one shared strip."""
    data = bytes(range(256)) * (side * side // 256) + b"\x80" * (side * side % 256)
    out = bytearray(b"II*\0" + struct.pack("<I", 0))
    strip = len(out)
    out += data
    struct.pack_into("<I", out, 4, len(out))
    tags = [(256, 3, side), (257, 3, side), (258, 3, 8), (259, 3, 1), (262, 3, 1),
            (273, 4, strip), (277, 3, 1), (278, 3, side), (279, 4, side * side)]
    size = 2 + 12 * len(tags) + 4
    for i in range(count):
        following = len(out) + size if i + 1 < count else 0
        out += struct.pack("<H", len(tags))
        for tag, kind, value in tags:
            out += struct.pack("<HHI", tag, kind, 1)
            out += struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value)
        out += struct.pack("<I", following)
    return bytes(out)


def nested_invoice(size):
    """A CII root holding <a> elements nested until the file has about size bytes."""
    depth = size // 7
    return ('<?xml version="1.0"?>\n<rsm:CrossIndustryInvoice '
            'xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100">'
            + "<a>" * depth + "x" + "</a>" * depth + "</rsm:CrossIndustryInvoice>\n").encode()


def invoice_attached(xml):
    """One empty page; xml embedded as factur-x.xml (deflated), related as the file's data."""
    packed = zlib.compress(xml, 9)
    return make_hostile.pdf([
        b"<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(factur-x.xml) 4 0 R] >> >>"
        b" /AF [4 0 R] >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
        b"<< /Type /Filespec /F (factur-x.xml) /UF (factur-x.xml) /AFRelationship /Data /EF << /F 5 0 R >> >>",
        b"<< /Type /EmbeddedFile /Subtype /text#2Fxml /Filter /FlateDecode /Length %d >>\nstream\n" % len(packed)
        + packed + b"\nendstream",
    ])


FILES = {
    "claim_1e6.png": lambda: png_claim(10**6),
    "real_30000.png": lambda: png_white(30000),
    "pages_10000.tif": lambda: tiff_pages(10000),
    "page_tree_64m.pdf": lambda: make_hostile.page_tree_dag(26),
    "nested_einvoice.xml": lambda: nested_invoice(730 * 1024),
    "nested_einvoice_attached.pdf": lambda: invoice_attached(nested_invoice(730 * 1024)),
}


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, make in FILES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()

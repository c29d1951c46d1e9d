"""Checks a TrueType font program as strict readers expect it; prints "OK" or the first fault.

Sorted table directory with the search fields of its count, tables at multiples of 4, every table
checksum and the whole-file checksum adjustment right, loca consistent with glyf and maxp, hmtx
with a metric per glyph, and every component of a composite glyph present with an outline.
"""
import struct
import sys

from fontTools.ttLib import TTFont


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def check(path):
    data = open(path, "rb").read()
    count, search, selector, shift = struct.unpack(">HHHH", data[4:12])
    power = 1 << (count.bit_length() - 1)
    if (search, selector, shift) != (power * 16, power.bit_length() - 1, count * 16 - power * 16):
        return "search fields"
    entries = [struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i]) for i in range(count)]
    tags = [e[0] for e in entries]
    if tags != sorted(tags):
        return "directory not sorted: %s" % tags
    for tag, sum_, offset, length in entries:
        if offset % 4:
            return "table %s at %d" % (tag, offset)
        if offset + length > len(data):
            return "table %s outside the file" % tag
        table = data[offset:offset + length]
        if tag == b"head":
            table = table[:8] + b"\0\0\0\0" + table[12:]
        if checksum(table) != sum_:
            return "checksum of %s" % tag
    if b"head" in tags and checksum(data) != 0xB1B0AFBA:
        return "checksum adjustment"
    font = TTFont(path)
    glyphs = font.getGlyphOrder()
    if font["maxp"].numGlyphs != len(glyphs):
        return "maxp"
    loca = font["loca"]
    if len(loca) != len(glyphs) + 1 or list(loca) != sorted(loca):
        return "loca"
    glyf = font["glyf"]
    if len(font["hmtx"].metrics) != len(glyphs):
        return "hmtx"
    for name in glyphs:
        glyph = glyf[name]
        if glyph.isComposite():
            for component in glyph.components:
                if component.glyphName not in glyf or glyf[component.glyphName].numberOfContours == 0:
                    return "component %s of %s missing" % (component.glyphName, name)
    if "post" in font:
        font["post"].formatType
    font["cmap"].tables
    return "OK"


if __name__ == "__main__":
    print(check(sys.argv[1]))

#!/usr/bin/env python3
"""Writes small hostile PDF files that hit the render caps into FOLDER, one page each (FILES below
says what each holds): deep_q.pdf (a million nested q, 2 KB), deep_q_big.pdf (three million, 6 KB),
form_fanout.pdf (forms that each draw the next three times over 28 levels, a few hundred bytes),
many_images.pdf (a small picture placed over the whole page 100 000 times, 3 KB), huge_glyph.pdf
(a TrueType glyph of 20 000 points shown 2 000 times at 2 000 points, 3 KB) and content_bomb.pdf
(a page content that inflates to 2 GB of blanks, 2 MB); then long functions in shadings, patterns,
tint transforms and soft masks, meshes of millions of vertices, JBIG2 and JPEG 2000 images that cost
much time or memory, AES-256 files, files to repair, tiling patterns, nested groups and masks,
annotations, and page trees that loop, branch into a trillion ways to one page or name it a million
times. qpdf encrypts and opj_compress codes the files that need them.
scripts/measure-hostile.sh renders them and prints what each cost.
Usage: make_hostile.py FOLDER [NAME...]   (only the named files when names are given)"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

import hostile_kinds as hk
from pdf_objects import pdf_bytes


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


# ---- The third round: shadings, functions, decoders, encryption, repair, patterns, groups ----

LETTER = b"[0 0 612 792]"
IMAGE = b"<< /Type /XObject /Subtype /Image /Width %d /Height %d "


def long_function_shading(operators, as_pattern):
    """A type 1 shading over the whole page whose calculator function runs that many operators a
    pixel; drawn by sh, or as a shading pattern filling the page."""
    head, body = hk.calculator(2, 3, operators)
    shading = b"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [612 0 0 792 0 0] /Function 6 0 R >>"
    if as_pattern:
        return hk.one_page(b"/Pattern cs /P scn 0 0 612 792 re f", b"<< /Pattern << /P 7 0 R >> >>",
                           [shading, (head, body), b"<< /PatternType 2 /Shading 5 0 R >>"], box=LETTER)
    return hk.one_page(b"/Sh sh", b"<< /Shading << /Sh 5 0 R >> >>", [shading, (head, body)], box=LETTER)


def long_tint_image(operators, side):
    """A DeviceN image of three inks, every pixel another colour, through a calculator tint transform
    of that many operators."""
    head, body = hk.calculator(3, 3, operators)
    samples = bytes((i * 7919) % 251 for i in range(side * side * 3))
    return hk.one_page(b"q 612 0 0 792 0 0 cm /Im Do Q", b"<< /XObject << /Im 5 0 R >> >>",
                       [hk.stream_obj(IMAGE % (side, side) + b"/ColorSpace [/DeviceN [/A /B /C] /DeviceRGB 6 0 R] "
                                      b"/BitsPerComponent 8 >>", samples, compress=True), (head, body)], box=LETTER)


def long_tint_shading(operators):
    """An axial shading in a Separation whose tint transform runs that many operators, and a mesh
    in the same space."""
    head, body = hk.calculator(1, 4, operators)
    space = b"[/Separation /Spot /DeviceCMYK 7 0 R]"
    mesh = bytes(b for v in [(0, 0, 0, 0), (0, 255, 0, 128), (0, 128, 255, 255), (1, 255, 255, 60)] for b in v)
    return hk.one_page(b"q 0 0 612 396 re W n /A sh Q q 612 0 0 396 0 396 cm /M sh Q",
                       b"<< /Shading << /A 5 0 R /M 6 0 R >> >>",
                       [b"<< /ShadingType 2 /ColorSpace " + space + b" /Coords [0 0 612 396] /Function << /FunctionType 2 "
                        b"/Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>",
                        (b"<< /ShadingType 4 /ColorSpace " + space + b" /BitsPerCoordinate 8 /BitsPerComponent 8 "
                         b"/BitsPerFlag 8 /Decode [0 1 0 1 0 1] >>", mesh), (head, body)], box=LETTER)


def deep_stitching(depth, fan):
    """An axial shading whose function stitches fan functions, each stitching fan more, depth deep."""
    objects = [b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 792] /Function 6 0 R >>"]
    count = 1
    for level in range(depth):
        first = 6 + count
        for k in range(fan ** level):
            kids = b" ".join(b"%d 0 R" % (first + k * fan + j) for j in range(fan))
            bounds = b" ".join(b"%g" % ((j + 1) / fan) for j in range(fan - 1))
            objects.append(b"<< /FunctionType 3 /Domain [0 1] /Functions [" + kids + b"] /Bounds [" + bounds +
                           b"] /Encode [" + b"0 1 " * fan + b"] >>")
        count += fan ** (level + 1)
    objects += [b"<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 3 >>"] * (fan ** depth)
    return hk.one_page(b"/Sh sh", b"<< /Shading << /Sh 5 0 R >> >>", objects, box=LETTER)


def big_sampled_function(side):
    """A type 1 shading of a sampled function of side × side samples (16 bits, three outputs),
    packed small."""
    return hk.one_page(b"/Sh sh", b"<< /Shading << /Sh 5 0 R >> >>",
                       [b"<< /ShadingType 1 /ColorSpace /DeviceRGB /Matrix [612 0 0 792 0 0] /Function 6 0 R >>",
                        hk.stream_obj(b"<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [%d %d] "
                                      b"/BitsPerSample 16 >>" % (side, side), bytes(side * side * 6), compress=True)],
                       box=LETTER)


def lattice_mesh_page(columns, rows):
    """A type 5 mesh of columns × rows vertices over the page."""
    return hk.one_page(b"q 2.4 0 0 3.1 0 0 cm /Sh sh Q", b"<< /Shading << /Sh 5 0 R >> >>",
                       [(b"<< /ShadingType 5 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                         b"/VerticesPerRow %d /Decode [0 255 0 255 0 1] /Function 6 0 R /Filter /FlateDecode >>" % columns,
                         hk.lattice_mesh(columns, rows)),
                        b"<< /FunctionType 2 /Domain [0 1] /C0 [1 0.9 0] /C1 [0 0.2 0.6] /N 1 >>"], box=LETTER)


def patch_mesh_page(patches):
    """A Coons mesh of that many patches, each over the whole page."""
    patch = bytes([0]) + bytes(b for i in range(12) for b in struct.pack(">HH", (i * 5461) % 65536, (i * 9973) % 65536))
    patch += bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 90, 90, 90])
    packer = zlib.compressobj(9)
    data = b"".join(packer.compress(patch * 1000) for _ in range(patches // 1000)) + packer.flush()
    return hk.one_page(b"/Sh sh", b"<< /Shading << /Sh 5 0 R >> >>",
                       [(b"<< /ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
                         b"/BitsPerFlag 8 /Decode [0 612 0 792 0 1 0 1 0 1] /Filter /FlateDecode >>", data)], box=LETTER)


def shading_repeated(count, operators):
    """One shading of a moderate calculator function drawn count times, each under another clip."""
    head, body = hk.calculator(1, 3, operators)
    content = b"".join(b"q %d %d 300 300 re W n /Sh sh Q\n" % (i % 300, (i * 7) % 480) for i in range(count))
    return hk.one_page(content, b"<< /Shading << /Sh 5 0 R >> >>",
                       [b"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [306 396 0 306 396 400] /Extend [true true] "
                        b"/Function 6 0 R >>", (head, body)], box=LETTER, compress=True)


def jbig2_image_page(data, width, height, globals_obj=None):
    parms = b" /DecodeParms << /JBIG2Globals 6 0 R >>" if globals_obj is not None else b""
    extra = [(IMAGE % (width, height) + b"/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode" + parms +
              b" >>", data)]
    if globals_obj is not None:
        extra.append(globals_obj)
    return hk.one_page(b"q 612 0 0 792 0 0 cm /Im Do Q", b"<< /XObject << /Im 5 0 R >> >>", extra, box=LETTER)


def jbig2_stripes(width, stripe, stripes):
    return jbig2_image_page(hk.jbig2_striped(width, stripe, stripes), width, stripe * stripes)


def jbig2_globals_bomb(size):
    """A JBIG2 image whose globals stream inflates (Flate over Flate) to size zero bytes."""
    packer = zlib.compressobj(9)
    chunk = bytes(1 << 20)
    once = b"".join(packer.compress(chunk) for _ in range(size >> 20)) + packer.flush()
    twice = zlib.compress(once, 9)
    return jbig2_image_page(hk.jbig2_page(hk.bilevel(64, 48)), 64, 48,
                            (b"<< /Filter [/FlateDecode /FlateDecode] >>", twice))


def jbig2_huge_page(side):
    """A JBIG2 page declared side × side holding one small region."""
    data = (hk.jbig2_segment(0, 48, 1, hk.jbig2_page_info(side, side)) +
            hk.jbig2_segment(1, 38, 1, hk.jbig2_generic_region(hk.bilevel(64, 48))) + hk.jbig2_segment(2, 49, 1, b""))
    return jbig2_image_page(data, side, side)


def jbig2_many_images(count):
    """count different JBIG2 images placed over one another."""
    names = b" ".join(b"/I%d %d 0 R" % (i, 5 + i) for i in range(count))
    content = b"".join(b"q 612 0 0 792 0 0 cm /I%d Do Q " % i for i in range(count))
    images = [(IMAGE % (96, 64 + i % 7) + b"/ImageMask true /Filter /JBIG2Decode >>", hk.jbig2_page(hk.bilevel(96, 64 + i % 7)))
              for i in range(count)]
    return hk.one_page(content, b"<< /XObject << " + names + b" >> >>", images, box=LETTER, compress=True)


def opj_noise(side, rate):
    """A side × side RGB picture of noise as JPEG 2000 at that compression rate (opj_compress)."""
    with tempfile.TemporaryDirectory() as tmp:
        source, out = os.path.join(tmp, "in.ppm"), os.path.join(tmp, "out.jp2")
        with open(source, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (side, side) + os.urandom(side * side * 3))
        subprocess.run(["opj_compress", "-i", source, "-o", out, "-r", str(rate)], check=True, stdout=subprocess.DEVNULL)
        with open(out, "rb") as f:
            return f.read()


def jpx_truncated(count, side):
    """count JPEG 2000 images of side × side on one page, each cut short at another length."""
    full = opj_noise(side, 20)
    names = b" ".join(b"/I%d %d 0 R" % (i, 5 + i) for i in range(count))
    content = b"".join(b"q 61 0 0 79 %d %d cm /I%d Do Q " % (61 * (i % 10), 79 * (i // 10), i) for i in range(count))
    images = [(IMAGE % (side, side) + b"/Filter /JPXDecode >>", full[:len(full) * (i + 5) // (count + 10)])
              for i in range(count)]
    return hk.one_page(content, b"<< /XObject << " + names + b" >> >>", images, box=LETTER)


def jpx_page(codestream, width, height, components):
    space = b"/ColorSpace /DeviceRGB /BitsPerComponent 8 " if components == 3 else b""
    return hk.one_page(b"q 612 0 0 792 0 0 cm /Im Do Q", b"<< /XObject << /Im 5 0 R >> >>",
                       [(IMAGE % (width, height) + space + b"/Filter /JPXDecode >>", codestream)], box=LETTER)


def qpdf_encrypt(data, *options):
    """data encrypted by qpdf with an empty user password (a file that opens without asking)."""
    with tempfile.TemporaryDirectory() as tmp:
        plain, out = os.path.join(tmp, "p.pdf"), os.path.join(tmp, "e.pdf")
        with open(plain, "wb") as f:
            f.write(data)
        subprocess.run(["qpdf", "--allow-weak-crypto", "--encrypt", "", "owner"] + list(options) + ["--", plain, out],
                       check=True)
        with open(out, "rb") as f:
            return f.read()


def aes256_damaged_keys(data):
    """An AES-256 file whose /UE and /OE are cut short and /Perms is noise: refused, with the reason."""
    made = qpdf_encrypt(data, "256")
    made = re.sub(rb"/UE <([0-9a-fA-F]{16})[0-9a-fA-F]*>", rb"/UE <\1>", made)
    made = re.sub(rb"/OE <([0-9a-fA-F]{16})[0-9a-fA-F]*>", rb"/OE <\1>", made)
    return re.sub(rb"/Perms <[0-9a-fA-F]*>", b"/Perms <" + b"ab" * 16 + b">", made)


def many_objects_without_xref(count):
    """A page drawing count forms, the file with no cross-reference table at all (repair reads it)."""
    names = b" ".join(b"/F%d %d 0 R" % (i, 5 + i) for i in range(count))
    content = b"".join(b"/F%d Do " % i for i in range(count))
    forms = [(b"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] >>", b"0 0 m %d %d l S" % (i % 612, i % 792))
             for i in range(count)]
    made = hk.one_page(content, b"<< /XObject << " + names + b" >> >>", forms, box=LETTER, compress=True)
    return made[:made.rindex(b"xref")] + b"%%EOF\n"


def xref_loop(data):
    """The file's table followed by an update whose /Prev points back at itself, offsets off by one."""
    xref = int(data[data.rindex(b"startxref") + 9:].split()[0])
    update = len(data)
    return (data + b"xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 9 /Root 1 0 R /Prev %d >>\n"
            b"startxref\n%d\n%%%%EOF\n" % (update, update)).replace(b"%010d" % xref, b"%010d" % (xref + 1))


def page_tree_dag(levels):
    """Pages nodes whose Kids name the next node twice, levels deep: one page reached 2^levels ways,
    and a Count that claims them all."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>"]
    for level in range(levels):
        objects.append(b"<< /Type /Pages /Count %d /Kids [%d 0 R %d 0 R] >>" % (2 ** (levels - level), level + 3, level + 3))
    page = levels + 2
    objects[-1] = b"<< /Type /Pages /Count 2 /Kids [%d 0 R %d 0 R] >>" % (page + 1, page + 1)
    objects.append(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R >>" % (page, page + 2))
    objects.append(stream(b"", b"0 0 1 rg 100 100 400 600 re f"))
    return pdf(objects)


def page_tree_loop():
    """A Pages node that is its own kid, counting pages it never reaches."""
    return pdf([b"<< /Type /Catalog /Pages 2 0 R >>",
                b"<< /Type /Pages /Count 1000 /Kids [2 0 R 3 0 R 2 0 R] >>",
                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                stream(b"", b"0 0 1 rg 100 100 400 600 re f")])


def page_tree_wide_packed(kids):
    """One Pages node naming the page kids times, packed in a compressed object stream beside the
    catalog: a few KB on disk, and an array of kids references for whoever opens the file."""
    catalog = b"<< /Type /Catalog /Pages 2 0 R >>"
    pages = b"<< /Type /Pages /Count %d /Kids [" % kids + b"3 0 R " * kids + b"] >>"
    packed = b"1 0 2 %d " % (len(catalog) + 1)
    body = catalog + b" " + pages
    objstm = zlib.compress(packed + body, 9)
    out = bytearray(b"%PDF-1.5\n")
    offsets = {}
    for number, text in ((3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>"),
                         (4, stream(b"", b"0 0 1 rg 100 100 400 600 re f")),
                         (5, b"<< /Type /ObjStm /N 2 /First %d /Filter /FlateDecode /Length %d >>\nstream\n"
                             % (len(packed), len(objstm)) + objstm + b"\nendstream")):
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + text + b"\nendobj\n"
    offsets[6] = len(out)
    rows = [(0, 0, 65535), (2, 5, 0), (2, 5, 1), (1, offsets[3], 0), (1, offsets[4], 0), (1, offsets[5], 0),
            (1, offsets[6], 0)]
    table = b"".join(struct.pack(">BIH", *row) for row in rows)
    out += (b"6 0 obj\n<< /Type /XRef /Size 7 /W [1 4 2] /Root 1 0 R /Length %d >>\nstream\n" % len(table) + table +
            b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % offsets[6])
    return bytes(out)


def tiling_tiny_step(step):
    return hk.one_page(b"/Pattern cs /P scn 0 0 612 792 re f", b"<< /Pattern << /P 5 0 R >> >>",
                       [(b"<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep %g /YStep %g "
                         b"/Resources << >> >>" % (step, step), b"0 0 1 rg 0 0 0.5 0.5 re f")], box=LETTER)


def tiling_nested(depth, step):
    """Pattern cells that fill with the next pattern, depth deep."""
    objects = []
    for level in range(depth):
        inner = b"/Pattern cs /P scn 0 0 %g %g re f" % (step * 4, step * 4) if level + 1 < depth else b"1 0 0 rg 0 0 1 1 re f"
        res = b"<< /Pattern << /P %d 0 R >> >>" % (6 + level) if level + 1 < depth else b"<< >>"
        objects.append((b"<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 %g %g] /XStep %g /YStep %g "
                        b"/Matrix [0.9 0.1 -0.1 0.9 0 0] /Resources " % (step * 4, step * 4, step * 4, step * 4) + res + b" >>",
                        inner))
    return hk.one_page(b"/Pattern cs /P scn 0 0 612 792 re f", b"<< /Pattern << /P 5 0 R >> >>", objects, box=LETTER)


def tiling_huge_cell():
    """One cell of 10 000 × 10 000 points scaled onto the page: a picture cell far larger than it."""
    return hk.one_page(b"/Pattern cs /P scn 0 0 612 792 re f", b"<< /Pattern << /P 5 0 R >> >>",
                       [(b"<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10000 10000] /XStep 10000 "
                         b"/YStep 10000 /Matrix [0.05 0 0 0.05 0 0] /Resources << >> >>",
                         b"0 1 0 rg 0 0 5000 5000 re f 1 0 0 RG 100 w 0 0 m 10000 10000 l S")], box=LETTER)


def groups_nested(depth):
    """Transparency groups nested depth deep, each with a luminosity soft mask and a blend mode."""
    objects = []
    for level in range(depth):
        n = 5 + 2 * level
        inner = b"/G%d gs /F Do" % level if level + 1 < depth else b"1 0 0 rg 0 0 612 792 re f"
        res = b"<< /ExtGState << /G%d %d 0 R >> /XObject << /F %d 0 R >> >>" % (level, n + 1, n + 2) \
            if level + 1 < depth else b"<< >>"
        objects.append((b"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /I %s "
                         b"/K %s >> /Resources " % (b"true" if level % 2 else b"false", b"true" if level % 3 == 0 else b"false")
                         + res + b" >>", b"0.5 g 0 0 612 792 re f " + inner))
        objects.append(b"<< /Type /ExtGState /BM /%s /ca 0.9 /SMask << /Type /Mask /S /Luminosity /G %d 0 R >> >>"
                       % ([b"Multiply", b"Screen", b"Difference", b"Luminosity"][level % 4], n + 2))
    return hk.one_page(b"/F Do", b"<< /XObject << /F 5 0 R >> >>", objects, box=LETTER)


def soft_mask_long_function(operators):
    """A page filled through a luminosity soft mask whose group draws a long-function shading."""
    head, body = hk.calculator(2, 1, operators)
    return hk.one_page(b"/GS gs 0 0 1 rg 0 0 612 792 re f", b"<< /ExtGState << /GS 5 0 R >> >>",
                       [b"<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >>",
                        (b"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS /DeviceGray >> "
                         b"/Resources << /Shading << /S 7 0 R >> >> >>", b"/S sh"),
                        b"<< /ShadingType 1 /ColorSpace /DeviceGray /Matrix [612 0 0 792 0 0] /Function 8 0 R >>",
                        (head, body)], box=LETTER)


def knockout_many(count):
    """A knockout group of count overlapping translucent marks in blend modes."""
    modes = [b"Normal", b"Multiply", b"Overlay", b"ColorDodge", b"Hue"]
    res = b"<< /ExtGState << " + b" ".join(b"/B%d << /BM /%s /ca 0.5 >>" % (i, m) for i, m in enumerate(modes)) + b" >> >>"
    marks = b"".join(b"/B%d gs %g %g %g rg %d %d 200 200 re f\n" % (i % 5, (i % 7) / 7, (i % 11) / 11, (i % 13) / 13,
                                                                    (i * 37) % 412, (i * 53) % 592) for i in range(count))
    return hk.one_page(b"/K Do", b"<< /XObject << /K 5 0 R >> >>",
                       [hk.stream_obj(b"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency "
                                      b"/K true >> /Resources " + res + b" >>", marks, compress=True)], box=LETTER)


def annotations_many(count):
    """count annotations without appearance streams, of the kinds drawn from their own entries."""
    kinds = [b"Square", b"Circle", b"Line", b"Polygon", b"Ink", b"Highlight", b"FreeText"]
    annots = [b"<< /Type /Annot /Subtype /%s /Rect [%d %d %d %d] /C [1 0 0] /IC [0 0 1] /CA 0.5 /L [0 0 612 792] "
              b"/BS << /W 2 /D [3 1] /S /D >> /Vertices [0 0 300 700 612 0] /InkList [[0 0 300 700 612 0]] "
              b"/QuadPoints [0 792 612 792 0 0 612 0] /DA (/Helv 12 Tf 0 g) /Contents (x) >>"
              % (kinds[i % len(kinds)], i % 500, i % 700, i % 500 + 112, i % 700 + 92) for i in range(count)]
    refs = b" ".join(b"%d 0 R" % (5 + i) for i in range(count))
    return pdf_bytes([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [" + refs + b"] >>",
                      (b"<< >>", b"")] + annots)


def ink_huge(points):
    """One ink annotation of that many points, dashed and wide."""
    ink = b" ".join(b"%d %d" % ((i * 7) % 612, (i * 13) % 792) for i in range(points))
    return pdf_bytes([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [5 0 R] >>",
                      (b"<< >>", b""),
                      b"<< /Type /Annot /Subtype /Ink /Rect [0 0 612 792] /C [0 0 1] /BS << /W 9 /D [0.5 0.5] /S /D >> "
                      b"/InkList [[" + ink + b"]] >>"])


def appearance_fanout(levels, fan):
    """An annotation whose appearance stream draws forms that each draw the next fan times."""
    objects = [b"<< /Type /Annot /Subtype /Stamp /Rect [0 0 612 792] /AP << /N 6 0 R >> >>"]
    for level in range(levels):
        n = 6 + level
        body = b" ".join([b"q 0.9 0 0 0.9 5 5 cm /F Do Q"] * fan) if level + 1 < levels else b"0 0 m 612 792 l S"
        res = b"/Resources << /XObject << /F %d 0 R >> >>" % (n + 1) if level + 1 < levels else b""
        objects.append((b"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] " + res + b" >>", body))
    return pdf_bytes([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [5 0 R] >>",
                      (b"<< >>", b"")] + objects)


def crossing_path(segments, paint, dash=b""):
    """One path of that many segments, each crossing the page from corner to corner, painted once:
    every row of the page meets every segment."""
    corners = b"612 792 l 0 792 l 612 0 l 0 0 l "
    return hk.one_page(b"9 w " + dash + b"0 0 m " + corners * (segments // 4) + paint, box=LETTER, compress=True)


# What each file holds; the first group is the earlier rounds' set.
FILES = {
    "deep_q.pdf": lambda: deep_q(1_000_000),
    "deep_q_big.pdf": lambda: deep_q(3_000_000),
    "form_fanout.pdf": lambda: form_fanout(28, 3),
    "many_images.pdf": lambda: many_images(100_000),
    "huge_glyph.pdf": lambda: huge_glyph(20_000, 2_000),
    "content_bomb.pdf": lambda: content_bomb(2 << 30),
    # Functions and shadings: the cost of what a function runs.
    "shading_type1_long_calculator.pdf": lambda: long_function_shading(6000, False),
    "pattern_type1_long_calculator.pdf": lambda: long_function_shading(6000, True),
    "tint_devicen_image_long_calculator.pdf": lambda: long_tint_image(3000, 1000),
    "tint_separation_shadings_long_calculator.pdf": lambda: long_tint_shading(6000),
    "stitching_deep.pdf": lambda: deep_stitching(4, 6),
    "sampled_function_4096.pdf": lambda: big_sampled_function(4096),
    "mesh_6m_vertices.pdf": lambda: lattice_mesh_page(2000, 3000),
    "coons_patches_130k.pdf": lambda: patch_mesh_page(130_000),
    "radial_long_calculator_500_times.pdf": lambda: shading_repeated(500, 600),
    # Decoders.
    "jbig2_2000_stripes.pdf": lambda: jbig2_stripes(1024, 32, 2000),
    "jbig2_globals_flate_bomb.pdf": lambda: jbig2_globals_bomb(1 << 30),
    "jbig2_page_65535.pdf": lambda: jbig2_huge_page(65535),
    "jbig2_300_images.pdf": lambda: jbig2_many_images(300),
    "jpx_40_truncated.pdf": lambda: jpx_truncated(40, 1024),
    # Shown small, they decode at 1/32 and 1/8 of their side: 1875² and 7500² samples of 32 bits.
    "jpx_60000_one_tile.pdf": lambda: jpx_page(hk.j2k_codestream(60000, 60000, 1, levels=5, pad_to=973), 60000, 60000, 1),
    "jpx_60000_one_tile_3_levels.pdf": lambda: jpx_page(hk.j2k_codestream(60000, 60000, 1, levels=3, pad_to=973),
                                                        60000, 60000, 1),
    # No levels: nothing to drop, decoded whole.
    "jpx_8192_flat.pdf": lambda: jpx_page(hk.j2k_codestream(8192, 8192, 1, levels=0, pad_to=2048), 8192, 8192, 1),
    "jpx_8192_flat_rgb.pdf": lambda: jpx_page(hk.j2k_codestream(8192, 8192, 3, levels=1, pad_to=2048), 8192, 8192, 3),
    "jpx_20000_many_tiles.pdf": lambda: jpx_page(hk.j2k_codestream(20000, 20000, 1, tile=1024, levels=3), 20000, 20000, 1),
    # Encryption.
    "aes256_long_calculator.pdf": lambda: qpdf_encrypt(long_function_shading(6000, False), "256"),
    "aes256_content_bomb.pdf": lambda: qpdf_encrypt(content_bomb(1 << 30), "256"),
    "aes256_damaged_keys.pdf": lambda: aes256_damaged_keys(long_function_shading(10, False)),
    "aes128_jbig2_stripes.pdf": lambda: qpdf_encrypt(jbig2_stripes(1024, 32, 1000), "128", "--use-aes=y"),
    # Repair.
    "repair_20k_forms_no_xref.pdf": lambda: many_objects_without_xref(20_000),
    "repair_xref_loop_long_calculator.pdf": lambda: xref_loop(long_function_shading(6000, False)),
    # Tiling patterns.
    "tiling_step_0.01.pdf": lambda: tiling_tiny_step(0.01),
    "tiling_nested_6.pdf": lambda: tiling_nested(6, 2),
    "tiling_huge_cell.pdf": tiling_huge_cell,
    # Groups and masks.
    "groups_nested_60_soft_masks.pdf": lambda: groups_nested(60),
    "soft_mask_long_calculator.pdf": lambda: soft_mask_long_function(6000),
    "knockout_20k_marks.pdf": lambda: knockout_many(20_000),
    # Paths whose edges each cross the whole page: the fill's and stroke's rows cost what no token
    # count shows.
    "fill_200k_crossing_edges.pdf": lambda: crossing_path(200_000, b"f*"),
    "stroke_200k_crossing_segments.pdf": lambda: crossing_path(200_000, b"S"),
    "stroke_2000_segments_dashed_1px.pdf": lambda: crossing_path(2000, b"S", b"[0.5 0.5] 0 d "),
    # Page trees: what the page count and the way to a page open.
    "page_tree_dag_40_levels.pdf": lambda: page_tree_dag(40),
    "page_tree_loop.pdf": page_tree_loop,
    "page_tree_1m_kids_packed.pdf": lambda: page_tree_wide_packed(1_000_000),
    # Annotations.
    "annotations_5000.pdf": lambda: annotations_many(5000),
    "annotation_ink_200k_points.pdf": lambda: ink_huge(200_000),
    "annotation_appearance_fanout.pdf": lambda: appearance_fanout(20, 3),
}


def main():
    folder = sys.argv[1]
    only = set(sys.argv[2:])
    os.makedirs(folder, exist_ok=True)
    for name, make in FILES.items():
        if only and name not in only:
            continue
        with open(os.path.join(folder, name), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()

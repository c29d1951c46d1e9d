"""Small pages of smooth shadings written as raw PDF: each shading type, Extend on and off, a
Background, a Function array, meshes with and without a Function, Indexed and Separation spaces,
and shading patterns in fills, strokes and text."""
import struct
import zlib

from pdf_objects import pdf_bytes


def page(content, resources, extra=()):
    """Catalog, pages, one 300 x 200 page; the extra objects are numbered from 5."""
    return pdf_bytes([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources " + resources +
        b" /Contents 4 0 R >>",
        (b"<< >>", content),
        *extra,
    ])


RGB_RED_BLUE = b"<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"


def mesh_data(fields):
    """Packs (bits, value) pairs high bit first; a list of lists starts each inner list on a byte."""
    out = b""
    for record in fields:
        acc, n = 0, 0
        for bits, value in record:
            acc = (acc << bits) | value
            n += bits
        pad = (-n) % 8
        out += (acc << pad).to_bytes((n + pad) // 8, "big")
    return out


def pages():
    """(file name, PDF bytes) of every shading page."""
    made = []
    # Axial: sh with both ends extended, then a pattern fill without Extend over a Background,
    # then a thick stroke in the same pattern.
    made.append(("shading_axial.pdf", page(
        b"q 20 110 120 70 re W n /Sh1 sh Q\n"
        b"/Pattern cs /P1 scn 160 110 120 70 re f\n"
        b"/Pattern CS /P1 SCN 12 w 30 30 m 140 80 l 270 30 l S\n",
        b"<< /Shading << /Sh1 5 0 R >> /Pattern << /P1 6 0 R >> >>",
        [b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [50 0 110 0] /Extend [true true] /Function "
         + RGB_RED_BLUE + b" >>",
         b"<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [190 0 250 0] "
         b"/Background [0 0.8 0] /Function " + RGB_RED_BLUE + b" >> >>"])))
    # Radial: concentric, one circle inside the other off centre, and two apart with Extend.
    made.append(("shading_radial.pdf", page(
        b"q 10 100 90 90 re W n /S1 sh Q q 105 100 90 90 re W n /S2 sh Q q 200 100 90 90 re W n /S3 sh Q\n"
        b"q 10 10 280 80 re W n /S4 sh Q\n",
        b"<< /Shading << /S1 5 0 R /S2 6 0 R /S3 7 0 R /S4 8 0 R >> >>",
        [b"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [55 145 0 55 145 40] /Function " + RGB_RED_BLUE + b" >>",
         b"<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [135 135 5 150 145 40] /Extend [false true] "
         b"/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>",
         b"<< /ShadingType 3 /ColorSpace /DeviceCMYK /Coords [245 145 20 245 145 20] /Extend [true true] "
         b"/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0 0] /C1 [0 1 0 0] /N 1 >> >>",
         b"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [60 50 10 240 50 30] /Extend [true true] "
         b"/Function " + RGB_RED_BLUE + b" >>"])))
    # A Function array of three one-output functions, and a function-based shading with a Matrix.
    made.append(("shading_function.pdf", page(
        b"q 10 110 280 80 re W n /S1 sh Q q 10 10 280 90 re W n /S2 sh Q\n",
        b"<< /Shading << /S1 5 0 R /S2 6 0 R >> >>",
        [b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 0 290 0] /Function ["
         b"<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> "
         b"<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 2 >> "
         b"<< /FunctionType 2 /Domain [0 1] /C0 [0.5] /C1 [0.5] /N 1 >> ] >>",
         (b"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [280 0 0 90 10 10] "
          b"/Function 7 0 R >>", b""),
         (b"<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] >>", b"{ 2 copy mul }")])))
    # Lattice and free-form triangle meshes: flags 0, 1 and 2 reuse edges of the last triangle.
    free = mesh_data([[(8, f), (16, x), (16, y), (8, r), (8, g), (8, b)] for f, x, y, r, g, b in [
        (0, 10, 10, 255, 0, 0), (0, 140, 10, 0, 255, 0), (0, 10, 180, 0, 0, 255),
        (1, 140, 180, 255, 255, 0), (2, 75, 100, 0, 255, 255)]])
    lattice = mesh_data([[(16, x), (16, y), (8, t)] for x, y, t in [
        (160, 10, 0), (220, 10, 128), (290, 10, 255), (160, 100, 255), (220, 90, 60), (290, 100, 0),
        (160, 190, 0), (220, 190, 200), (290, 190, 255)]])
    made.append(("shading_mesh_triangles.pdf", page(
        b"/S1 sh /S2 sh\n",
        b"<< /Shading << /S1 5 0 R /S2 6 0 R >> >>",
        [(b"<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
          b"/BitsPerFlag 8 /Decode [0 65535 0 65535 0 1 0 1 0 1] >>", free),
         (b"<< /ShadingType 5 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
          b"/VerticesPerRow 3 /Decode [0 65535 0 65535 0 1] /Function " + RGB_RED_BLUE + b" >>", lattice)])))
    # A Coons patch followed by one sharing its right edge (flag 2), and a tensor patch whose
    # colours are t through a Function.
    def coons(flag, pts, colors):
        return [(8, flag)] + [(16, v) for p in pts for v in p] + [(8, c) for col in colors for c in col]
    patches = mesh_data([
        coons(0, [(10, 10), (10, 60), (10, 120), (10, 180), (40, 200), (90, 160), (130, 180), (110, 120),
                  (140, 60), (130, 10), (90, 30), (40, 0)],
              [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]),
        coons(2, [(150, 20), (160, 80), (170, 150), (150, 190), (140, 190), (135, 180), (140, 10), (135, 5)],
              [(255, 0, 255), (0, 255, 255)])])
    tensor = mesh_data([[(8, 0)] + [(16, v) for p in [
        (170, 20), (170, 80), (170, 130), (170, 190), (210, 190), (250, 190), (290, 190), (290, 130),
        (290, 80), (290, 20), (250, 20), (210, 20), (200, 60), (200, 150), (260, 150), (260, 60)] for v in p] +
        [(8, t) for t in (0, 255, 0, 255)]])
    made.append(("shading_mesh_patches.pdf", page(
        b"/S1 sh /S2 sh\n",
        b"<< /Shading << /S1 5 0 R /S2 6 0 R >> >>",
        [(b"<< /ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
          b"/BitsPerFlag 8 /Decode [0 65535 0 65535 0 1 0 1 0 1] >>", patches),
         (b"<< /ShadingType 7 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
          b"/BitsPerFlag 8 /Decode [0 65535 0 65535 0 1] /Function " + RGB_RED_BLUE + b" >>", tensor)])))
    # Indexed and Separation spaces.
    # Indexed colours are the same at the three corners of each triangle, and only the first and
    # last index: readers part ways on how to blend indices and on what Decode gives for them.
    indexed = mesh_data([[(8, f), (16, x), (16, y), (8, i)] for f, x, y, i in [
        (0, 10, 10, 0), (0, 140, 10, 0), (0, 10, 190, 0), (1, 140, 190, 0), (0, 75, 100, 2), (0, 140, 100, 2),
        (0, 75, 190, 2)]])
    made.append(("shading_spaces.pdf", page(
        b"/S1 sh q 150 10 140 180 re W n /S2 sh Q\n",
        b"<< /Shading << /S1 5 0 R /S2 6 0 R >> >>",
        [(b"<< /ShadingType 4 /ColorSpace [/Indexed /DeviceRGB 2 <ff000000ff000000ff>] /BitsPerCoordinate 16 "
          b"/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 65535 0 65535 0 255] >>", indexed),
         b"<< /ShadingType 2 /ColorSpace [/Separation /Orange /DeviceCMYK "
         b"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.5 1 0] /N 1 >>] /Coords [150 0 290 0] "
         b"/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>"])))
    # Text filled with a shading pattern: the glyphs show the gradient.
    made.append(("shading_text.pdf", page(
        b"BT /F1 60 Tf /Pattern cs /P1 scn 20 70 Td (Shaded) Tj ET\n",
        b"<< /Font << /F1 6 0 R >> /Pattern << /P1 5 0 R >> >>",
        [b"<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 260 0] "
         b"/Function " + RGB_RED_BLUE + b" >> >>",
         b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"])))
    return made


if __name__ == "__main__":
    import os
    import sys
    for name, data in pages():
        with open(os.path.join(sys.argv[1], name), "wb") as f:
            f.write(data)

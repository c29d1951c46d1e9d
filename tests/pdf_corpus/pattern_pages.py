"""Small pages with tiling patterns, shading patterns beside them and text drawn as a clip, written
as raw PDF.

pages() gives (file name, objects) pairs for make_corpus.write_pdf: object 1 is the catalog, 2 the
page tree, 3 the page, 4 its content; the rest as each page needs.
"""

import math
import zlib


def _stream(head, data):
    return (head, data)


def _rotation(degrees, scale=1.0, dx=0, dy=0):
    a = math.radians(degrees)
    c, s = math.cos(a) * scale, math.sin(a) * scale
    return b"[%.4f %.4f %.4f %.4f %g %g]" % (c, s, -s, c, dx, dy)


FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"


def _page(resources, content, extra):
    """The catalog, page tree, page and content, then the extra objects (numbered from 5)."""
    return [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources +
        b" /Contents 4 0 R >>",
        _stream(b"<< >>", content),
    ] + extra


def _gradient_image():
    """A 64 x 64 RGB picture running from red through green to blue, Flate-coded."""
    rows = bytearray()
    for y in range(64):
        for x in range(64):
            rows += bytes((255 - 4 * x, 4 * y, 4 * x))
    data = zlib.compress(bytes(rows))
    return _stream(b"<< /Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceRGB "
                   b"/BitsPerComponent 8 /Filter /FlateDecode >>", data)


def coloured():
    # A coloured cell turned 30 degrees: a fill, a thick stroke and large text painted with it.
    cell = (b"1 0 0 rg 2 2 8 8 re f 0 0 1 rg 10 10 m 18 10 l 14 18 l f "
            b"0 0.6 0 RG 1.5 w 0 0 m 20 20 l S")
    pattern = _stream(b"<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] "
                      b"/XStep 20 /YStep 20 /Matrix " + _rotation(30) + b" /Resources << >> >>", cell)
    content = (b"q /Pattern cs /P1 scn 40 420 300 300 re f Q "
               b"q /Pattern CS /P1 SCN 24 w 1 J 60 80 m 300 340 l 540 120 l S Q "
               b"q 0 g BT /F1 110 Tf /Pattern cs /P1 scn 350 560 Td (Pa) Tj ET Q "
               b"q 0 0 0 RG 2 w 360 420 200 100 re /Pattern cs /P1 scn B Q")
    return "tiling_coloured.pdf", _page(b"<< /Pattern << /P1 5 0 R >> /Font << /F1 6 0 R >> >>", content,
                                        [pattern, FONT])


def uncoloured():
    # Uncoloured cells in two colours: turned 45 degrees with a negative step smaller than the box,
    # and an upright one with steps larger than its box.
    triangle = _stream(b"<< /Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [-4 -4 14 14] "
                       b"/XStep -12 /YStep 12 /Matrix " + _rotation(45, 1.5) + b" /Resources << >> >>",
                       b"0 0 m 14 0 l 5 14 l f 2 w -4 -4 m 14 14 l S")
    dots = _stream(b"<< /Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 6 6] "
                   b"/XStep 15 /YStep 10 /Resources << >> >>",
                   b"3 3 m 6 3 l 6 6 l 3 6 l h f")
    content = (b"/CS0 cs 0.9 0.1 0.1 /P2 scn 40 420 250 300 re f "
               b"0.1 0.2 0.9 /P2 scn 320 420 250 300 re f "
               b"0 0.5 0 /P3 scn 40 80 530 300 re f")
    return "tiling_uncoloured.pdf", _page(
        b"<< /Pattern << /P2 5 0 R /P3 6 0 R >> /ColorSpace << /CS0 [/Pattern /DeviceRGB] >> >>", content,
        [triangle, dots])


def nested():
    # A skewed cell that fills itself with a finer pattern and outlines itself.
    inner = _stream(b"<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] "
                    b"/XStep 4 /YStep 4 /Resources << >> >>",
                    b"1 0.5 0 rg 0 0 2 2 re f 0 0.4 0.8 rg 2 2 2 2 re f")
    outer = _stream(b"<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 30 30] "
                    b"/XStep 40 /YStep 40 /Matrix [1 0.3 0 1 0 0] /Resources << /Pattern << /In 5 0 R >> >> >>",
                    b"/Pattern cs /In scn 0 0 30 30 re f 0 G 1 w 0.5 0.5 29 29 re S")
    content = b"/Pattern cs /Out scn 40 40 530 700 re f"
    return "tiling_nested.pdf", _page(b"<< /Pattern << /Out 6 0 R >> >>", content, [inner, outer])


def text_clip():
    # Text in mode 7 (two strings, one clip) over a picture, and in mode 5 over stripes.
    stripes = b" ".join(b"%g %g %g rg 40 %d 530 12 re f" % ((i % 3) / 2, ((i + 1) % 3) / 2, ((i + 2) % 3) / 2, 60 + 12 * i)
                        for i in range(22))
    content = (b"q BT /F1 120 Tf 7 Tr 50 600 Td (CLIP) Tj 0 -130 Td (TEXT) Tj ET "
               b"q 520 0 0 300 40 440 cm /Im1 Do Q Q "
               b"q BT /F1 110 Tf 5 Tr 0 0 0.5 RG 3 w 60 150 Td (Mode 5) Tj ET " + stripes + b" Q")
    return "text_clip_modes.pdf", _page(b"<< /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >>", content,
                                        [FONT, _gradient_image()])


def with_shadings():
    # Both kinds of pattern on one page, one after the other in a fill, a stroke and one text
    # object; a tiling cell that paints a shading; text in mode 7 over a gradient.
    axial = (b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [40 0 570 0] /Extend [true true] "
             b"/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0.1 0] /C1 [0 0.2 1] /N 1 >> >>")
    small = (b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 24 24] /Extend [true true] "
             b"/Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >> >>")
    shaded = b"<< /Type /Pattern /PatternType 2 /Shading 6 0 R >>"
    tiling = _stream(b"<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 24 24] "
                     b"/XStep 30 /YStep 30 /Matrix " + _rotation(20) + b" /Resources << /Shading << /S 9 0 R >> >> >>",
                     b"q 0 0 24 24 re W n /S sh Q 0 G 1 w 0.5 0.5 23 23 re S")
    content = (b"q BT /F1 120 Tf 7 Tr 50 640 Td (GRAD) Tj ET /Sh0 sh Q "
               b"q /Pattern cs /SP scn 40 400 250 180 re f /TP scn 320 400 250 180 re f Q "
               b"q /Pattern CS /TP SCN 20 w 1 J 1 j 60 80 m 200 200 l 340 80 l S "
               b"/SP SCN 380 80 m 450 200 l 540 80 l S Q "
               b"q BT /F1 110 Tf /Pattern cs /SP scn 50 250 Td (Sh) Tj /TP scn (Tile) Tj ET Q")
    return "tiling_with_shadings.pdf", _page(
        b"<< /Font << /F1 5 0 R >> /Shading << /Sh0 6 0 R >> /Pattern << /SP 7 0 R /TP 8 0 R >> >>", content,
        [FONT, axial, shaded, tiling, small])


def pages():
    return [coloured(), uncoloured(), nested(), text_clip(), with_shadings()]

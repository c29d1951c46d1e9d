"""Small pages of transparency written as raw PDF: blend modes over a coloured backdrop, soft
masks, isolated, knockout (isolated or not) and nested groups, shaded forms meeting fills, constant alpha on strokes, text and images, and an
image with a soft mask. make_corpus.py calls make(); run alone it writes them into a folder."""

import sys
import zlib

MODES = ["Normal", "Multiply", "Screen", "Overlay", "Darken", "Lighten", "ColorDodge", "ColorBurn",
         "HardLight", "SoftLight", "Difference", "Exclusion", "Hue", "Saturation", "Color", "Luminosity"]

CATALOG = b"<< /Type /Catalog /Pages 2 0 R >>"
PAGES = b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def page(resources):
    return (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources " + resources +
            b" /Contents 4 0 R >>")


def backdrop(x, y, w, h):
    """Four coloured bands and a grey ramp under a cell."""
    colours = [b"0.9 0.2 0.1", b"0.1 0.6 0.2", b"0.2 0.3 0.9", b"0.95 0.85 0.1"]
    out = b""
    for i, c in enumerate(colours):
        out += c + b" rg %g %g %g %g re f\n" % (x, y + i * h / 4, w, h / 4)
    for i in range(5):
        out += b"%g g %g %g %g %g re f\n" % (i / 4, x + i * w / 5, y, w / 5, h / 8)
    return out


def image_stream(width, height, pixel, extra=b""):
    data = bytes(v for y in range(height) for x in range(width) for v in pixel(x, y))
    comps = len(pixel(0, 0))
    space = b"/DeviceGray" if comps == 1 else b"/DeviceRGB"
    return (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace %s /BitsPerComponent 8"
            b" /Filter /FlateDecode" % (width, height, space) + extra + b" >>", zlib.compress(data))


def blend_modes():
    content, states = b"", b""
    for i, mode in enumerate(MODES):
        x, y = 20 + (i % 4) * 95, 300 - (i // 4) * 95
        content += backdrop(x, y, 80, 80)
        content += b"q /B%d gs 0.8 0.5 0.9 rg %g %g 50 50 re f 0.3 0.9 0.7 rg %g %g 40 20 re f Q\n" % (
            i, x + 15, y + 15, x + 30, y + 5)
        states += b"/B%d << /Type /ExtGState /BM /%s >> " % (i, mode.encode())
    # A mode given as an array: the first known name wins.
    states += b"/Arr << /BM [/NoSuchMode /Multiply] >> "
    content += b"q /Arr gs 0.2 0.8 0.8 rg 5 5 390 8 re f Q\n"
    return [CATALOG, PAGES, page(b"<< /ExtGState << " + states + b">> >>"), (b"<< >>", content)]


def soft_masks():
    # 5: luminosity mask group (grey ramp), 6: alpha mask group (a translucent disc and a bar).
    ramp = b"".join(b"%g g %d 0 20 100 re f\n" % (i / 9, i * 20) for i in range(10))
    disc = (b"0 0 1 rg 0.6 0 0 0.6 100 50 cm 0 0 m 0 55 45 100 100 100 c 155 100 200 55 200 0 c "
            b"200 -55 155 -100 100 -100 c 45 -100 0 -55 0 0 c f\n")
    alpha_group = b"/GA gs " + disc + b"1 0 0 1 -100 -50 cm 0 0 0 rg 0 80 200 15 re f"
    content = backdrop(20, 220, 360, 160)
    content += b"q /Lum gs 1 0 0 1 40 240 cm 0.8 0.1 0.1 rg 0 0 200 100 re f Q\n"
    content += b"q /LumBC gs 1 0 0 1 40 240 cm 0.1 0.1 0.8 rg 210 0 120 100 re f Q\n"
    content += backdrop(20, 20, 360, 180)
    content += b"q /Alp gs 1 0 0 1 60 40 cm 0.1 0.5 0.1 rg 0 0 200 120 re f Q\n"
    content += b"q /Lum gs 0 0 0 RG 4 w 40 150 m 360 190 l S Q\n"
    group = b"/Group << /S /Transparency /CS /DeviceRGB >>"
    return [
        CATALOG, PAGES,
        page(b"<< /ExtGState << /Lum 7 0 R /LumBC 8 0 R /Alp 9 0 R >> >>"),
        (b"<< >>", content),
        (b"<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] " + group + b" >>", ramp),
        (b"<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] " + group +
         b" /Resources << /ExtGState << /GA << /ca 0.5 >> >> >> >>", alpha_group),
        b"<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 5 0 R >> >>",
        # A backdrop of light grey outside the group's box.
        b"<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 10 0 R /BC [0.7 0.7 0.7] >> >>",
        b"<< /Type /ExtGState /SMask << /Type /Mask /S /Alpha /G 6 0 R >> >>",
        (b"<< /Type /XObject /Subtype /Form /BBox [210 20 300 80] " + group + b" >>",
         b"0.2 g 210 20 45 60 re f 1 g 255 20 45 60 re f"),
    ]


def groups():
    def circle(cx, cy, r):
        k = 0.5523 * r
        return (b"%g %g m %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c f\n" % (
            cx + r, cy, cx + r, cy + k, cx + k, cy + r, cx, cy + r, cx - k, cy + r, cx - r, cy + k, cx - r, cy,
            cx - r, cy - k, cx - k, cy - r, cx, cy - r, cx + k, cy - r, cx + r, cy - k, cx + r, cy))
    two = b"/A gs 0.9 0.1 0.1 rg " + circle(40, 50, 35) + b"0.1 0.1 0.9 rg " + circle(80, 50, 35)
    content = backdrop(10, 210, 180, 180) + backdrop(210, 210, 180, 180) + backdrop(10, 10, 180, 180)
    content += backdrop(210, 10, 180, 180)
    # Isolated, with a Multiply mark inside: it must not darken the page's backdrop.
    content += b"q 1 0 0 1 40 250 cm /Iso Do Q\n"
    # Knockout: the second disc replaces the first where they meet.
    content += b"q 1 0 0 1 240 250 cm /Ko Do Q\n"
    # Nested, each at half alpha; the inner one holds a plain non-isolated group.
    content += b"q /Half gs 1 0 0 1 40 50 cm /Outer Do Q\n"
    # A group drawn in a blend mode and through an alpha mask.
    content += b"q /Scr gs 1 0 0 1 240 50 cm /Plain Do Q\n"
    iso = b"/Group << /S /Transparency /I true >>"
    res = b"/Resources << /ExtGState << /A << /ca 0.7 >> /M << /BM /Multiply >> /Half << /ca 0.5 >> >> /XObject << /Inner 9 0 R >> >>"
    return [
        CATALOG, PAGES,
        page(b"<< /ExtGState << /Half << /ca 0.5 >> /Scr << /BM /Screen /ca 0.8 >> >>"
             b" /XObject << /Iso 5 0 R /Ko 6 0 R /Outer 7 0 R /Plain 8 0 R >> >>"),
        (b"<< >>", content),
        (b"<< /Type /XObject /Subtype /Form /BBox [0 0 120 100] " + iso + b" " + res + b" >>",
         b"/M gs 0.9 0.6 0.1 rg 0 0 120 100 re f 0.2 0.4 0.9 rg 20 20 80 60 re f"),
        (b"<< /Type /XObject /Subtype /Form /BBox [0 0 120 100] /Group << /S /Transparency /K true >> " + res +
         b" >>", two),
        (b"<< /Type /XObject /Subtype /Form /BBox [0 0 120 100] /Group << /S /Transparency >> " + res + b" >>",
         b"0.1 0.7 0.3 rg 0 0 120 50 re f /Inner Do"),
        (b"<< /Type /XObject /Subtype /Form /BBox [0 0 120 100] /Group << /S /Transparency >> " + res + b" >>",
         b"0.9 0.2 0.6 rg 10 10 100 80 re f 0 g 30 30 60 40 re f"),
        (b"<< /Type /XObject /Subtype /Form /BBox [0 0 120 100] /Group << /S /Transparency /I true >> " + res +
         b" >>", b"/Half gs 0.1 0.2 0.9 rg 30 20 60 70 re f"),
    ]


def non_isolated_groups():
    """Non-isolated groups holding blend-mode marks over a coloured backdrop: the marks mix with the
    page under the group, then the group as a whole is laid down at its alpha or through its mask."""
    marks = (b"/M gs 0.9 0.6 0.1 rg 0 0 120 60 re f /D gs 0.2 0.5 0.9 rg 20 30 80 60 re f "
             b"/S gs 0.8 0.2 0.6 rg 60 10 50 80 re f")
    content = b""
    for x, y in ((10, 210), (210, 210), (10, 10), (210, 10)):
        content += backdrop(x, y, 180, 180)
    # At a constant alpha.
    content += b"q /Half gs 1 0 0 1 40 250 cm /Group1 Do Q\n"
    # Through a luminosity mask: a grey ramp across the group.
    content += b"q 1 0 0 1 240 250 cm /Lum gs /Group1 Do Q\n"
    # Nested, each at alpha 0.7: the inner group's marks still see the page.
    content += b"q /Most gs 1 0 0 1 40 50 cm /Outer Do Q\n"
    # Laid down in a blend mode: the group's own colours, the page taken out, screen the page.
    content += b"q /Scr gs 1 0 0 1 240 50 cm /Group1 Do Q\n"
    group = b"/Group << /S /Transparency /I false >>"
    states = b"/ExtGState << /M << /BM /Multiply >> /D << /BM /Difference >> /S << /BM /Screen >> /Most << /ca 0.7 >> >>"
    ramp = b"".join(b"%g g %d 0 12 100 re f\n" % (i / 9, i * 12) for i in range(10))
    return [
        CATALOG, PAGES,
        page(b"<< /ExtGState << /Half << /ca 0.6 >> /Most << /ca 0.7 >> /Scr << /BM /Screen >>"
             b" /Lum << /SMask << /Type /Mask /S /Luminosity /G 7 0 R >> >> >>"
             b" /XObject << /Group1 5 0 R /Outer 6 0 R >> >>"),
        (b"<< >>", content),
        (b"<< /Type /XObject /Subtype /Form /BBox [0 0 120 100] " + group + b" /Resources << " + states + b" >> >>",
         marks),
        (b"<< /Type /XObject /Subtype /Form /BBox [0 0 120 100] " + group + b" /Resources << " + states +
         b" /XObject << /Inner 5 0 R >> >> >>", b"/M gs 0.1 0.7 0.3 rg 0 0 120 40 re f /Most gs /Inner Do"),
        (b"<< /Type /XObject /Subtype /Form /BBox [0 0 120 100] /Group << /S /Transparency /CS /DeviceRGB >> >>",
         ramp),
    ]


def knockout_groups():
    """Knockout groups, isolated and not: each mark is composited with the group's first backdrop
    (the page under a non-isolated group, nothing under an isolated one), never with the marks
    before it, and replaces them under its own shape (smoothed edges included)."""
    def disc(cx, cy, r):
        k = 0.5523 * r
        return (b"%g %g m %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c f\n" % (
            cx + r, cy, cx + r, cy + k, cx + k, cy + r, cx, cy + r, cx - k, cy + r, cx - r, cy + k, cx - r, cy,
            cx - r, cy - k, cx - k, cy - r, cx, cy - r, cx + k, cy - r, cx + r, cy - k, cx + r, cy))
    # Translucent discs in Multiply, a Screen bar and a translucent image over them, a stroke.
    marks = (b"/M gs 0.9 0.2 0.1 rg " + disc(40, 55, 33) + b"0.1 0.3 0.9 rg " + disc(80, 55, 33) +
             b"/S gs 0.95 0.9 0.2 rg 10 5 100 18 re f /A gs q 40 0 0 40 40 35 cm /Im Do Q "
             b"/N gs 0 0.5 0 RG 5 w 10 90 m 110 70 l S")
    picture = image_stream(8, 8, lambda x, y: (x * 32, 255 - y * 32, 160))
    content = b""
    for x, y in ((10, 210), (210, 210), (10, 10), (210, 10)):
        content += backdrop(x, y, 180, 180)
    content += b"q 1 0 0 1 40 250 cm /Ko Do Q\n"
    content += b"q 1 0 0 1 240 250 cm /IsoKo Do Q\n"
    # Laid down at half alpha, and in Screen.
    content += b"q /Half gs 1 0 0 1 40 50 cm /Ko Do Q\n"
    content += b"q /Scr gs 1 0 0 1 240 50 cm /Ko Do Q\n"
    states = (b"/Resources << /ExtGState << /M << /BM /Multiply /ca 0.7 >> /S << /BM /Screen /ca 1 >>"
              b" /A << /BM /Normal /ca 0.6 >> /N << /CA 0.8 >> >> /XObject << /Im 7 0 R >> >>")
    return [
        CATALOG, PAGES,
        page(b"<< /ExtGState << /Half << /ca 0.5 >> /Scr << /BM /Screen >> >> /XObject << /Ko 5 0 R /IsoKo 6 0 R >> >>"),
        (b"<< >>", content),
        (b"<< /Type /XObject /Subtype /Form /BBox [0 0 120 100] /Group << /S /Transparency /K true >> " + states +
         b" >>", marks),
        (b"<< /Type /XObject /Subtype /Form /BBox [0 0 120 100] /Group << /S /Transparency /I true /K true >> " +
         states + b" >>", marks),
        picture,
    ]


def form_box_edges():
    """Shadings in forms whose boxes end between pixels, abutting fills and each other, as beamer's
    title bars are drawn: no light line may show where they meet."""
    def shading(c0, c1, h):
        return (b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 0 %g] /Function << /FunctionType 2"
                b" /Domain [0 1] /C0 [%s] /C1 [%s] /N 1 >> >>" % (h, c0, c1))
    content = b"1 g 0 0 400 400 re f\n"
    for i, y in enumerate((340.3, 250.7, 160.45, 70.13)):
        content += b"q 1 0 0 1 0 %g cm /Bar Do Q\n" % y
        content += b"q 1 0 0 1 0 %g cm /Edge Do Q\n" % (y - 2.66)
        content += b"0.2 0.2 0.7 rg 0 %g 400 %g re f\n" % (y - 30.1 - 0.37 * i, 27.44 + 0.37 * i)
    return [
        CATALOG, PAGES,
        page(b"<< /XObject << /Bar 5 0 R /Edge 6 0 R >> >>"),
        (b"<< >>", content),
        (b"<< /Type /XObject /Subtype /Form /BBox [0 0 400 23.26] /Resources << /Shading << /Sh " +
         shading(b"0.15 0.15 0.525", b"0 0 0", 23.26) + b" >> >> >>", b"/Sh sh"),
        (b"<< /Type /XObject /Subtype /Form /BBox [0 0 400 2.66] /Resources << /Shading << /Sh " +
         shading(b"0.2 0.2 0.7", b"0.15 0.15 0.525", 2.66) + b" >> >> >>", b"/Sh sh"),
    ]


def constant_alpha():
    picture = image_stream(16, 16, lambda x, y: (x * 16, 255 - y * 16, 128))
    mask = image_stream(8, 8, lambda x, y: (min(255, (x + y) * 18),))
    masked = image_stream(16, 16, lambda x, y: (200, x * 16, y * 16), b" /SMask 7 0 R")
    stencil = (b"<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /BitsPerComponent 1 >>",
               bytes([0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81]))
    content = backdrop(10, 10, 380, 380)
    content += b"q /S5 gs 0 0 0.6 RG 14 w 30 40 m 370 360 l S Q\n"
    content += b"q /F5 gs BT /F1 48 Tf 0.6 0 0 rg 40 300 Td (Alpha text) Tj ET Q\n"
    content += b"q /F5 gs BT /F1 40 Tf 2 Tr 3 w 0 0 0.5 RG 0 0.5 0 rg 40 240 Td (Stroked) Tj ET Q\n"
    content += b"q /F5 gs 120 0 0 120 40 80 cm /Im Do Q\n"
    content += b"q 120 0 0 120 230 80 cm /Masked Do Q\n"
    content += b"q /F5 gs 0.9 0.1 0.1 rg 80 0 0 80 170 20 cm /St Do Q\n"
    return [
        CATALOG, PAGES,
        page(b"<< /Font << /F1 9 0 R >> /ExtGState << /S5 << /CA 0.5 >> /F5 << /ca 0.4 /CA 0.6 >> >>"
             b" /XObject << /Im 5 0 R /Masked 6 0 R /St 8 0 R >> >>"),
        (b"<< >>", content),
        picture, masked, mask, stencil, FONT,
    ]


PAGES_MADE = {
    "transparency_blend_modes.pdf": blend_modes,
    "transparency_soft_masks.pdf": soft_masks,
    "transparency_groups.pdf": groups,
    "transparency_non_isolated.pdf": non_isolated_groups,
    "transparency_alpha.pdf": constant_alpha,
    "transparency_knockout.pdf": knockout_groups,
    "transparency_form_box_edges.pdf": form_box_edges,
}


def make(out, write_pdf):
    """Writes every page through write_pdf(path, objects); out(name) gives a file's path."""
    for name, objects in PAGES_MADE.items():
        write_pdf(out(name), objects())


if __name__ == "__main__":
    import os
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import make_corpus
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    make(lambda name: os.path.join(folder, name), make_corpus.write_pdf)

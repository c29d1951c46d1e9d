"""Writes flat OpenDocument drawings and slides with LibreOffice gradients (linear, axial, radial,
ellipsoid, square, rectangular), gradient and plain transparency, hatches and shadows, for
LibreOffice to export as PDF."""
import sys, os

out = sys.argv[1]
NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"')

STYLES = ["linear", "axial", "radial", "ellipsoid", "square", "rectangular"]
COLOURS = [("#ff3300", "#0033cc"), ("#ffee00", "#008800"), ("#ffffff", "#660066"), ("#00ccff", "#003366"),
           ("#ff99cc", "#990000"), ("#cccccc", "#000000")]


def defs():
    d = []
    for i, (st, (a, b)) in enumerate(zip(STYLES, COLOURS)):
        d.append('<draw:gradient draw:name="g%d" draw:style="%s" draw:start-color="%s" draw:end-color="%s" '
                 'draw:start-intensity="100%%" draw:end-intensity="100%%" draw:angle="%d" draw:border="%d%%" '
                 'draw:cx="40%%" draw:cy="40%%"/>' % (i, st, a, b, i * 300, i * 5))
    d.append('<draw:opacity draw:name="t0" draw:style="linear" draw:start="100%" draw:end="0%" draw:angle="0" draw:border="0%"/>')
    d.append('<draw:opacity draw:name="t1" draw:style="radial" draw:start="100%" draw:end="10%" draw:cx="50%" draw:cy="50%" draw:border="0%"/>')
    d.append('<draw:hatch draw:name="h0" draw:style="single" draw:color="#000080" draw:distance="0.15cm" draw:rotation="450"/>')
    d.append('<draw:hatch draw:name="h1" draw:style="triple" draw:color="#800000" draw:distance="0.25cm" draw:rotation="300"/>')
    return "\n".join(d)


def auto_styles():
    s = []
    for i in range(len(STYLES)):
        s.append('<style:style style:name="gr%d" style:family="graphic"><style:graphic-properties draw:stroke="none" '
                 'draw:fill="gradient" draw:fill-gradient-name="g%d"/></style:style>' % (i, i))
    s.append('<style:style style:name="al50" style:family="graphic"><style:graphic-properties draw:stroke="solid" '
             'svg:stroke-color="#000000" draw:fill="solid" draw:fill-color="#00aa00" draw:opacity="50%"/></style:style>')
    s.append('<style:style style:name="tg0" style:family="graphic"><style:graphic-properties draw:stroke="none" '
             'draw:fill="solid" draw:fill-color="#cc0000" draw:opacity-name="t0"/></style:style>')
    s.append('<style:style style:name="tg1" style:family="graphic"><style:graphic-properties draw:stroke="none" '
             'draw:fill="gradient" draw:fill-gradient-name="g3" draw:opacity-name="t1"/></style:style>')
    s.append('<style:style style:name="ha0" style:family="graphic"><style:graphic-properties draw:fill="hatch" '
             'draw:fill-hatch-name="h0" draw:fill-hatch-solid="false"/></style:style>')
    s.append('<style:style style:name="ha1" style:family="graphic"><style:graphic-properties draw:fill="hatch" '
             'draw:fill-hatch-name="h1" draw:fill-hatch-solid="true" draw:fill-color="#ffffcc"/></style:style>')
    s.append('<style:style style:name="sh" style:family="graphic"><style:graphic-properties draw:fill="gradient" '
             'draw:fill-gradient-name="g1" draw:shadow="visible" draw:shadow-offset-x="0.3cm" draw:shadow-offset-y="0.3cm" '
             'draw:shadow-color="#000000" draw:shadow-opacity="40%"/></style:style>')
    s.append('<style:style style:name="bg" style:family="drawing-page"><style:drawing-page-properties draw:fill="gradient" '
             'draw:fill-gradient-name="g3" presentation:background-visible="true"/></style:style>')
    return "\n".join(s)


def text(x, y, w, words, size="18pt"):
    return ('<draw:frame svg:x="%scm" svg:y="%scm" svg:width="%scm" svg:height="1.5cm"><draw:text-box>'
            '<text:p><text:span text:style-name="T%s">%s</text:span></text:p></draw:text-box></draw:frame>' % (x, y, w, size, words))


def page_gradients():
    body = [text(1, 1, 15, "Gradients")]
    for i in range(len(STYLES)):
        x, y = 1 + (i % 2) * 9.5, 3 + (i // 2) * 8
        body.append('<draw:rect draw:style-name="gr%d" svg:x="%scm" svg:y="%scm" svg:width="8.5cm" svg:height="6cm"/>' % (i, x, y))
        body.append(text(x, y + 6.2, 8, STYLES[i], "12pt"))
    return body


def page_transparency():
    return [text(1, 1, 15, "Transparency"),
            '<draw:rect draw:style-name="gr0" svg:x="1cm" svg:y="3cm" svg:width="19cm" svg:height="8cm"/>',
            '<draw:ellipse draw:style-name="al50" svg:x="2cm" svg:y="4cm" svg:width="7cm" svg:height="6cm"/>',
            '<draw:rect draw:style-name="tg0" svg:x="10cm" svg:y="4cm" svg:width="9cm" svg:height="6cm"/>',
            '<draw:ellipse draw:style-name="tg1" svg:x="4cm" svg:y="13cm" svg:width="12cm" svg:height="10cm"/>',
            '<draw:rect draw:style-name="sh" svg:x="2cm" svg:y="24cm" svg:width="16cm" svg:height="3cm"/>']


def page_hatches():
    return [text(1, 1, 15, "Hatches"),
            '<draw:rect draw:style-name="ha0" svg:x="1cm" svg:y="3cm" svg:width="9cm" svg:height="9cm"/>',
            '<draw:ellipse draw:style-name="ha1" svg:x="11cm" svg:y="3cm" svg:width="9cm" svg:height="9cm"/>',
            '<draw:polygon draw:style-name="ha1" svg:x="3cm" svg:y="14cm" svg:width="14cm" svg:height="12cm" '
            'svg:viewBox="0 0 1400 1200" draw:points="0,1200 700,0 1400,1200 700,800"/>']


def document(kind, pages, width, height):
    mime = "graphics" if kind == "drawing" else "presentation"
    tsizes = "".join('<style:style style:name="T%s" style:family="text"><style:text-properties fo:font-size="%s" '
                     'fo:font-weight="bold" style:font-name="DejaVu Sans" fo:font-family="DejaVu Sans"/></style:style>' % (s, s)
                     for s in ("12pt", "18pt", "32pt"))
    ps = []
    for n, body in enumerate(pages):
        extra = ' draw:style-name="bg"' if kind == "presentation" and n % 2 else ""
        ps.append('<draw:page draw:name="page%d" draw:master-page-name="Default"%s>%s</draw:page>' % (n + 1, extra, "".join(body)))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s office:version="1.2" '
            'office:mimetype="application/vnd.oasis.opendocument.%s"><office:styles>%s</office:styles>'
            '<office:automatic-styles><style:page-layout style:name="PM1"><style:page-layout-properties '
            'fo:page-width="%scm" fo:page-height="%scm" fo:margin-top="0cm" fo:margin-bottom="0cm" fo:margin-left="0cm" '
            'fo:margin-right="0cm"/></style:page-layout>%s%s</office:automatic-styles><office:master-styles>'
            '<style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>'
            '<office:body><office:%s>%s</office:%s></office:body></office:document>\n'
            % (NS, mime, defs(), width, height, auto_styles(), tsizes, kind, "".join(ps), kind))


pages = [page_gradients(), page_transparency(), page_hatches()]
for name, p in (("gradients", [pages[0]]), ("transparency", [pages[1]]), ("hatches", [pages[2]]), ("drawing", pages)):
    open(os.path.join(out, "draw_%s.fodg" % name), "w").write(document("drawing", p, 21, 29.7))
open(os.path.join(out, "slides.fodp"), "w").write(document("presentation", pages + pages, 28, 21))

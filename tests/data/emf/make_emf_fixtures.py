#!/usr/bin/python3
"""Writes the metafile player's real-file fixtures: small sources, each converted to EMF and to PNG
by the program that made it (LibreOffice Draw, Inkscape), so a test can play the EMF and compare
the page with the producer's own picture of the same source. The text sources also go to PDF,
whose glyphs (as `mutool trace` shows them: character, origin, size along the baseline and across
it, turn) show the size, width and place the producer meant for each character; those are kept in
<name>.glyphs, the PDF not (it holds the fonts).

    /usr/bin/python3 make_emf_fixtures.py [OUT_DIR]   (default: this script's folder)

Needs soffice (libreoffice-draw), inkscape and mutool (mupdf-tools). Slow (LibreOffice starts once per conversion), so
the outputs are committed beside this script and CI never runs it.

LibreOffice writes MM_ANISOTROPIC with positive extents (hundredths of a millimetre to 96 dpi),
Inkscape MM_TEXT at 1200 dpi; neither writes the fixed y-up map modes. Calc has no EMF export, so
the chart sits in a drawing with its own data table.
"""
import base64
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height, pixel):
    """An 8-bit RGB PNG of pixel(x, y) -> (r, g, b)."""
    raw = b''.join(b'\x00' + b''.join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def quadrants(x, y):
    """Four coloured quadrants crossed by a black diagonal: placement and flips show at a glance."""
    if abs(x - y) < 2:
        return (0, 0, 0)
    return [(230, 60, 40), (40, 160, 70), (40, 90, 200), (250, 210, 40)][(x >= 24) + 2 * (y >= 24)]


BITMAP = base64.b64encode(png(48, 48, quadrants)).decode()

ODF_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
          'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
          'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
          'xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0" '
          'xmlns:xlink="http://www.w3.org/1999/xlink"')


# Every page is 339 x 225 points: whole points (the player's page size) and whole pixels at 96 dpi
# (the producers' PNGs, 452 x 300), so neither rounds the page and moves the picture against the
# other by a part of a pixel.
PAGE_MM = (119.592, 79.375)


def fodg(styles, shapes, named=""):
    """A flat Draw document of one page, no margins, the shapes on it."""
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document {ODF_NS} office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.graphics">
 <office:font-face-decls>
  <style:font-face style:name="Liberation Sans" svg:font-family="'Liberation Sans'" style:font-family-generic="swiss"/>
  <style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'" style:font-family-generic="roman"/>
  <style:font-face style:name="Liberation Mono" svg:font-family="'Liberation Mono'" style:font-family-generic="modern" style:font-pitch="fixed"/>
  <style:font-face style:name="DejaVu Sans" svg:font-family="'DejaVu Sans'" style:font-family-generic="swiss"/>
 </office:font-face-decls>
 <office:styles>
  <draw:gradient draw:name="Dusk" draw:style="linear" draw:start-color="#1e4f9c" draw:end-color="#f2c14e"
   draw:start-intensity="100%" draw:end-intensity="100%" draw:angle="900" draw:border="0%"/>{named}
 </office:styles>
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:margin-top="0cm" fo:margin-bottom="0cm"
   fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width="{PAGE_MM[0]}mm" fo:page-height="{PAGE_MM[1]}mm"/></style:page-layout>
  <style:style style:name="dp1" style:family="drawing-page"><style:drawing-page-properties draw:fill="none"/></style:style>
{styles}
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1" draw:style-name="dp1"/></office:master-styles>
 <office:body><office:drawing><draw:page draw:name="page1" draw:master-page-name="Default">
{shapes}
 </draw:page></office:drawing></office:body>
</office:document>
'''


# Text, a gradient, a curve and a bitmap. The gradient's rectangle and its 60 steps lie on whole
# 96-dpi pixels: LibreOffice draws the steps twice in XOR round a black rectangle (its way of
# clipping), and steps that split pixels would show that black in the comparison at 96 dpi.
DRAWING = fodg('''
  <style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="gradient" draw:fill-gradient-name="Dusk"
   draw:gradient-step-count="60"/></style:style>
  <style:style style:name="gr2" style:family="graphic"><style:graphic-properties draw:stroke="solid" svg:stroke-width="0.08cm" svg:stroke-color="#202020" draw:fill="solid" draw:fill-color="#c0392b"/></style:style>
  <style:style style:name="gr3" style:family="graphic"><style:graphic-properties draw:stroke="solid" svg:stroke-width="0.05cm" svg:stroke-color="#117a65" draw:fill="none"/></style:style>
  <style:style style:name="gr4" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="none" draw:textarea-vertical-align="top" fo:padding-top="0cm" fo:padding-left="0cm"/></style:style>
  <style:style style:name="P1" style:family="paragraph"><style:text-properties fo:font-size="20pt" style:font-name="Liberation Sans" fo:color="#000000"/></style:style>
  <style:style style:name="P2" style:family="paragraph"><style:text-properties fo:font-size="14pt" style:font-name="Liberation Serif" fo:font-style="italic" fo:color="#6c3483"/></style:style>''', f'''
  <draw:rect draw:style-name="gr1" svg:x="0.635cm" svg:y="0.635cm" svg:width="6.35cm" svg:height="3.175cm"/>
  <draw:ellipse draw:style-name="gr2" svg:x="7cm" svg:y="0.5cm" svg:width="4.5cm" svg:height="3cm"/>
  <draw:path draw:style-name="gr3" svg:x="0.5cm" svg:y="6cm" svg:width="7cm" svg:height="1.5cm" svg:viewBox="0 0 7000 1500"
   svg:d="M0 1500 C1000 0 2000 0 3000 750 S5000 1500 7000 0"/>
  <draw:frame draw:style-name="gr4" svg:x="0.5cm" svg:y="4cm" svg:width="7cm" svg:height="1.2cm"><draw:text-box>
   <text:p text:style-name="P1">Grüße 25 € Orvik</text:p></draw:text-box></draw:frame>
  <draw:frame draw:style-name="gr4" svg:x="0.5cm" svg:y="5.1cm" svg:width="7cm" svg:height="0.9cm"><draw:text-box>
   <text:p text:style-name="P2">a serif line, italic</text:p></draw:text-box></draw:frame>
  <draw:frame draw:style-name="gr4" svg:x="8.5cm" svg:y="4.3cm" svg:width="3cm" svg:height="3cm"><draw:image>
   <office:binary-data>{BITMAP}</office:binary-data></draw:image></draw:frame>''')


def chart_cell(value):
    if isinstance(value, str):
        return f'<table:table-cell office:value-type="string"><text:p>{value}</text:p></table:table-cell>'
    return f'<table:table-cell office:value-type="float" office:value="{value}"><text:p>{value}</text:p></table:table-cell>'


CHART_DATA = [['', 'North', 'South'], ['Q1', 12, 7], ['Q2', 17, 11], ['Q3', 9, 15], ['Q4', 21, 13]]

# A column chart with a title, a legend, grid lines and axis labels, its data in its own table.
CHART = fodg("""
  <style:style style:name="gr4" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="none"/></style:style>""", f"""
  <draw:frame draw:style-name="gr4" svg:x="0.2cm" svg:y="0.2cm" svg:width="11.6cm" svg:height="7.6cm"><draw:object>
   <office:document office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.chart">
    <office:automatic-styles>
     <style:style style:name="ch1" style:family="chart"><style:graphic-properties draw:stroke="none" draw:fill="solid" draw:fill-color="#ffffff"/>
      <style:text-properties fo:font-size="10pt" style:font-name="Liberation Sans"/></style:style>
     <style:style style:name="ti1" style:family="chart"><style:text-properties fo:font-size="13pt" fo:font-weight="bold" style:font-name="Liberation Sans"/></style:style>
     <style:style style:name="tx1" style:family="chart"><style:text-properties fo:font-size="10pt" style:font-name="Liberation Sans"/></style:style>
     <style:style style:name="ax1" style:family="chart"><style:chart-properties chart:display-label="true"/>
      <style:text-properties fo:font-size="10pt" style:font-name="Liberation Sans"/></style:style>
     <style:style style:name="s1" style:family="chart"><style:graphic-properties draw:stroke="none" draw:fill="solid" draw:fill-color="#2e86c1"/></style:style>
     <style:style style:name="s2" style:family="chart"><style:graphic-properties draw:stroke="none" draw:fill="solid" draw:fill-color="#e67e22"/></style:style>
    </office:automatic-styles>
    <office:body><office:chart>
     <chart:chart chart:class="chart:bar" svg:width="11.6cm" svg:height="7.6cm" chart:style-name="ch1">
      <chart:title chart:style-name="ti1"><text:p>Sales per quarter</text:p></chart:title>
      <chart:legend chart:legend-position="end" chart:style-name="tx1"/>
      <chart:plot-area table:cell-range-address="local-table.$A$1:.$C$5" chart:data-source-has-labels="both">
       <chart:axis chart:dimension="x" chart:name="primary-x" chart:style-name="ax1"><chart:categories table:cell-range-address="local-table.$A$2:.$A$5"/></chart:axis>
       <chart:axis chart:dimension="y" chart:name="primary-y" chart:style-name="ax1"><chart:grid chart:class="major"/></chart:axis>
       <chart:series chart:style-name="s1" chart:class="chart:bar" chart:values-cell-range-address="local-table.$B$2:.$B$5" chart:label-cell-address="local-table.$B$1"/>
       <chart:series chart:style-name="s2" chart:class="chart:bar" chart:values-cell-range-address="local-table.$C$2:.$C$5" chart:label-cell-address="local-table.$C$1"/>
      </chart:plot-area>
     <table:table table:name="local-table">
      <table:table-header-columns><table:table-column/></table:table-header-columns>
      <table:table-columns><table:table-column table:number-columns-repeated="2"/></table:table-columns>
      <table:table-header-rows><table:table-row>{''.join(chart_cell(v) for v in CHART_DATA[0])}</table:table-row></table:table-header-rows>
      <table:table-rows>{''.join('<table:table-row>' + ''.join(chart_cell(v) for v in row) + '</table:table-row>' for row in CHART_DATA[1:])}</table:table-rows>
     </table:table>
     </chart:chart>
    </office:chart></office:body>
   </office:document>
  </draw:object></draw:frame>""")

# The same kinds of marks for Inkscape: a gradient, a filled and a stroked path, two faces of text
# (kept as text records) and an embedded bitmap, in millimetres. No euro sign: Inkscape 1.2 splits
# the text there and writes the run after it with the characters of the run before.
PICTURE = f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="{PAGE_MM[0]}mm" height="{PAGE_MM[1]}mm" viewBox="0 0 {PAGE_MM[0]} {PAGE_MM[1]}">
 <defs><linearGradient id="dusk" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#f2c14e"/><stop offset="1" stop-color="#1e4f9c"/></linearGradient></defs>
 <rect x="5" y="5" width="60" height="30" fill="url(#dusk)"/>
 <path d="M75 35 L95 5 L115 35 Z" fill="#27ae60" stroke="#145a32" stroke-width="1"/>
 <path d="M5 75 C15 55 30 55 40 65 S65 80 75 60" fill="none" stroke="#117a65" stroke-width="0.8"/>
 <text x="5" y="48" font-family="Liberation Sans" font-size="7">Grüße 25 Orvik</text>
 <text x="5" y="57" font-family="Liberation Serif" font-style="italic" font-size="5" fill="#6c3483">a serif line, italic</text>
 <image x="85" y="43" width="30" height="30" xlink:href="data:image/png;base64,{BITMAP}"/>
</svg>
"""

# Rotated text, a dashed line with an arrow head, a hatch, an even-odd path with a hole, a shape
# over another and text in a bold and a fixed-pitch face. The hatch lines lie six 96-dpi pixels
# apart, a distance LibreOffice keeps in the metafile as it is: other distances it rounds there but
# not in its PNG, and the lines drift apart. Transparency is left out: LibreOffice keeps it in its
# EMF+ comments only.
SHAPES = fodg("""
  <style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:stroke="solid" svg:stroke-width="0.04cm" svg:stroke-color="#1b2631"
   draw:fill="hatch" draw:fill-hatch-name="Slant" draw:fill-hatch-solid="false"/></style:style>
  <style:style style:name="gr2" style:family="graphic"><style:graphic-properties draw:stroke="dash" draw:stroke-dash="Dashes" svg:stroke-width="0.06cm"
   svg:stroke-color="#922b21" draw:marker-end="Arrow" draw:marker-end-width="0.4cm" draw:fill="none"/></style:style>
  <style:style style:name="gr3" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="solid" draw:fill-color="#148f77"
   svg:fill-rule="evenodd"/></style:style>
  <style:style style:name="gr4" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="none" fo:padding-top="0cm" fo:padding-left="0cm"
   draw:textarea-vertical-align="top" draw:auto-grow-width="true"/></style:style>
  <style:style style:name="gr5" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="solid" draw:fill-color="#f4d03f"/></style:style>
  <style:style style:name="gr6" style:family="graphic"><style:graphic-properties draw:stroke="solid" svg:stroke-width="0.1cm" svg:stroke-color="#1b2631"
   draw:fill="solid" draw:fill-color="#2471a3"/></style:style>
  <style:style style:name="P1" style:family="paragraph"><style:text-properties fo:font-size="16pt" style:font-name="Liberation Sans" fo:color="#1a5276"/></style:style>
  <style:style style:name="P2" style:family="paragraph"><style:text-properties fo:font-size="13pt" fo:font-weight="bold" style:font-name="DejaVu Sans" fo:color="#000000"/></style:style>
  <style:style style:name="P3" style:family="paragraph"><style:text-properties fo:font-size="12pt" style:font-name="Liberation Mono" fo:color="#000000"/></style:style>""", """
  <draw:rect draw:style-name="gr1" svg:x="0.5cm" svg:y="0.5cm" svg:width="4cm" svg:height="2.5cm"/>
  <draw:line draw:style-name="gr2" svg:x1="0.5cm" svg:y1="3.8cm" svg:x2="5.5cm" svg:y2="3.4cm"/>
  <draw:path draw:style-name="gr3" svg:x="5.5cm" svg:y="0.5cm" svg:width="3cm" svg:height="3cm" svg:viewBox="0 0 3000 3000"
   svg:d="M0 0H3000V3000H0Z M750 750V2250H2250V750Z"/>
  <draw:rect draw:style-name="gr5" svg:x="9cm" svg:y="0.5cm" svg:width="2.5cm" svg:height="2cm"/>
  <draw:ellipse draw:style-name="gr6" svg:x="9.8cm" svg:y="1.3cm" svg:width="2cm" svg:height="2cm"/>
  <draw:frame draw:style-name="gr4" draw:transform="rotate (0.3491) translate (1cm 7.5cm)" svg:width="5cm" svg:height="0.9cm"><draw:text-box>
   <text:p text:style-name="P1">Turned 20 degrees</text:p></draw:text-box></draw:frame>
  <draw:frame draw:style-name="gr4" svg:x="6.5cm" svg:y="4.6cm" svg:width="5cm" svg:height="0.8cm"><draw:text-box>
   <text:p text:style-name="P2">Bold sans 42</text:p></draw:text-box></draw:frame>
  <draw:frame draw:style-name="gr4" svg:x="6.5cm" svg:y="5.8cm" svg:width="5cm" svg:height="0.8cm"><draw:text-box>
   <text:p text:style-name="P3">mono: {x=1;}</text:p></draw:text-box></draw:frame>""", """
  <draw:hatch draw:name="Slant" draw:style="single" draw:color="#1b2631" draw:distance="0.15875cm" draw:rotation="0"/>
  <draw:stroke-dash draw:name="Dashes" draw:style="rect" draw:dots1="1" draw:dots1-length="0.3cm" draw:distance="0.15cm"/>
  <draw:marker draw:name="Arrow" svg:viewBox="0 0 20 30" svg:d="M10 0L0 30H20Z"/>""")

# Inkscape's clip paths, dashes, even-odd fill, a thick outline, overlapping shapes and turned text,
# the text as paths (Inkscape's default). Gradients and transparency are left out here: Inkscape
# writes a gradient as its mean colour and transparent colours opaque.
SHAPES_SVG = f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="{PAGE_MM[0]}mm" height="{PAGE_MM[1]}mm" viewBox="0 0 {PAGE_MM[0]} {PAGE_MM[1]}">
 <defs>
  <clipPath id="round"><circle cx="25" cy="22" r="17"/></clipPath>
 </defs>
 <g clip-path="url(#round)">
  <rect x="5" y="5" width="40" height="8" fill="#c0392b"/><rect x="5" y="13" width="40" height="8" fill="#f1c40f"/>
  <rect x="5" y="21" width="40" height="8" fill="#27ae60"/><rect x="5" y="29" width="40" height="10" fill="#2980b9"/>
 </g>
 <path d="M60 5 L68 30 L48 14 H72 L52 30 Z" fill="#d35400" fill-rule="evenodd"/>
 <circle cx="97" cy="20" r="14" fill="#bb8fce" stroke="#4a235a" stroke-width="2.5"/>
 <path d="M5 50 H60" stroke="#000000" stroke-width="1.2" stroke-dasharray="4 2"/>
 <path d="M5 58 H60" stroke="#1f618d" stroke-width="0.6" stroke-dasharray="1 1.5"/>
 <rect x="70" y="45" width="25" height="25" fill="#f39c12"/>
 <rect x="82" y="55" width="25" height="20" fill="#2471a3"/>
 <text transform="translate(8 75) rotate(-15)" font-family="DejaVu Sans" font-weight="bold" font-size="6">Turned bold</text>
</svg>
"""

# Text as its logical fonts carry it: widths of their own (LibreOffice's character scaling writes
# the font's width), letter spacing (advances wider than the glyphs), a turned title, small print
# and a face whose cell is much taller than its em. The producer's own PDF of the same source shows
# each glyph's size and place.
TEXT = fodg("""
  <style:style style:name="gr4" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="none" fo:padding-top="0cm" fo:padding-left="0cm"
   draw:textarea-vertical-align="top" draw:auto-grow-width="true"/></style:style>
  <style:style style:name="P1" style:family="paragraph"><style:text-properties fo:font-size="14pt" style:font-name="Liberation Sans" style:text-scale="60%"/></style:style>
  <style:style style:name="P2" style:family="paragraph"><style:text-properties fo:font-size="14pt" style:font-name="Liberation Serif" style:text-scale="150%"/></style:style>
  <style:style style:name="P3" style:family="paragraph"><style:text-properties fo:font-size="14pt" style:font-name="Liberation Serif" fo:letter-spacing="0.1cm"/></style:style>
  <style:style style:name="P4" style:family="paragraph"><style:text-properties fo:font-size="12pt" style:font-name="DejaVu Sans"/></style:style>
  <style:style style:name="P5" style:family="paragraph"><style:text-properties fo:font-size="6pt" style:font-name="Liberation Sans"/></style:style>
  <style:style style:name="P6" style:family="paragraph"><style:text-properties fo:font-size="16pt" fo:font-weight="bold" style:font-name="DejaVu Sans" style:text-scale="80%"/></style:style>""", """
  <draw:frame draw:style-name="gr4" svg:x="0.5cm" svg:y="0.5cm" svg:width="6cm" svg:height="0.9cm"><draw:text-box>
   <text:p text:style-name="P1">Narrow sixty percent</text:p></draw:text-box></draw:frame>
  <draw:frame draw:style-name="gr4" svg:x="0.5cm" svg:y="1.5cm" svg:width="9cm" svg:height="0.9cm"><draw:text-box>
   <text:p text:style-name="P2">Wide 150 serif</text:p></draw:text-box></draw:frame>
  <draw:frame draw:style-name="gr4" svg:x="0.5cm" svg:y="2.6cm" svg:width="9cm" svg:height="0.9cm"><draw:text-box>
   <text:p text:style-name="P3">Spaced out</text:p></draw:text-box></draw:frame>
  <draw:frame draw:style-name="gr4" svg:x="0.5cm" svg:y="3.7cm" svg:width="9cm" svg:height="0.9cm"><draw:text-box>
   <text:p text:style-name="P4">DejaVu: a tall cell</text:p></draw:text-box></draw:frame>
  <draw:frame draw:style-name="gr4" svg:x="0.5cm" svg:y="4.7cm" svg:width="9cm" svg:height="0.5cm"><draw:text-box>
   <text:p text:style-name="P5">Small print of six points, letters at their places</text:p></draw:text-box></draw:frame>
  <draw:frame draw:style-name="gr4" svg:x="0.5cm" svg:y="5.5cm" svg:width="9cm" svg:height="0.9cm"><draw:text-box>
   <text:p text:style-name="P6">Bold at 80 percent</text:p></draw:text-box></draw:frame>
  <draw:frame draw:style-name="gr4" draw:transform="rotate (1.5708) translate (10.8cm 7.3cm)" svg:width="6cm" svg:height="0.9cm"><draw:text-box>
   <text:p text:style-name="P4">Units sold, turned</text:p></draw:text-box></draw:frame>""")

# The column chart again with axis titles: the value axis's title is turned a quarter.
AXES = CHART.replace('<chart:categories table:cell-range-address="local-table.$A$2:.$A$5"/>',
                     '<chart:title chart:style-name="tx1"><text:p>Quarter of the year</text:p></chart:title>'
                     '<chart:categories table:cell-range-address="local-table.$A$2:.$A$5"/>').replace(
    '<chart:grid chart:class="major"/>',
    '<chart:title chart:style-name="tx1"><text:p>Units sold in thousands</text:p></chart:title><chart:grid chart:class="major"/>')

# Inkscape's text records: sizes, bold and italic faces and a turned line. Nothing scaled one way
# only and no letter spacing: Inkscape writes the first as a smaller font instead of a width of its
# own and leaves the second out of its advances, so its EMF no longer holds what the picture shows.
TEXT_SVG = f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="{PAGE_MM[0]}mm" height="{PAGE_MM[1]}mm" viewBox="0 0 {PAGE_MM[0]} {PAGE_MM[1]}">
 <text x="5" y="10" font-family="Liberation Sans" font-size="7">Sans at seven millimetres</text>
 <text x="5" y="20" font-family="Liberation Serif" font-size="6">Serif at six millimetres</text>
 <text x="5" y="29" font-family="DejaVu Sans" font-weight="bold" font-size="5">Bold DejaVu line</text>
 <text x="5" y="37" font-family="Liberation Serif" font-style="italic" font-size="4">an italic serif line in small print</text>
 <text x="5" y="44" font-family="Liberation Sans" font-size="2.5">tiny text of two and a half millimetres</text>
 <text transform="translate(110 70) rotate(-90)" font-family="DejaVu Sans" font-size="5">Axis title up</text>
</svg>
"""

# Inkscape's EMF output settings for the sources that need them: text as text records, not paths.
TEXT_RECORDS = '<group id="extensions" org.inkscape.output.emf.textToPath="false"/>'

# File name, source, and for Inkscape the settings of its EMF output.
SOURCES = [('lo_drawing.fodg', DRAWING, None), ('lo_chart.fodg', CHART, None), ('lo_shapes.fodg', SHAPES, None),
           ('inkscape_picture.svg', PICTURE, TEXT_RECORDS), ('inkscape_shapes.svg', SHAPES_SVG, ''),
           ('lo_text.fodg', TEXT, None), ('lo_axes.fodg', AXES, None), ('inkscape_text.svg', TEXT_SVG, TEXT_RECORDS)]

# The sources whose text the test compares glyph by glyph with the producer's own PDF.
WITH_GLYPHS = {'lo_text.fodg', 'lo_axes.fodg', 'inkscape_text.svg'}


def glyphs(pdf):
    """The glyphs of the PDF's first page as `mutool trace` shows them, one a line: the character
    (as the trace writes it), the origin in points from the top-left corner (y down), the size
    along the baseline and across it, and the turn in degrees (clockwise, as y runs down). Blanks
    are left out. The test reads the played page's glyphs the same way."""
    trace = subprocess.run(['mutool', 'trace', pdf, '1'], check=True, capture_output=True, text=True).stdout
    ctm, trm, lines = [1, 0, 0, 1, 0, 0], [0, 0, 0, 0], []
    number = r'([-0-9.e]+)'
    for line in trace.splitlines():
        if m := re.search(r'<fill_text [^>]*transform="' + ' '.join([number] * 6) + '"', line):
            ctm = [float(v) for v in m.groups()]
        elif m := re.search(r'<span [^>]*trm="' + ' '.join([number] * 4) + '"', line):
            trm = [float(v) for v in m.groups()]
        elif (m := re.search(r'<g unicode="([^"]*)" glyph="[^"]*" x="' + number + '" y="' + number + '"', line)) and m[1] != ' ':
            x, y = float(m[2]), float(m[3])
            a, b = trm[0] * ctm[0] + trm[1] * ctm[2], trm[0] * ctm[1] + trm[1] * ctm[3]
            c, d = trm[2] * ctm[0] + trm[3] * ctm[2], trm[2] * ctm[1] + trm[3] * ctm[3]
            lines.append(f'{m[1]} {ctm[0] * x + ctm[2] * y + ctm[4]:.3f} {ctm[1] * x + ctm[3] * y + ctm[5]:.3f} '
                         f'{math.hypot(a, b):.4f} {math.hypot(c, d):.4f} {math.degrees(math.atan2(b, a)):.3f}')
    return ''.join(line + '\n' for line in lines)


def run(args, cwd, env=None):
    subprocess.run(args, cwd=cwd, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)


def soffice(source, kind, work):
    """The source converted by LibreOffice; a profile of its own, so a running LibreOffice or a
    user's settings change nothing."""
    profile = 'file://' + os.path.join(work, 'soffice-profile')
    run(['soffice', f'-env:UserInstallation={profile}', '--headless', '--convert-to', kind, '--outdir', work, source],
        work)
    return os.path.join(work, os.path.splitext(os.path.basename(source))[0] + '.' + kind)


def inkscape(source, kind, settings, work):
    """The source converted by Inkscape with its own preferences; the page on white at 96 dpi, as
    LibreOffice draws its PNGs."""
    profile = os.path.join(work, 'inkscape-profile')
    shutil.rmtree(profile, ignore_errors=True)
    os.makedirs(profile)
    with open(os.path.join(profile, 'preferences.xml'), 'w', encoding='utf-8') as f:
        f.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<inkscape version="1">{settings}</inkscape>\n')
    target = os.path.join(work, os.path.splitext(os.path.basename(source))[0] + '.' + kind)
    run(['inkscape', '--export-type=' + kind, '--export-background=white', '--export-background-opacity=1',
         '--export-dpi=96', '--export-filename=' + target, source], work, dict(os.environ, INKSCAPE_PROFILE_DIR=profile))
    return target


def main():
    out = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else HERE
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for name, text, settings in SOURCES:
            source = os.path.join(out, name)
            with open(source, 'w', encoding='utf-8') as f:
                f.write(text)
            stem = os.path.join(out, os.path.splitext(name)[0])
            for kind in ('emf', 'png', 'pdf') if name in WITH_GLYPHS else ('emf', 'png'):
                made = soffice(source, kind, work) if settings is None else inkscape(source, kind, settings, work)
                if kind == 'pdf':
                    with open(stem + '.glyphs', 'w', encoding='utf-8') as f:
                        f.write(glyphs(made))
                else:
                    shutil.move(made, stem + '.' + kind)


if __name__ == '__main__':
    main()

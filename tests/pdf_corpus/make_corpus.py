#!/usr/bin/python3
"""Makes a corpus of small PDF files of many kinds with the PDF producers Debian ships.

Usage: make_corpus.py OUTDIR

Every file is made at run time (no third-party PDF is committed). Each kind covers one road of a
PDF reader: font technologies, encryption, page rotation and boxes, image codecs, forms and
annotations. A producer that is missing or fails is reported on stderr and its files are left out;
the exit status is non-zero only when nothing could be made.
"""

import io
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdf_objects import pdf_bytes  # noqa: E402

OUT = None
WORK = None
made = []
failed = []


def run(args, **kw):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **kw)


def step(name):
    """Decorator: runs one producer, records what it made, never stops the whole corpus."""
    def wrap(fn):
        def inner():
            try:
                fn()
            except Exception as e:  # a producer that fails leaves its files out
                failed.append(f"{name}: {e}")
        inner.__name__ = name
        PRODUCERS.append(inner)
        return inner
    return wrap


PRODUCERS = []


def out(name):
    path = os.path.join(OUT, name)
    made.append(name)
    return path


def ps2pdf(ps_text, name, *options):
    src = os.path.join(WORK, name + ".ps")
    with open(src, "w", encoding="latin-1") as f:
        f.write(ps_text)
    run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", *options,
         "-sOutputFile=" + out(name), src])


TEXT_PS = r"""%!PS
<< /PageSize [595 842] >> setpagedevice
/show-at { moveto show } def
/Times-Roman findfont 24 scalefont setfont
(Standard fonts from PostScript) 72 760 show-at
/Helvetica findfont 14 scalefont setfont
(Helvetica: The quick brown fox jumps over the lazy dog. 0123456789) 72 720 show-at
/Helvetica-Bold findfont 14 scalefont setfont
(Helvetica-Bold: Sphinx of black quartz, judge my vow.) 72 700 show-at
/Times-Italic findfont 14 scalefont setfont
(Times-Italic: Pack my box with five dozen liquor jugs.) 72 680 show-at
/Courier findfont 12 scalefont setfont
(Courier: for (i = 0; i < n; ++i) sum += a[i];) 72 660 show-at
/Symbol findfont 16 scalefont setfont
(abgdepqrs \245 \326) 72 630 show-at
/ZapfDingbats findfont 16 scalefont setfont
(3456789 nopq) 72 605 show-at
/Helvetica findfont 11 scalefont setfont
0.8 0.1 0.1 setrgbcolor (Red text) 72 570 show-at
0 0.5 0 setrgbcolor (Green text) 160 570 show-at
0 0 0 setrgbcolor
% German text in ISO Latin-1
/Helvetica findfont dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall
/Encoding ISOLatin1Encoding def currentdict end /Helvetica-Latin1 exch definefont pop
/Helvetica-Latin1 findfont 14 scalefont setfont
(Gr\374\337e aus K\366ln: \304rger \326l \334bel) 72 540 show-at
1 setlinewidth 72 520 moveto 520 520 lineto stroke
0 1 9 { dup 40 mul 72 add 440 30 30 rectfill pop } for
showpage
/Times-Roman findfont 18 scalefont setfont
(Second page) 72 760 show-at
2 setlinewidth 0 0 1 setrgbcolor
newpath 300 400 100 0 360 arc stroke
1 0.5 0 setrgbcolor newpath 300 400 50 0 360 arc fill
showpage
"""

TYPE3_PS = r"""%!PS
<< /PageSize [420 300] >> setpagedevice
% A Type 3 font whose glyphs are paths drawn with re-like boxes and strokes.
8 dict begin
/FontType 3 def
/FontMatrix [0.001 0 0 0.001 0 0] def
/FontBBox [0 0 1000 1000] def
/Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for
Encoding 65 /boxA put Encoding 66 /crossB put Encoding 67 /ringC put
/CharProcs 4 dict def
CharProcs begin
/.notdef { } def
/boxA { 100 0 moveto 800 0 rlineto 0 800 rlineto -800 0 rlineto closepath
        250 150 moveto 0 500 rlineto 500 0 rlineto 0 -500 rlineto closepath fill } def
/crossB { 60 setlinewidth 100 100 moveto 800 800 lineto 100 800 moveto 800 100 lineto stroke } def
/ringC { 500 450 350 0 360 arc 500 450 200 360 0 arcn fill } def
end
/BuildGlyph { 1000 0 0 0 1000 1000 setcachedevice exch /CharProcs get exch 2 copy known not
              { pop /.notdef } if get exec } def
/BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } def
currentdict end /PathGlyphs exch definefont pop

% A Type 3 font whose glyphs are image masks (a bitmap font).
8 dict begin
/FontType 3 def
/FontMatrix [1 0 0 1 0 0] def
/FontBBox [0 0 8 8] def
/Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for
Encoding 88 /checker put Encoding 89 /bar put
/Bits 3 dict def
Bits /checker <aa55aa55aa55aa55> put
Bits /bar <ff00ff00ff00ff00> put
/BuildChar { 9 0 0 0 8 8 setcachedevice 1 index /Encoding get exch get
             exch /Bits get exch get 8 8 true [1 0 0 -1 0 8] 5 -1 roll imagemask } def
currentdict end /BitmapGlyphs exch definefont pop

/PathGlyphs findfont 40 scalefont setfont 40 200 moveto (ABCABC) show
/BitmapGlyphs findfont 3 scalefont setfont 40 120 moveto (XYXYXYXY) show
/Helvetica findfont 12 scalefont setfont 40 60 moveto (Type 3 fonts: path glyphs and bitmap glyphs) show
showpage
"""

IMAGES_PS = r"""%!PS
<< /PageSize [400 400] >> setpagedevice
% A small inline RGB image, an indexed image and an image mask.
gsave 20 220 translate 160 160 scale
8 8 8 [8 0 0 -8 0 8]
{ <ff0000 00ff00 0000ff ffff00 ff00ff 00ffff 000000 ffffff
   00ff00 0000ff ffff00 ff00ff 00ffff 000000 ffffff ff0000
   0000ff ffff00 ff00ff 00ffff 000000 ffffff ff0000 00ff00
   ffff00 ff00ff 00ffff 000000 ffffff ff0000 00ff00 0000ff
   ff00ff 00ffff 000000 ffffff ff0000 00ff00 0000ff ffff00
   00ffff 000000 ffffff ff0000 00ff00 0000ff ffff00 ff00ff
   000000 ffffff ff0000 00ff00 0000ff ffff00 ff00ff 00ffff
   ffffff ff0000 00ff00 0000ff ffff00 ff00ff 00ffff 000000> }
false 3 colorimage grestore
gsave 220 220 translate 160 160 scale
[/Indexed /DeviceRGB 3 <202080 e0e020 20a020 c02020>] setcolorspace
<< /ImageType 1 /Width 4 /Height 4 /BitsPerComponent 8 /Decode [0 255]
   /ImageMatrix [4 0 0 -4 0 4] /DataSource <00010203 01020300 02030001 03000102> >> image
grestore
gsave 20 20 translate 160 160 scale 0.1 0.4 0.8 setrgbcolor
16 16 true [16 0 0 -16 0 16] <ffff8001bffd a005afb5 a815abd5 ad55 ad55 abd5 a815 afb5 a005 bffd 8001 ffff 0000> imagemask
grestore
/Helvetica findfont 10 scalefont setfont 220 100 moveto (inline, indexed, mask) show
showpage
"""

FORMS_PS = r"""%!PS
<< /PageSize [500 400] >> setpagedevice
% The same drawing placed several times through a form.
/Star << /FormType 1 /BBox [0 0 100 100] /Matrix [1 0 0 1 0 0]
  /PaintProc { pop 0.9 0.6 0 setrgbcolor 50 95 moveto 61 62 lineto 95 62 lineto 67 42 lineto
               78 8 lineto 50 28 lineto 22 8 lineto 33 42 lineto 5 62 lineto 39 62 lineto closepath fill } >> def
0 1 3 { gsave dup 110 mul 30 add 250 translate Star execform grestore } for
gsave 250 60 translate 30 rotate 1.5 1.5 scale Star execform grestore
/Helvetica findfont 12 scalefont setfont 30 40 moveto (Form XObjects) show
% A link annotation with a border, and a text note with its icon.
[ /Rect [30 30 130 55] /Border [0 0 2] /Color [1 0 0] /Action << /Subtype /URI /URI (http://localhost/) >> /Subtype /Link /ANN pdfmark
showpage
"""

BOXES_PS = r"""%!PS
<< /PageSize [600 400] >> setpagedevice
[ /CropBox [50 50 450 350] /PAGE pdfmark
0.9 setgray 0 0 600 400 rectfill
0 setgray 2 setlinewidth 50 50 400 300 rectstroke
/Helvetica findfont 20 scalefont setfont 70 300 moveto (CropBox smaller than MediaBox) show
0.2 0.2 0.8 setrgbcolor 100 100 200 100 rectfill
showpage
"""

GROFF_TEXT = r""".TH CORPUS 1 "2026" "Orvik" "Test corpus"
.SH NAME
corpus \- a page set by groff
.SH DESCRIPTION
This page is typeset by
.B groff
with its own fonts, in
.I italic
and
.B bold
faces, with hyphenation and justified paragraphs that run over several lines so that
the word spacing is stretched. The quick brown fox jumps over the lazy dog.
.PP
.TS
box;
l l.
Name	Value
alpha	1
beta	22
.TE
.SH SEE ALSO
.BR gs (1),
.BR mutool (1)
"""


@step("ghostscript text (embedded fonts)")
def gs_text():
    ps2pdf(TEXT_PS, "gs_text_embedded.pdf", "-dPDFSETTINGS=/prepress", "-dEmbedAllFonts=true",
           "-dSubsetFonts=true")


@step("ghostscript text (standard fonts not embedded)")
def gs_text_plain():
    ps2pdf(TEXT_PS, "gs_text_standard14.pdf", "-dEmbedAllFonts=false")


@step("ghostscript type 3")
def gs_type3():
    ps2pdf(TYPE3_PS, "gs_type3.pdf")


@step("ghostscript images")
def gs_images():
    ps2pdf(IMAGES_PS, "gs_images_inline_indexed_mask.pdf")


@step("ghostscript forms and annotations")
def gs_forms():
    ps2pdf(FORMS_PS, "gs_forms_annots.pdf")


@step("smooth shadings written as raw PDF")
def shading_pages():
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import shading_pages as pages
    for name, data in pages.pages():
        with open(out(name), "wb") as f:
            f.write(data)


@step("ghostscript page boxes")
def gs_boxes():
    ps2pdf(BOXES_PS, "gs_cropbox.pdf")


@step("groff")
def groff():
    src = os.path.join(WORK, "corpus.1")
    with open(src, "w") as f:
        f.write(GROFF_TEXT)
    with open(out("groff_man.pdf"), "wb") as f:
        subprocess.run(["groff", "-t", "-man", "-Tpdf", src], check=True, stdout=f, stderr=subprocess.PIPE)
    # -P-e embeds the Type 1 programs (FontFile) of the fonts it uses.
    with open(out("groff_man_type1_embedded.pdf"), "wb") as f:
        subprocess.run(["groff", "-t", "-man", "-Tpdf", "-P-e", src], check=True, stdout=f, stderr=subprocess.PIPE)


def find_font(name):
    r = subprocess.run(["fc-match", "-f", "%{file}", name], capture_output=True, text=True, check=True)
    return r.stdout


URW_TYPE1 = "/usr/share/fonts/type1/urw-base35"


def write_pdf(path, objects):
    """A PDF of the numbered objects (1 = catalog); each is bytes, a stream as (dictionary, data)."""
    with open(path, "wb") as f:
        f.write(pdf_bytes(objects))


def afm_widths(font):
    """Glyph name -> width of an installed URW font."""
    widths = {}
    with open(os.path.join(URW_TYPE1, font + ".afm"), encoding="latin-1") as f:
        for line in f:
            if line.startswith("C "):
                fields = dict(part.split(None, 1) for part in line.split(";") if len(part.split()) >= 2)
                widths[fields["N"].strip()] = int(fields["WX"])
    return widths


def embedded_type1(font, encoding=None, matrix=None):
    """The FontFile stream (dictionary, data) of an installed URW font, its clear-text /Encoding
    replaced by code -> name entries over StandardEncoding's letters, or its FontMatrix by another."""
    data = open(os.path.join(URW_TYPE1, font + ".t1"), "rb").read()
    start = data.index(b"eexec") + 5
    while data[start:start + 1] in (b"\r", b"\n"):
        start += 1
    end = data.rindex(b"cleartomark")
    while data[end - 1:end] in (b"0", b"\n", b"\r"):
        end -= 1
    clear, binary, trailer = data[:start], data[start:end], data[end:]
    if encoding is not None:
        entries = "".join("dup %d /%s put\n" % (c, chr(c)) for c in range(ord("a"), ord("z") + 1))
        entries += "".join("dup %d /%s put\n" % (c, n) for c, n in sorted(encoding.items()))
        entries += "dup 32 /space put\ndup 46 /period put\n"
        clear = clear.replace(b"/Encoding StandardEncoding def",
                              b"/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n" +
                              entries.encode() + b"readonly def")
    if matrix is not None:
        clear = clear.replace(b"/FontMatrix [0.001 0.0 0.0 0.001 0.0 0.0]", b"/FontMatrix " + matrix.encode())
    head = b"<< /Length1 %d /Length2 %d /Length3 %d >>" % (len(clear), len(binary), len(trailer))
    return head, clear + binary + trailer


def widths_entry(widths, names):
    """/FirstChar 0 /LastChar 255 /Widths of the 256 codes named (0 where unnamed)."""
    return b"/FirstChar 0 /LastChar 255 /Widths [" + b" ".join(
        b"%d" % widths.get(names.get(c, ""), 0) for c in range(256)) + b"]"


@step("built-in encodings, Symbol and ZapfDingbats without encoding, a slanted font")
def builtin_encodings():
    # Ligatures and quotes at codes StandardEncoding leaves empty, as TeX's fonts keep them.
    own = {11: "ff", 12: "fi", 13: "fl", 14: "ffi", 16: "quotedblleft", 17: "quotedblright"}
    names = {**own, **{c: chr(c) for c in range(ord("a"), ord("z") + 1)}, 32: "space", 46: "period"}
    roman = afm_widths("NimbusRoman-Regular")
    sans = afm_widths("NimbusSans-Regular")
    standard = {c: chr(c) for c in range(ord("a"), ord("z") + 1)}
    standard.update({c: chr(c) for c in range(ord("A"), ord("Z") + 1)})
    standard.update({32: "space", 46: "period"})
    content = (b"BT /F1 28 Tf 40 740 Td (a\\013ects \\014nd \\015at o\\016ce \\020quoted\\021.) Tj ET\n"
               b"BT /F1 16 Tf 40 700 Td (\\020\\014\\015\\013\\016\\021 \\020\\014\\015\\013\\016\\021) Tj ET\n"
               b"BT /F2 24 Tf 40 640 Td (\"$\\306\\321\\316\\345\\326\\245\\271\\243 abgdp) Tj ET\n"
               b"BT /F3 24 Tf 40 590 Td (3456789 nopq \\254\\256) Tj ET\n"
               b"BT /F4 28 Tf 40 530 Td (Slanted by its FontMatrix) Tj ET\n"
               b"BT /F5 28 Tf 40 480 Td (Upright for comparison) Tj ET\n")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 800] /Contents 4 0 R /Resources << /Font << "
        b"/F1 5 0 R /F2 8 0 R /F3 9 0 R /F4 10 0 R /F5 13 0 R >> >> >>",
        (b"<< >>", content),
        # No /Encoding: the program's own encoding gives the codes.
        b"<< /Type /Font /Subtype /Type1 /BaseFont /NimbusRoman-Regular /FontDescriptor 6 0 R " +
        widths_entry(roman, names) + b" >>",
        b"<< /Type /FontDescriptor /FontName /NimbusRoman-Regular /Flags 34 /FontBBox [-168 -281 1000 924] "
        b"/ItalicAngle 0 /Ascent 683 /Descent -217 /CapHeight 662 /StemV 80 /FontFile 7 0 R >>",
        embedded_type1("NimbusRoman-Regular", encoding=own),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Slanted /FontDescriptor 11 0 R " +
        widths_entry(sans, standard) + b" >>",
        b"<< /Type /FontDescriptor /FontName /NimbusSans-Slanted /Flags 32 /FontBBox [-210 -307 1032 1000] "
        b"/ItalicAngle -9.5 /Ascent 718 /Descent -207 /CapHeight 718 /StemV 88 /FontFile 12 0 R >>",
        embedded_type1("NimbusSans-Regular", matrix="[0.001 0 0.000167 0.001 0 0]"),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FontDescriptor 14 0 R " +
        widths_entry(sans, standard) + b" >>",
        b"<< /Type /FontDescriptor /FontName /NimbusSans-Regular /Flags 32 /FontBBox [-210 -307 1032 1000] "
        b"/ItalicAngle 0 /Ascent 718 /Descent -207 /CapHeight 718 /StemV 88 /FontFile 15 0 R >>",
        embedded_type1("NimbusSans-Regular"),
    ]
    write_pdf(out("builtin_encodings.pdf"), objects)


@step("reportlab truetype, forms, annotations, masked image")
def reportlab_pages():
    from reportlab.lib.colors import Color
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas
    from reportlab.lib.utils import ImageReader
    from PIL import Image, ImageDraw

    pdfmetrics.registerFont(TTFont("DejaVuSans", find_font("DejaVu Sans")))
    pdfmetrics.registerFont(TTFont("DejaVuSerif", find_font("DejaVu Serif")))
    c = canvas.Canvas(out("reportlab_truetype.pdf"), pagesize=(595, 842))
    c.setFont("DejaVuSans", 20)
    c.drawString(72, 760, "TrueType embedded by ReportLab")
    c.setFont("DejaVuSerif", 13)
    y = 720
    for line in ["Grüße aus Köln — „Anführungszeichen“ und €uro",
                 "Ελληνικά, Кириллица, and plain ASCII text 0123456789",
                 "The quick brown fox jumps over the lazy dog."]:
        c.drawString(72, y, line)
        y -= 22
    c.setFillColor(Color(0.2, 0.4, 0.8))
    c.rect(72, 500, 200, 100, fill=1, stroke=0)
    c.setStrokeColor(Color(0.8, 0.1, 0.1))
    c.setLineWidth(4)
    c.setDash(12, 6)
    c.line(72, 480, 400, 480)
    # A form XObject drawn twice.
    c.beginForm("badge")
    c.setFillColor(Color(0.1, 0.6, 0.2))
    c.circle(30, 30, 25, fill=1, stroke=0)
    c.setFillColor(Color(1, 1, 1))
    c.setFont("DejaVuSans", 14)
    c.drawCentredString(30, 25, "OK")
    c.endForm()
    c.doForm("badge")
    c.saveState()
    c.translate(300, 380)
    c.doForm("badge")
    c.restoreState()
    # An RGBA picture with a soft mask.
    img = Image.new("RGBA", (64, 64), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse((4, 4, 60, 60), fill=(200, 30, 30, 255))
    d.rectangle((20, 20, 44, 44), fill=(30, 30, 200, 128))
    c.drawImage(ImageReader(img), 350, 500, 128, 128, mask="auto")
    # A link annotation and a text field with an appearance stream.
    c.linkURL("http://localhost/", (72, 300, 272, 330), relative=0, thickness=1)
    c.drawString(76, 310, "A link with a border")
    c.acroForm.textfield(name="name", tooltip="Name", x=72, y=220, width=250, height=24,
                         value="Field value", borderColor=Color(0, 0, 0), fillColor=Color(0.9, 0.9, 1))
    c.acroForm.checkbox(name="ok", x=340, y=220, size=20, checked=True)
    c.showPage()
    c.setFont("DejaVuSans", 16)
    c.drawString(72, 760, "Second page")
    c.showPage()
    c.save()


@step("cairo (subset TrueType and CID fonts)")
def cairo():
    src = os.path.join(OUT, "reportlab_truetype.pdf")
    if not os.path.exists(src):
        raise RuntimeError("needs the ReportLab file")
    run(["pdftocairo", "-pdf", src, out("cairo_from_reportlab.pdf")])
    src2 = os.path.join(OUT, "gs_text_embedded.pdf")
    if os.path.exists(src2):
        run(["pdftocairo", "-pdf", src2, out("cairo_from_gs_text.pdf")])


def make_pictures():
    from PIL import Image, ImageDraw
    pics = {}
    rgb = Image.new("RGB", (320, 240), (250, 250, 240))
    d = ImageDraw.Draw(rgb)
    for i in range(8):
        d.rectangle((i * 40, 0, i * 40 + 39, 120), fill=(i * 32, 255 - i * 32, 128))
    d.ellipse((60, 130, 260, 230), fill=(30, 90, 200))
    pics["rgb"] = rgb
    pics["gray"] = rgb.convert("L")
    pics["palette"] = rgb.convert("P", palette=Image.ADAPTIVE, colors=16)
    pics["bilevel"] = rgb.convert("L").point(lambda v: 255 if v > 140 else 0).convert("1")
    return pics


@step("img2pdf (JPEG, PNG, palette)")
def img2pdf_files():
    import img2pdf
    pics = make_pictures()
    for name, fmt, key in [("img2pdf_jpeg_rgb.pdf", "JPEG", "rgb"), ("img2pdf_jpeg_gray.pdf", "JPEG", "gray"),
                           ("img2pdf_png_rgb.pdf", "PNG", "rgb"), ("img2pdf_png_palette.pdf", "PNG", "palette")]:
        buf = io.BytesIO()
        pics[key].save(buf, fmt)
        with open(out(name), "wb") as f:
            f.write(img2pdf.convert(buf.getvalue()))


@step("tiff2pdf (CCITT)")
def tiff2pdf():
    pics = make_pictures()
    tif = os.path.join(WORK, "fax.tif")
    pics["bilevel"].save(tif, "TIFF", compression="group4", dpi=(200, 200))
    run(["tiff2pdf", "-o", out("tiff2pdf_ccitt_g4.pdf"), tif])


@step("qpdf transforms (encryption, rotation, object streams)")
def qpdf_transforms():
    src = os.path.join(OUT, "gs_text_embedded.pdf")
    if not os.path.exists(src):
        raise RuntimeError("needs the Ghostscript text file")
    run(["qpdf", "--allow-weak-crypto", "--encrypt", "", "owner", "40", "--", src, out("qpdf_rc4_40.pdf")])
    run(["qpdf", "--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=n", "--", src,
         out("qpdf_rc4_128.pdf")])
    run(["qpdf", "--encrypt", "", "owner", "128", "--use-aes=y", "--", src, out("qpdf_aes_128.pdf")])
    for angle in (90, 180, 270):
        run(["qpdf", f"--rotate=+{angle}", src, out(f"qpdf_rotate_{angle}.pdf")])
    run(["qpdf", "--object-streams=generate", src, out("qpdf_object_streams.pdf")])


def flate_image_pdf(path, width, height):
    """A page (A4 at 72 DPI) filled by one large RGB picture in Flate with PNG predictors: the
    zlib stream of a PNG file is exactly that (rows with their filter type byte)."""
    import struct
    import zlib
    from PIL import Image, ImageDraw
    pic = Image.linear_gradient("L").resize((width, height)).convert("RGB")
    d = ImageDraw.Draw(pic)
    for i in range(12):
        x = i * width // 12
        d.rectangle((x, height // 8, x + width // 24, height // 3), fill=(i * 20, 200 - i * 15, 90))
        d.line((0, height // 2 + i * height // 40, width, height // 2 + i * height // 40), fill=(0, 0, 0),
               width=max(1, height // 400))
    d.ellipse((width // 4, height * 2 // 3, width * 3 // 4, height * 19 // 20), fill=(30, 90, 200))
    buf = io.BytesIO()
    pic.save(buf, "PNG", compress_level=6)
    png = buf.getvalue()
    idat, at = b"", 8
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        if kind == b"IDAT":
            idat += png[at + 8:at + 8 + length]
        at += 12 + length
    zlib.decompressobj().decompress(idat)  # a whole zlib stream
    content = b"q 595 0 0 842 0 0 cm /Im Do Q"
    write_pdf(path, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im 5 0 R >> >>"
        b" /Contents 4 0 R >>",
        (b"<< >>", content),
        (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB /BitsPerComponent 8"
         b" /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 3 /Columns %d >> >>" % (width, height, width),
         idat),
    ])


@step("large Flate image")
def large_flate_image():
    # Twice the page's pixels at 150 DPI: drawn from rows reduced while they inflate.
    flate_image_pdf(out("flate_image_large.pdf"), 2480, 3508)


@step("tiling patterns and text clips")
def pattern_pages():
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import pattern_pages as made_pages
    for name, objects in made_pages.pages():
        write_pdf(out(name), objects)


@step("annotations and form fields without appearance streams")
def annotations_without_appearance():
    import annotation_pages
    annotation_pages.make(out, write_pdf)


@step("transparency: blend modes, soft masks, groups, constant alpha")
def transparency():
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import transparency_pages
    transparency_pages.make(out, write_pdf)


def main():
    global OUT, WORK
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    OUT = os.path.abspath(sys.argv[1])
    os.makedirs(OUT, exist_ok=True)
    WORK = tempfile.mkdtemp(prefix="corpus-")
    try:
        for producer in PRODUCERS:
            producer()
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
    for line in failed:
        print("corpus: left out: " + line, file=sys.stderr)
    present = [m for m in made if os.path.exists(os.path.join(OUT, m))]
    print(f"corpus: {len(present)} files in {OUT}")
    return 0 if present else 1


if __name__ == "__main__":
    sys.exit(main())

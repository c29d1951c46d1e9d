"""Pages whose annotations and form fields carry no appearance stream: the reader draws them from
their dictionaries (colours, border, vertices, default appearance). Used by make_corpus.py."""


def _markup_annotations():
    """Annotation dictionaries (without /Type and /P) of every kind drawn from its dictionary."""
    return [
        b"/Subtype /Square /Rect [40 680 160 760] /C [1 0 0] /IC [1 1 0] /BS << /W 4 >> /F 4",
        b"/Subtype /Circle /Rect [190 680 310 760] /C [0 0 1] /Border [0 0 3] /CA 0.6 /F 4",
        b"/Subtype /Square /Rect [340 680 460 760] /C [0 0.5 0] /BS << /W 2 /S /D /D [6 3] >> /F 4",
        b"/Subtype /Line /Rect [30 590 300 660] /L [50 600 280 650] /C [0.6 0 0.6] /BS << /W 3 >> "
        b"/LE [/OpenArrow /ClosedArrow] /IC [0 1 1] /F 4",
        b"/Subtype /Line /Rect [320 590 560 660] /L [340 620 540 620] /C [0 0 0] /BS << /W 2 >> /F 4",
        b"/Subtype /Ink /Rect [40 480 260 570] /C [0 0.4 1] /BS << /W 3 >> "
        b"/InkList [[50 490 90 560 130 500 170 560 210 490 250 560] [60 530 240 530]] /F 4",
        b"/Subtype /Polygon /Rect [290 480 420 570] /C [1 0.5 0] /IC [0.8 0.9 1] "
        b"/Vertices [300 490 410 490 390 560 320 560] /BS << /W 2 >> /F 4",
        b"/Subtype /PolyLine /Rect [440 480 570 570] /C [0 0 0] "
        b"/Vertices [450 490 480 560 510 490 540 560 560 490] /BS << /W 1.5 >> /F 4",
        b"/Subtype /Highlight /Rect [40 400 240 430] /C [1 1 0] "
        b"/QuadPoints [40 430 240 430 40 400 240 400] /F 4",
        b"/Subtype /Underline /Rect [40 360 240 390] /C [0 0.6 0] "
        b"/QuadPoints [40 390 240 390 40 360 240 360] /F 4",
        b"/Subtype /StrikeOut /Rect [300 400 500 430] /C [1 0 0] "
        b"/QuadPoints [300 430 500 430 300 400 500 400] /F 4",
        b"/Subtype /Squiggly /Rect [300 360 500 390] /C [0 0 1] "
        b"/QuadPoints [300 390 500 390 300 360 500 360] /F 4",
        b"/Subtype /FreeText /Rect [40 250 290 330] /DA (/Helv 14 Tf 0 0 1 rg) /Q 0 "
        b"/Contents (Free text on the left, in blue, at fourteen points) /F 4",
        b"/Subtype /FreeText /Rect [320 250 570 330] /DA (0.8 0 0 rg /TiRo 18 Tf) /Q 1 "
        b"/Contents (Centred text) /F 4",
        b"/Subtype /Stamp /Rect [40 130 260 200] /Name /Approved /C [0 0.5 0] /F 4",
        b"/Subtype /Stamp /Rect [320 130 560 200] /Name /Draft /F 4",
        # Hidden and NoView annotations stay undrawn.
        b"/Subtype /Square /Rect [40 40 160 100] /C [1 0 0] /IC [1 0 0] /F 2",
        b"/Subtype /Square /Rect [200 40 320 100] /C [1 0 0] /IC [1 0 0] /F 36",
    ]


def annotation_page_objects(rotate=0):
    annots = _markup_annotations()
    first = 5
    refs = b" ".join(b"%d 0 R" % (first + i) for i in range(len(annots)))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Rotate %d /Contents 4 0 R "
        b"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> "
        b"/Annots [%s] >>" % (rotate, refs),
        (b"<< >>", b"BT /F1 12 Tf 40 440 Td (Highlighted and underlined words) Tj ET\n"
                   b"BT /F1 12 Tf 300 440 Td (Struck out and squiggled words) Tj ET\n"),
    ]
    objects += [b"<< /Type /Annot /P 3 0 R " + a + b" >>" for a in annots]
    return objects


def form_page_objects():
    """Text, check box, radio and choice fields without /AP, some taking /DA and /V from a parent
    or from the form."""
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R "
        b"/Annots [6 0 R 7 0 R 8 0 R 9 0 R 11 0 R 12 0 R 13 0 R 14 0 R 16 0 R 17 0 R 18 0 R 19 0 R] >>",
        (b"<< >>", b"0.5 g 40 780 m 560 780 l S\n"),
        b"<< /Fields [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 14 0 R 15 0 R 18 0 R 19 0 R] /DA (/Helv 0 Tf 0 g) "
        b"/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
        b"/Cour << /Type /Font /Subtype /Type1 /BaseFont /Courier >> "
        b"/ZaDb << /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >> >> >> >>",
        # 6: single line, left aligned, with a border and a background.
        b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [40 700 300 730] /V (Single line text) "
        b"/DA (/Helv 14 Tf 0 0 0.6 rg) /MK << /BC [0 0 0] /BG [0.9 0.9 1] >> /F 4 /P 3 0 R >>",
        # 7: centred, its font size 0 = fit the height.
        b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (city) /Rect [320 700 560 730] /V (Centred) /Q 1 "
        b"/F 4 /P 3 0 R >>",
        # 8: multi-line.
        b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (notes) /Ff 4096 /Rect [40 560 300 680] "
        b"/V (A multi-line text field whose value is long enough to wrap over several lines inside its box.) "
        b"/DA (/Helv 12 Tf 0 g) /MK << /BC [0.5 0.5 0.5] >> /F 4 /P 3 0 R >>",
        # 9: right aligned Courier.
        b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (amount) /Rect [320 640 560 670] /V (1234.50) /Q 2 "
        b"/DA (/Cour 16 Tf 0.6 0 0 rg) /F 4 /P 3 0 R >>",
        # 10: a text field whose widget kid 11 inherits /V and /DA.
        b"<< /FT /Tx /T (inherited) /V (From the parent) /DA (/Helv 12 Tf 0 0.4 0 rg) /Kids [11 0 R] >>",
        b"<< /Type /Annot /Subtype /Widget /Parent 10 0 R /Rect [320 580 560 610] /F 4 /P 3 0 R "
        b"/MK << /BC [0 0.4 0] >> >>",
        # 12, 13: check boxes, on and off.
        b"<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Yes /AS /Yes /Rect [40 480 60 500] "
        b"/DA (/ZaDb 0 Tf 0 g) /MK << /BC [0 0 0] /CA (4) >> /F 4 /P 3 0 R >>",
        b"<< /Type /Annot /Subtype /Widget /FT /Btn /T (decline) /V /Off /AS /Off /Rect [80 480 100 500] "
        b"/DA (/ZaDb 0 Tf 0 g) /MK << /BC [0 0 0] >> /F 4 /P 3 0 R >>",
        # 14: a check box that states its value only in /V.
        b"<< /Type /Annot /Subtype /Widget /FT /Btn /T (alone) /V /On /Rect [120 480 140 500] "
        b"/MK << /BC [0 0 1] >> /F 4 /P 3 0 R >>",
        # 15: a radio group with two widgets 16 and 17, the second chosen.
        b"<< /FT /Btn /Ff 49152 /T (choice) /V /B /Kids [16 0 R 17 0 R] >>",
        b"<< /Type /Annot /Subtype /Widget /Parent 15 0 R /AS /Off /Rect [200 480 220 500] "
        b"/MK << /BC [0 0 0] >> /F 4 /P 3 0 R >>",
        b"<< /Type /Annot /Subtype /Widget /Parent 15 0 R /AS /B /Rect [240 480 260 500] "
        b"/MK << /BC [0 0 0] >> /F 4 /P 3 0 R >>",
        # 18: a combo box showing its value.
        b"<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (colour) /Opt [(Red) (Green) (Blue)] /V (Green) "
        b"/Rect [320 480 560 505] /DA (/Helv 12 Tf 0 g) /MK << /BC [0 0 0] >> /F 4 /P 3 0 R >>",
        # 19: a hidden field.
        b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (secret) /V (Hidden) /Rect [40 400 300 430] "
        b"/DA (/Helv 12 Tf 0 g) /F 2 /P 3 0 R >>",
    ]
    return objects


def make(out, write_pdf):
    write_pdf(out("annotations_without_appearance.pdf"), annotation_page_objects())
    write_pdf(out("annotations_without_appearance_rotated.pdf"), annotation_page_objects(rotate=90))
    write_pdf(out("form_fields_without_appearance.pdf"), form_page_objects())

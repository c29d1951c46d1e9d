#!/usr/bin/python3
"""Builds the standard font data of the PDF engine from installed Debian packages.

Nothing here is committed in generated form: the build runs this script and compiles its output.
  font_tables.cpp   the Latin character set with its encodings (data/latin_charset.txt), the expert
                    and Symbol glyph names, the standard-14 widths (fonts-urw-base35 AFM files, metric
                    compatible with the standard 14), the glyph-name-to-Unicode table (aglfn), the CFF
                    standard strings and expert charsets (python3-fonttools) and the Heisei width table.
  dingbats_font.cpp the ZapfDingbats glyphs as a TrueType font converted from URW D050000L.

usage: generate_font_data.py <latin_charset.txt> <glyphlist.txt> <afm folder> <dingbats.otf> <out folder>
"""
import os
import struct
import sys

from fontTools.cffLib import cffStandardStrings, cffIExpertStrings, cffExpertSubsetStrings
from fontTools.ttLib.standardGlyphOrder import standardGlyphOrder

STANDARD_FONTS = [  # the font numbers 1 to 12 of the width tables
    "NimbusMonoPS-Regular", "NimbusMonoPS-Bold", "NimbusMonoPS-BoldItalic", "NimbusMonoPS-Italic",
    "NimbusSans-Regular", "NimbusSans-Bold", "NimbusSans-BoldItalic", "NimbusSans-Italic",
    "NimbusRoman-Regular", "NimbusRoman-Bold", "NimbusRoman-Italic", "NimbusRoman-BoldItalic",
]
SYMBOL_FONT = "StandardSymbolsPS"
DINGBATS_FONT = "D050000L"

# The MacExpertEncoding vector (names of codes 32 to 255).
MAC_EXPERT = (
    "space exclamsmall Hungarumlautsmall centoldstyle dollaroldstyle dollarsuperior ampersandsmall "
    "Acutesmall parenleftsuperior parenrightsuperior twodotenleader onedotenleader comma hyphen period "
    "fraction zerooldstyle oneoldstyle twooldstyle threeoldstyle fouroldstyle fiveoldstyle sixoldstyle "
    "sevenoldstyle eightoldstyle nineoldstyle colon semicolon - threequartersemdash - questionsmall "
    "- - - - Ethsmall - - onequarter onehalf threequarters oneeighth threeeighths fiveeighths "
    "seveneighths onethird twothirds - - - - - - ff fi fl ffi ffl parenleftinferior - "
    "parenrightinferior Circumflexsmall hypheninferior Gravesmall Asmall Bsmall Csmall Dsmall Esmall "
    "Fsmall Gsmall Hsmall Ismall Jsmall Ksmall Lsmall Msmall Nsmall Osmall Psmall Qsmall Rsmall Ssmall "
    "Tsmall Usmall Vsmall Wsmall Xsmall Ysmall Zsmall colonmonetary onefitted rupiah Tildesmall - "
    "- asuperior centsuperior - - - - Aacutesmall Agravesmall Acircumflexsmall Adieresissmall "
    "Atildesmall Aringsmall Ccedillasmall Eacutesmall Egravesmall Ecircumflexsmall Edieresissmall "
    "Iacutesmall Igravesmall Icircumflexsmall Idieresissmall Ntildesmall Oacutesmall Ogravesmall "
    "Ocircumflexsmall Odieresissmall Otildesmall Uacutesmall Ugravesmall Ucircumflexsmall "
    "Udieresissmall - eightsuperior fourinferior threeinferior sixinferior eightinferior seveninferior "
    "Scaronsmall - centinferior twoinferior - Dieresissmall - Caronsmall osuperior fiveinferior - "
    "commainferior periodinferior Yacutesmall - dollarinferior - - Thornsmall - nineinferior "
    "zeroinferior Zcaronsmall AEsmall Oslashsmall questiondownsmall oneinferior Lslashsmall - - - - - "
    "- Cedillasmall - - - - - OEsmall figuredash hyphensuperior - - - - exclamdownsmall - "
    "Ydieresissmall - onesuperior twosuperior threesuperior foursuperior fivesuperior sixsuperior "
    "sevensuperior ninesuperior zerosuperior - esuperior rsuperior tsuperior - - isuperior ssuperior "
    "dsuperior - - - - - lsuperior Ogoneksmall Brevesmall Macronsmall bsuperior nsuperior msuperior "
    "commasuperior periodsuperior Dotaccentsmall Ringsmall - - - -"
).split()


def read_afm(path):
    """Glyph name -> (code, width) of an AFM file, in file order."""
    glyphs = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            if not line.startswith("C "):
                continue
            fields = {}
            for part in line.split(";"):
                words = part.split()
                if len(words) >= 2:
                    fields[words[0]] = words[1]
            glyphs[fields["N"]] = (int(fields["C"]), int(fields["WX"]))
    return glyphs


def read_glyph_list(path):
    """(name, first Unicode value) pairs of the standard glyph list (glyphlist.txt), in file order."""
    entries = []
    with open(path, encoding="ascii") as f:
        for line in f:
            if line.startswith("#") or ";" not in line:
                continue
            name, values = line.strip().split(";")
            entries.append((name, int(values.split()[0], 16)))
    return entries


def glyph_name_table(entries):
    """The per-letter index ("A" to "z", 3-byte little-endian 1-based positions) and the entries."""
    index_size = 58 * 3
    body = bytearray()
    first = {}
    for name, value in entries:
        first.setdefault(name[0], index_size + len(body) + 1)
        body += bytes([len(name)]) + name.encode("ascii") + struct.pack("<H", value & 0xFFFF)
    index = bytearray()
    for c in range(ord("A"), ord("z") + 1):
        ch = chr(c)
        if "Z" < ch < "a":
            ch = "a"
        index += struct.pack("<I", first.get(ch, 0))[:3]
    return bytes(index + body)


def heisei_width_table(helvetica, agl):
    """Six blocks (high bytes 0, 32, 3, 1, 251, 255) of 256 big-endian widths.

    Rule: a code gets the Helvetica width of the glyph that the glyph list gives for it; halfwidth
    forms (U+FF61 to U+FF9F, U+FFE8 to U+FFEE) get 500 and fullwidth forms (U+FF01 to U+FF60,
    U+FFE0 to U+FFE6) 1000; control codes and codes without a glyph have no entry (0)."""
    by_code = {}
    for name, value in agl:
        if name in helvetica and value not in by_code:
            by_code[value] = helvetica[name][1]
    out = bytearray()
    for high in (0, 32, 3, 1, 251, 255):
        out.append(high)
        for low in range(256):
            code = high << 8 | low
            width = 0 if code < 32 or 0x7F <= code < 0xA0 else by_code.get(code, 0)
            if 0xFF61 <= code <= 0xFF9F or 0xFFE8 <= code <= 0xFFEE:
                width = 500
            elif 0xFF01 <= code <= 0xFF60 or 0xFFE0 <= code <= 0xFFE6:
                width = 1000
            out += struct.pack(">H", width)
    return bytes(out)


def c_bytes(name, data):
    rows = [", ".join(str(b) for b in data[i:i + 24]) for i in range(0, len(data), 24)]
    return ("extern const unsigned char %s[%d] = {\n%s};\nextern const std::size_t %sSize = %d;\n"
            % (name, len(data), ",\n".join(rows), name, len(data)))


def c_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_tables(latin_path, agl_path, afm_dir, out_dir):
    latin = []
    with open(latin_path, encoding="ascii") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            name, *codes = line.split()
            latin.append((name, [-1 if c == "-" else int(c) for c in codes]))
    assert len(latin) == 229, len(latin)
    afm = {font: read_afm(os.path.join(afm_dir, font + ".afm")) for font in STANDARD_FONTS}
    symbol = read_afm(os.path.join(afm_dir, SYMBOL_FONT + ".afm"))
    symbol_names = sorted(n for n in symbol if n not in (".notdef", "Euro"))
    assert len(symbol_names) == 189, len(symbol_names)
    expert_sorted = sorted(n for n in set(MAC_EXPERT) if n != "-")
    expert_names = (expert_sorted[expert_sorted.index("AEsmall"):expert_sorted.index("Yacutesmall") + 1]
                    + expert_sorted[expert_sorted.index("seveninferior"):expert_sorted.index("zerosuperior") + 1])
    assert len(expert_names) == 93, len(expert_names)
    agl = read_glyph_list(agl_path)
    assert len(agl) == 4281, len(agl)

    out = ["// Generated by generate_font_data.py at build time; do not edit.",
           "#include \"pdf/fonts/standard_font_data.h\"", "", "namespace pdf::fontdata {", ""]
    out.append("extern const TLatinGlyph kStandardGlyphNames[229] = {")
    out += ["    {%s, {%s}}," % (c_string(n), ", ".join(map(str, codes))) for n, codes in latin]
    out.append("};\n")
    out.append("extern const TExpertGlyph kExpertGlyphNames[93] = {")
    out += ["    {%s, %d}," % (c_string(n), MAC_EXPERT.index(n) + 32) for n in expert_names]
    out.append("};\n")
    out.append("extern const char *const kSymbolGlyphNames[189] = {")
    out += ["    %s," % c_string(n) for n in symbol_names]
    out.append("};\n")
    out.append("extern const std::int16_t kStandardFontWidths[12][229] = {")
    for font in STANDARD_FONTS:
        out.append("    {%s}," % ", ".join(str(afm[font].get(n, (0, 750))[1]) for n, _ in latin))
    out.append("};\n")
    out.append("extern const std::int16_t kSymbolWidths[189] = {%s};\n"
               % ", ".join(str(symbol[n][1]) for n in symbol_names))
    # Symbol and ZapfDingbats by code 32 to 254 of their built-in encodings (0 where no glyph).
    dingbats = read_afm(os.path.join(afm_dir, DINGBATS_FONT + ".afm"))
    for var, font in (("kSymbolCodeWidths", symbol), ("kDingbatsCodeWidths", dingbats)):
        by_code = {code: width for code, width in font.values()}
        out.append("extern const std::int16_t %s[223] = {%s};\n"
                   % (var, ", ".join(str(by_code.get(c, 0)) for c in range(32, 255))))
    # The names of codes 32 to 254 of the same encodings (empty where no glyph). URW's Symbol face
    # adds an Apple logo at 128 that the Symbol encoding does not have.
    for var, font in (("kSymbolCodeNames", symbol), ("kDingbatsCodeNames", dingbats)):
        by_code = {code: name for name, (code, _) in font.items() if name != "apple"}
        out.append("extern const char *const %s[223] = {%s};\n"
                   % (var, ", ".join(c_string(by_code.get(c, "")) for c in range(32, 255))))
    out.append("extern const char *const kCFFStandardStrings[391] = {")
    out += ["    %s," % c_string(s) for s in cffStandardStrings]
    out.append("};\n")
    sid = {s: i for i, s in enumerate(cffStandardStrings)}
    for var, names in (("kCFFExpertCharset", cffIExpertStrings), ("kCFFExpertSubsetCharset", cffExpertSubsetStrings)):
        ids = [sid[n] for n in names]
        out.append("extern const std::uint16_t %s[%d] = {%s};" % (var, len(ids), ", ".join(map(str, ids))))
        out.append("extern const std::size_t %sSize = %d;\n" % (var, len(ids)))
    assert len(standardGlyphOrder) == 258
    out.append("extern const char *const kMacGlyphNames[258] = {")
    out += ["    %s," % c_string(n) for n in standardGlyphOrder]
    out.append("};\n")
    out.append(c_bytes("kGlyphNameUnicodeTable", glyph_name_table(agl)))
    out.append(c_bytes("kHeiseiWidthTable", heisei_width_table(afm["NimbusSans-Regular"], agl)))
    out.append("}  // namespace pdf::fontdata")
    with open(os.path.join(out_dir, "font_tables.cpp"), "w") as f:
        f.write("\n".join(out) + "\n")


def dingbats_truetype(otf_path, afm_path):
    """The dingbats glyphs as a TrueType font: glyf outlines (cubic curves approximated by quadratic
    ones), cmap 1/0 format 0 and 3/0 format 4 over F020 to F0FE, post format 2.0 with the glyph names."""
    from fontTools.ttLib import TTFont, newTable
    from fontTools.ttLib.tables._c_m_a_p import cmap_format_0, cmap_format_4
    from fontTools.pens.cu2quPen import Cu2QuPen
    from fontTools.pens.ttGlyphPen import TTGlyphPen

    font = TTFont(otf_path)
    order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()
    glyf = newTable("glyf")
    glyf.glyphOrder = order
    glyf.glyphs = {}
    for name in order:
        pen = TTGlyphPen(glyph_set)
        glyph_set[name].draw(Cu2QuPen(pen, max_err=1.0, reverse_direction=True))
        glyf.glyphs[name] = pen.glyph()
    font["glyf"] = glyf
    font["loca"] = newTable("loca")
    for tag in ("CFF ", "VORG", "GPOS", "GSUB", "GDEF", "BASE", "DSIG"):
        if tag in font:
            del font[tag]
    maxp = font["maxp"]
    maxp.tableVersion = 0x00010000
    for field in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs",
                  "maxStackElements", "maxSizeOfInstructions", "maxComponentElements", "maxPoints",
                  "maxContours", "maxCompositePoints", "maxCompositeContours", "maxComponentDepth"):
        setattr(maxp, field, 0)
    maxp.maxZones = 1
    font["head"].indexToLocFormat = 1
    font["head"].glyphDataFormat = 0
    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = order

    codes = {name: code for name, (code, _) in read_afm(afm_path).items() if 0 <= code <= 255}
    mac = cmap_format_0(0)
    mac.platformID, mac.platEncID, mac.language = 1, 0, 0
    mac.cmap = {code: name for name, code in codes.items()}
    win = cmap_format_4(4)
    win.platformID, win.platEncID, win.language = 3, 0, 0
    win.cmap = {0xF000 + code: name for name, code in codes.items() if code >= 32}
    cmap = newTable("cmap")
    cmap.tableVersion = 0
    cmap.tables = [mac, win]
    font["cmap"] = cmap
    font.sfntVersion = "\x00\x01\x00\x00"
    import io
    buffer = io.BytesIO()
    font.save(buffer, reorderTables=True)
    return buffer.getvalue()


def main():
    latin, agl, afm_dir, dingbats_otf, out_dir = sys.argv[1:6]
    os.makedirs(out_dir, exist_ok=True)
    write_tables(latin, agl, afm_dir, out_dir)
    data = dingbats_truetype(dingbats_otf, os.path.join(afm_dir, DINGBATS_FONT + ".afm"))
    with open(os.path.join(out_dir, "dingbats_font.cpp"), "w") as f:
        f.write("// Generated by generate_font_data.py at build time; do not edit.\n"
                "#include \"pdf/fonts/standard_font_data.h\"\n\nnamespace pdf::fontdata {\n\n"
                + c_bytes("kDingbatsFontData", data) + "\n}  // namespace pdf::fontdata\n")


if __name__ == "__main__":
    main()

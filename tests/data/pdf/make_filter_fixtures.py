#!/usr/bin/python3
"""Writes encoded stream fixtures made by independent encoders (zlib, base64.a85encode, libtiff
through PIL, and the small LZW and predictor encoders below) into a folder: for each case
NAME.in (the raw stream data), NAME.out (the decoded bytes) and a line "NAME<TAB>dictionary" in
manifest.txt giving the stream dictionary."""
import base64
import io
import random
import sys
import zlib

out_dir = sys.argv[1]
manifest = []
rng = random.Random(1234)


def case(name, dictionary, raw, decoded):
    with open(f"{out_dir}/{name}.in", "wb") as f:
        f.write(raw)
    with open(f"{out_dir}/{name}.out", "wb") as f:
        f.write(decoded)
    manifest.append(f"{name}\t{dictionary}")


def rand_bytes(n):
    return bytes(rng.randrange(256) for _ in range(n))


text = b"".join(b"BT /F1 12 Tf 72 %d Td (Line %d of the page) Tj ET\n" % (700 - i, i) for i in range(2000))
samples = {"text": text, "random": rand_bytes(70000), "zeros": bytes(300000), "one": b"x"}

# Flate through zlib itself, every level.
for name, data in samples.items():
    for level in (0, 1, 6, 9):
        case(f"flate_{name}_{level}", "<< /Filter /FlateDecode >>", zlib.compress(data, level), data)
case("flate_short_name", "<< /Filter /Fl >>", zlib.compress(text), text)

# ASCII85 in its PDF form (the <~ ~> framing), with and without line breaks.
for n in list(range(0, 10)) + [1000]:
    data = rand_bytes(n)
    case(f"a85_{n}", "<< /Filter /ASCII85Decode >>", base64.a85encode(data, adobe=True, wrapcol=72), data)
zero_groups = bytes(8) + b"abc" + bytes(4)
case("a85_zeros", "<< /Filter /A85 >>", base64.a85encode(zero_groups, adobe=True), zero_groups)
case("chain_a85_flate", "<< /Filter [ /ASCII85Decode /FlateDecode ] >>",
     base64.a85encode(zlib.compress(text), adobe=True, wrapcol=64), text)


def lzw_encode(data, early_change=1):
    """PDF LZWDecode: MSB-first codes, 9 to 12 bits, clear 256, end 257."""
    out, acc, nbits = bytearray(), 0, 0

    def put(code, width):
        nonlocal acc, nbits
        acc = (acc << width) | code
        nbits += width
        while nbits >= 8:
            nbits -= 8
            out.append((acc >> nbits) & 0xFF)

    table = {bytes([i]): i for i in range(256)}
    next_code, width = 258, 9
    put(256, width)
    w = b""
    for byte in data:
        wc = w + bytes([byte])
        if wc in table:
            w = wc
            continue
        put(table[w], width)
        table[wc] = next_code
        next_code += 1
        if next_code + early_change > (1 << width) and width < 12:
            width += 1
        if next_code >= 4094:
            put(256, width)
            table = {bytes([i]): i for i in range(256)}
            next_code, width = 258, 9
        w = bytes([byte])
    if w:
        put(table[w], width)
        next_code += 1
        if next_code + early_change > (1 << width) and width < 12:
            width += 1
    put(257, width)
    if nbits:
        out.append((acc << (8 - nbits)) & 0xFF)
    return bytes(out)


for name, data in samples.items():
    if name == "zeros":
        data = data[:50000]
    case(f"lzw_{name}", "<< /Filter /LZWDecode >>", lzw_encode(data), data)
    case(f"lzw_{name}_late", "<< /Filter /LZWDecode /DecodeParms << /EarlyChange 0 >> >>",
         lzw_encode(data, 0), data)

# libtiff's LZW encoder (through PIL): one strip of a gray image.
try:
    from PIL import Image
    pixels = bytes((x * y + x // 3) & 0xFF for y in range(64) for x in range(200))
    buf = io.BytesIO()
    Image.frombytes("L", (200, 64), pixels).save(buf, "TIFF", compression="tiff_lzw", rowsperstrip=64)
    tif = Image.open(io.BytesIO(buf.getvalue()))
    offset, count = tif.tag_v2[273][0], tif.tag_v2[279][0]
    case("lzw_libtiff", "<< /Filter /LZWDecode >>", buf.getvalue()[offset:offset + count], pixels)
except ImportError:
    pass


def packed_rows(columns, colors, bpc, rows):
    width = (columns * colors * bpc + 7) // 8
    return [rand_bytes(width) if r % 3 else bytes([(r * 7 + i) & 0xFF for i in range(width)]) for r in range(rows)]


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def png_filter(rows, bpp):
    out, prev = bytearray(), bytes(len(rows[0]))
    for r, row in enumerate(rows):
        kind = r % 5
        out.append(kind)
        for j, x in enumerate(row):
            a = row[j - bpp] if j >= bpp else 0
            b = prev[j]
            c = prev[j - bpp] if j >= bpp else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            out.append((x - pred) & 0xFF)
        prev = row
    return bytes(out)


def tiff_difference(rows, columns, colors, bpc):
    out = bytearray()
    mask = (1 << bpc) - 1
    for row in rows:
        if bpc >= 8:
            step = bpc // 8
            vals = [int.from_bytes(row[i:i + step], "big") for i in range(0, columns * colors * step, step)]
        else:
            bits = "".join(f"{b:08b}" for b in row)
            vals = [int(bits[i * bpc:(i + 1) * bpc], 2) for i in range(columns * colors)]
        diffs = vals[:colors] + [(vals[i] - vals[i - colors]) & mask for i in range(colors, len(vals))]
        if bpc >= 8:
            out += b"".join(v.to_bytes(bpc // 8, "big") for v in diffs)
        else:
            bits = "".join(f"{v:0{bpc}b}" for v in diffs)
            bits += "0" * (-len(bits) % 8)
            packed = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
            # Padding bits of the row stay as they were.
            out += packed[:-1] + bytes([packed[-1] | (row[-1] & ((1 << (-(columns * colors * bpc) % 8)) - 1))])
    return bytes(out)


for bpc in (1, 2, 4, 8, 16):
    for colors in (1, 3):
        columns = 37
        rows = packed_rows(columns, colors, bpc, 12)
        parms = f"/Colors {colors} /BitsPerComponent {bpc} /Columns {columns}"
        bpp = max(1, (colors * bpc + 7) // 8)
        case(f"png_{bpc}_{colors}", f"<< /Filter /FlateDecode /DecodeParms << /Predictor 15 {parms} >> >>",
             zlib.compress(png_filter(rows, bpp)), b"".join(rows))
        case(f"tiff_{bpc}_{colors}", f"<< /Filter /FlateDecode /DecodeParms << /Predictor 2 {parms} >> >>",
             zlib.compress(tiff_difference(rows, columns, colors, bpc)), b"".join(rows))

rows = packed_rows(10, 4, 8, 9)
case("png_after_lzw", "<< /Filter /LZWDecode /DecodeParms << /Predictor 12 /Colors 4 /Columns 10 >> >>",
     lzw_encode(png_filter(rows, 4)), b"".join(rows))
case("png_short_names", "<< /Filter /Fl /DP << /Predictor 12 /Colors 4 /Columns 10 >> >>",
     zlib.compress(png_filter(rows, 4)), b"".join(rows))
case("ahx", "<< /Filter /ASCIIHexDecode >>", b"48 65\n6c6C 6f7>", b"Hello\x70")
case("rl", "<< /Filter /RunLengthDecode >>", b"\x02abc\xfdz\x00q\x80junk", b"abczzzzq")
case("unknown_filter", "<< /Filter /DCTDecode >>", b"\xff\xd8raw", b"\xff\xd8raw")

with open(f"{out_dir}/manifest.txt", "w") as f:
    f.write("\n".join(manifest) + "\n")

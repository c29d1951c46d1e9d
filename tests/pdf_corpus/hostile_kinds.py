"""Building blocks of costly files, sized by their caller: the hostile set (make_hostile.py) makes
them large, the fuzz seeds (fuzz/make_seeds.py) small. JBIG2 pages coded with the arithmetic coder,
JPEG 2000 codestreams written by hand (any declared size, empty packets: a flat image of a few
bytes), long calculator functions, meshes, and one-page PDFs around them."""
import struct
import zlib

from pdf_objects import pdf_bytes

# ---- JBIG2 ----

# The MQ coder's probability table: Qe, next index after MPS, after LPS, switch.
_MQ_TABLE = [
    (0x5601, 1, 1, 1), (0x3401, 2, 6, 0), (0x1801, 3, 9, 0), (0x0AC1, 4, 12, 0), (0x0521, 5, 29, 0),
    (0x0221, 38, 33, 0), (0x5601, 7, 6, 1), (0x5401, 8, 14, 0), (0x4801, 9, 14, 0), (0x3801, 10, 14, 0),
    (0x3001, 11, 17, 0), (0x2401, 12, 18, 0), (0x1C01, 13, 20, 0), (0x1601, 29, 21, 0), (0x5601, 15, 14, 1),
    (0x5401, 16, 14, 0), (0x5101, 17, 15, 0), (0x4801, 18, 16, 0), (0x3801, 19, 17, 0), (0x3401, 20, 18, 0),
    (0x3001, 21, 19, 0), (0x2801, 22, 19, 0), (0x2401, 23, 20, 0), (0x2201, 24, 21, 0), (0x1C01, 25, 22, 0),
    (0x1801, 26, 23, 0), (0x1601, 27, 24, 0), (0x1401, 28, 25, 0), (0x1201, 29, 26, 0), (0x1101, 30, 27, 0),
    (0x0AC1, 31, 28, 0), (0x09C1, 32, 29, 0), (0x08A1, 33, 30, 0), (0x0521, 34, 31, 0), (0x0441, 35, 32, 0),
    (0x02A1, 36, 33, 0), (0x0221, 37, 34, 0), (0x0141, 38, 35, 0), (0x0111, 39, 36, 0), (0x0085, 40, 37, 0),
    (0x0049, 41, 38, 0), (0x0025, 42, 39, 0), (0x0015, 43, 40, 0), (0x0009, 44, 41, 0), (0x0005, 45, 42, 0),
    (0x0001, 45, 43, 0), (0x5601, 46, 46, 0),
]


class MQEncoder:
    """The adaptive binary arithmetic coder of JBIG2, writing bytes."""

    def __init__(self):
        self.index, self.mps = {}, {}
        self.a, self.c, self.ct, self.b = 0x8000, 0, 12, 0
        self.out = bytearray(b"\0")

    def encode(self, context, bit):
        qe, nmps, nlps, switch = _MQ_TABLE[self.index.get(context, 0)]
        mps = self.mps.get(context, 0)
        self.a -= qe
        if bit == mps:
            if self.a & 0x8000:
                self.c += qe
                return
            if self.a < qe:
                self.a = qe
            else:
                self.c += qe
            self.index[context] = nmps
        else:
            if self.a < qe:
                self.c += qe
            else:
                self.a = qe
            if switch:
                self.mps[context] = 1 - mps
            self.index[context] = nlps
        self._renormalize()

    def finish(self):
        temp = self.c + self.a
        self.c |= 0xFFFF
        if self.c >= temp:
            self.c -= 0x8000
        self.c = (self.c << self.ct) & 0xFFFFFFFF
        self._byte_out()
        self.c = (self.c << self.ct) & 0xFFFFFFFF
        self._byte_out()
        if self.b != 0xFF:
            self._emit(0xFF)
        self._emit(0xAC)
        return bytes(self.out[1:])

    def _emit(self, byte):
        self.out.append(byte)
        self.b = byte

    def _renormalize(self):
        while True:
            self.a = (self.a << 1) & 0xFFFF
            self.c = (self.c << 1) & 0xFFFFFFFF
            self.ct -= 1
            if self.ct == 0:
                self._byte_out()
            if self.a & 0x8000:
                break

    def _byte_out(self):
        if self.b == 0xFF:
            self._emit((self.c >> 20) & 0xFF)
            self.c &= 0xFFFFF
            self.ct = 7
        elif self.c < 0x8000000:
            self._emit((self.c >> 19) & 0xFF)
            self.c &= 0x7FFFF
            self.ct = 8
        else:
            self.b = (self.b + 1) & 0xFF
            self.out[-1] = self.b
            if self.b == 0xFF:
                self.c &= 0x7FFFFFF
                self._emit((self.c >> 20) & 0xFF)
                self.c &= 0xFFFFF
                self.ct = 7
            else:
                self._emit((self.c >> 19) & 0xFF)
                self.c &= 0x7FFFF
                self.ct = 8


def jbig2_segment(number, kind, page, data):
    """A segment header (one-byte page association, nothing referred to) and its data."""
    return struct.pack(">IBBBI", number, kind, 0, page, len(data)) + data


def jbig2_generic_region(rows, x=0, y=0):
    """An immediate lossless generic region of rows (lists of 0/1, 1 black): template 0 with the
    usual adaptive pixels, arithmetic coded."""
    height, width = len(rows), len(rows[0])

    def px(cx, cy):
        return rows[cy][cx] if 0 <= cx < width and cy >= 0 else 0

    coder = MQEncoder()
    for cy in range(height):
        for cx in range(width):
            context = (px(cx - 1, cy) | px(cx - 2, cy) << 1 | px(cx - 3, cy) << 2 | px(cx - 4, cy) << 3 |
                       px(cx + 3, cy - 1) << 4 | px(cx + 2, cy - 1) << 5 | px(cx + 1, cy - 1) << 6 |
                       px(cx, cy - 1) << 7 | px(cx - 1, cy - 1) << 8 | px(cx - 2, cy - 1) << 9 |
                       px(cx - 3, cy - 1) << 10 | px(cx + 2, cy - 2) << 11 | px(cx + 1, cy - 2) << 12 |
                       px(cx, cy - 2) << 13 | px(cx - 1, cy - 2) << 14 | px(cx - 2, cy - 2) << 15)
            coder.encode(context, rows[cy][cx])
    info = struct.pack(">IIIIB", width, height, x, y, 0)
    return info + b"\0" + struct.pack(">8b", 3, -1, -3, -1, 2, -2, -2, -2) + coder.finish()


def jbig2_page_info(width, height, stripe=0):
    """Page information: size (height 0xFFFFFFFF: known at the end), no resolution, striped with
    that largest stripe when stripe is set."""
    return struct.pack(">IIIIBH", width, height, 0, 0, 0, (0x8000 | stripe) if stripe else 0)


def bilevel(width, height):
    """Text-like marks: bars, a frame and a diagonal."""
    return [[1 if (x in (0, width - 1) or y in (0, height - 1) or x == y * width // height or
                   (y // 4 % 3 == 1 and x % 9 < 6)) else 0 for x in range(width)] for y in range(height)]


def jbig2_page(rows, first_segment=0):
    """The embedded stream of one page holding the rows as one generic region."""
    n = first_segment
    return (jbig2_segment(n, 48, 1, jbig2_page_info(len(rows[0]), len(rows))) +
            jbig2_segment(n + 1, 38, 1, jbig2_generic_region(rows)) + jbig2_segment(n + 2, 49, 1, b""))


def jbig2_striped(width, stripe, stripes, region_width=32):
    """A page of unknown height ended stripe by stripe, each stripe holding a small coded region
    at its left edge before its end-of-stripe segment: the page grows with every stripe."""
    region = jbig2_generic_region(bilevel(region_width, stripe))
    out = jbig2_segment(0, 48, 1, jbig2_page_info(width, 0xFFFFFFFF, stripe))
    number = 1
    for k in range(stripes):
        placed = region[:12] + struct.pack(">I", k * stripe) + region[16:]
        out += jbig2_segment(number, 38, 1, placed)
        out += jbig2_segment(number + 1, 50, 1, struct.pack(">I", (k + 1) * stripe - 1))
        number += 2
    return out + jbig2_segment(number, 49, 1, b"")


def jbig2_table_globals():
    """A globals stream of one custom Huffman table (lengths 1, 2, 2 over 0..15 and the two
    range lines): what a globals stream may hold besides symbol dictionaries."""
    flags = (4 - 1) << 4 | (3 - 1) << 1  # HTRS 4 bits, HTPS 3 bits, no OOB
    bits = "001" + "0100" + "010" + "010"
    bits += "0" * (-len(bits) % 8)
    lines = int(bits, 2).to_bytes(len(bits) // 8, "big")
    return jbig2_segment(0, 53, 0, struct.pack(">Bii", flags, 0, 16) + lines)


# ---- JPEG 2000 ----

def j2k_codestream(width, height, components=1, tile=None, levels=5, pad_to=0):
    """A codestream of that declared size in tiles of tile × tile (one tile when None), reversible
    5-3, every packet empty: a flat mid-grey picture in a few bytes per tile. A comment pads it to
    pad_to bytes."""
    tw = th = tile
    if tile is None:
        tw, th = width, height
    siz = struct.pack(">HIIIIIIIIH", 0, width, height, 0, 0, tw, th, 0, 0, components)
    siz += b"\x07\x01\x01" * components
    out = b"\xff\x4f" + b"\xff\x51" + struct.pack(">H", 2 + len(siz)) + siz
    cod = struct.pack(">BBHBBBBBB", 0, 0, 1, 1 if components == 3 else 0, levels, 4, 4, 0, 1)
    out += b"\xff\x52" + struct.pack(">H", 2 + len(cod)) + cod
    qcd = b"\x40" + bytes([8 << 3] * (3 * levels + 1))
    out += b"\xff\x5c" + struct.pack(">H", 2 + len(qcd)) + qcd
    comment_at = len(out)
    tiles_x, tiles_y = -(-width // tw), -(-height // th)
    for t in range(tiles_x * tiles_y):
        packets = 0
        w, h = min(tw, width - (t % tiles_x) * tw), min(th, height - (t // tiles_x) * th)
        for r in range(levels + 1):
            rw, rh = -(-w // (1 << (levels - r))), -(-h // (1 << (levels - r)))
            packets += max(1, -(-rw // 32768)) * max(1, -(-rh // 32768))
        body = b"\xff\x93" + b"\0" * (packets * components)
        out += b"\xff\x90" + struct.pack(">HHIBB", 10, t, 12 + len(body), 0, 1) + body
    out += b"\xff\xd9"
    if pad_to > len(out) + 6:
        text = b"x" * (pad_to - len(out) - 6)
        out = out[:comment_at] + b"\xff\x64" + struct.pack(">HH", 4 + len(text), 1) + text + out[comment_at:]
    return out


# ---- Functions and meshes ----

def calculator(inputs, outputs, operators):
    """A type 4 function of that many inputs and outputs, whose program runs about that many
    operators: a chain of arithmetic on the first input, kept in 0..1, copied to every output."""
    unit = b"dup mul 0.5 add 1 exch div "  # x -> 1 / (x*x + 0.5), stays in 0.67..2
    body = b"pop " * (inputs - 1) + unit * (operators // 6) + b"0.5 mul " + b"dup " * (outputs - 1)
    domain = b" ".join(b"0 1" for _ in range(inputs))
    rng = b" ".join(b"0 1" for _ in range(outputs))
    return (b"<< /FunctionType 4 /Domain [" + domain + b"] /Range [" + rng + b"] >>", b"{ " + body + b"}")


def lattice_mesh(columns, rows):
    """Vertex data of a type 5 mesh (8-bit coordinates over a 0..255 square, one 8-bit t each),
    Flate packed: columns × rows vertices."""
    packer = zlib.compressobj(9)
    data = b""
    for j in range(rows):
        y = j * 255 // max(1, rows - 1)
        data += packer.compress(bytes(b for i in range(columns)
                                      for b in (i * 255 // max(1, columns - 1), y, i % 256)))
    return data + packer.flush()


# ---- Pages ----

def one_page(content, resources=b"<< >>", extra=(), box=b"[0 0 300 200]", compress=False):
    """Catalog, pages and one page of that box; the content is object 4, the extra objects follow
    from 5 (bytes, or (dictionary, data) for a stream)."""
    if compress:
        contents = (b"<< /Filter /FlateDecode >>", zlib.compress(content, 9))
    else:
        contents = (b"<< >>", content)
    return pdf_bytes([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox " + box + b" /Resources " + resources + b" /Contents 4 0 R >>",
        contents,
        *extra,
    ])


def stream_obj(head, data, compress=False):
    """A (dictionary, data) pair for one_page; compressed with Flate when asked."""
    if compress:
        return head[:-2] + b" /Filter /FlateDecode >>", zlib.compress(data, 9)
    return head, data

/*
 * Builds byte-exact Type 1, CFF and OpenType font programs for font tests from option structs.
 * CharString encodes charstring numbers and operators through chained calls. BuildType1 wraps such
 * charstrings, encrypted unless lenIV is negative, into a cleartext header plus an eexec-encrypted
 * Private part. BuildCFF lays a CFF font out in a fixed order and computes every offset before
 * writing, because every DICT integer takes five bytes. WrapOpenType then places a finished CFF
 * blob as the only table of an OpenType file.
 */
#include "pdf/fonts/font_program_builder.h"

#include <charconv>

#include "pdf/fonts/ps_font_program.h"

namespace fonttest {

namespace {

// Big-endian; only the low 16 bits of v are written, since each char cast keeps just the low byte.
void put16(std::string &out, unsigned v) {
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

void put32(std::string &out, std::uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

// Builds a CFF INDEX with 4-byte offsets that start at 1 and end one past the last data byte. An
// empty list yields only the two-byte count 0, with no offSize or offsets. Example: {"ab"} gives
// count 1, offSize 4, offsets 1 and 3, then "ab".
std::string index(const std::vector<std::string> &items) {
    std::string out;
    put16(out, static_cast<unsigned>(items.size()));
    if (items.empty())
        return out;
    out += '\4';
    std::uint32_t offset = 1;
    put32(out, offset);
    for (const auto &item : items)
        put32(out, offset += static_cast<std::uint32_t>(item.size()));
    for (const auto &item : items)
        out += item;
    return out;
}

// DICT operands: every integer as five bytes, so offsets can be patched without moving anything.
std::string dictInt(std::int32_t v) {
    std::string out(1, '\x1d');
    put32(out, static_cast<std::uint32_t>(v));
    return out;
}

// Encodes v as a DICT real: its scientific text maps to nibbles (digits, 10 for '.', 11 for E, 12
// for E-, 14 for minus), then ends with 15 and pads with 15 to whole bytes. Example: 0.5 prints as
// "5e-01", giving nibbles 5 12 0 1 15 15, the bytes 0x5c 0x01 0xff.
std::string dictReal(double v) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific).ptr;
    std::vector<int> nibbles;
    for (const char *p = text; p < end; ++p) {
        if (*p >= '0' && *p <= '9') nibbles.push_back(*p - '0');
        else if (*p == '.') nibbles.push_back(10);
        else if (*p == '-') nibbles.push_back(p > text && p[-1] == 'e' ? -1 : 14);
        else if (*p == 'e') nibbles.push_back(p[1] == '-' ? 12 : 11);
        else if (*p == '+') continue;
    }
    std::vector<int> clean;
    for (int n : nibbles)
        if (n >= 0)
            clean.push_back(n);
    clean.push_back(15);
    if (clean.size() % 2)
        clean.push_back(15);
    std::string out(1, '\x1e');
    for (std::size_t i = 0; i < clean.size(); i += 2)
        out += static_cast<char>(clean[i] << 4 | clean[i + 1]);
    return out;
}

// Codes from 1200 up stand for two-byte escape operators: 1207 becomes 12 then 7.
std::string op(int code) {
    return code >= 1200 ? std::string{'\x0c', static_cast<char>(code - 1200)} : std::string(1, static_cast<char>(code));
}

}  // namespace

// Picks the shortest charstring number form: one byte v+139 for -107..107, two bytes led by
// 247..250 or 251..254 for magnitudes 108..1131, else 28 plus 16 bits in Type 2 or 255 plus 32
// bits otherwise. Example: 500 gives 392/256+247 = 248, then 392%256 = 136.
CharString &CharString::n(int v) {
    if (v >= -107 && v <= 107) {
        bytes_ += static_cast<char>(v + 139);
    } else if (v >= 108 && v <= 1131) {
        bytes_ += static_cast<char>((v - 108) / 256 + 247);
        bytes_ += static_cast<char>((v - 108) % 256);
    } else if (v >= -1131 && v <= -108) {
        bytes_ += static_cast<char>((-v - 108) / 256 + 251);
        bytes_ += static_cast<char>((-v - 108) % 256);
    } else if (type_ == 2) {
        bytes_ += '\x1c';
        put16(bytes_, static_cast<std::uint16_t>(v));
    } else {
        bytes_ += '\xff';
        put32(bytes_, static_cast<std::uint32_t>(v));
    }
    return *this;
}

CharString &CharString::op(int code) {
    bytes_ += static_cast<char>(code);
    return *this;
}

CharString &CharString::esc(int code) {
    bytes_ += '\x0c';
    bytes_ += static_cast<char>(code);
    return *this;
}

CharString &CharString::raw(const std::string &bytes) {
    bytes_ += bytes;
    return *this;
}

// Type 1 encryption with the 52845/22719 constants, run over randomBytes filler 'x' bytes placed
// ahead of plain. Each cipher byte feeds the next key state, so the filler changes every later
// byte. A zero or negative count adds no filler.
std::string EncryptType1(std::uint16_t key, const std::string &plain, int randomBytes) {
    std::string out;
    std::uint16_t r = key;
    const std::string input = std::string(static_cast<std::size_t>(randomBytes > 0 ? randomBytes : 0), 'x') + plain;
    for (const char c : input) {
        const auto cipher = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ (r >> 8));
        r = static_cast<std::uint16_t>((cipher + r) * 52845u + 22719u);
        out += static_cast<char>(cipher);
    }
    return out;
}

// The eexec section defines the RD, ND and NP procedures under the names given in the options.
// Each Subr and glyph is written as its byte count, the RD name, one space, then the binary data.
Type1Program BuildType1(const Type1Options &o) {
    Type1Program program;
    program.clear = "%!PS-AdobeFont-1.0: Test 001\n/FontDirectory /Test known {/Test findfont dup /UniqueID known} if\n"
                    "11 dict begin\n/FontName /Test def\n/FontMatrix " + o.fontMatrix + " readonly def\n"
                    "/FontBBox {-10 -20 1000 900} readonly def\n";
    program.clear += o.encoding == "StandardEncoding" ? "/Encoding StandardEncoding def\n"
                                                       : "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n" +
                                                             o.encoding + "readonly def\n";
    program.clear += "currentdict end\ncurrentfile eexec\r";
    // A negative lenIV leaves charstrings unencrypted; otherwise lenIV filler bytes are prepended
    // under the charstring key.
    const auto charString = [&](const std::string &plain) {
        return o.lenIV < 0 ? plain : EncryptType1(pdf::kCharStringKey, plain, o.lenIV);
    };
    std::string priv = "dup /Private 8 dict dup begin\n/" + o.rd + " {string currentfile exch readstring pop} executeonly def\n/" +
                       o.nd + " {noaccess def} executeonly def\n/" + o.np + " {noaccess put} executeonly def\n";
    if (o.writeLenIV)
        priv += "/lenIV " + std::to_string(o.lenIV) + " def\n";
    priv += "/Subrs " + std::to_string(o.subrs.size()) + " array\n";
    for (const auto &[number, plain] : o.subrs) {
        const std::string data = charString(plain);
        priv += "dup " + std::to_string(number) + " " + std::to_string(data.size()) + " " + o.rd + " " + data + " " + o.np + "\n";
    }
    // A non-negative charStringsCount replaces the glyph count as the declared dict size, so the
    // two can disagree.
    priv += o.nd + "\n2 index /CharStrings " +
            std::to_string(o.charStringsCount >= 0 ? o.charStringsCount : static_cast<int>(o.glyphs.size())) +
            " dict dup begin\n";
    for (const auto &glyph : o.glyphs) {
        const std::string data = charString(glyph.charString);
        priv += "/" + glyph.name + " " + std::to_string(data.size()) + " " + o.rd + " " + data + " " + o.nd + "\n";
    }
    priv += "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\nmark currentfile closefile\n";
    // The whole Private part is eexec-encrypted with four leading filler bytes; it follows the
    // cleartext, which ends with "currentfile eexec".
    program.encrypted = EncryptType1(pdf::kEexecKey, priv, 4);
    return program;
}

std::string BuildCFF(const CFFOptions &o) {
    const std::size_t glyphs = o.glyphs.size();
    // Glyph 0 is not listed, so the charset covers glyphs from 1 on; format 0 lists one SID per
    // glyph.
    std::string charset(1, static_cast<char>(o.charsetFormat));
    if (o.charsetFormat == 0) {
        for (std::size_t g = 1; g < glyphs; ++g)
            put16(charset, static_cast<unsigned>(o.glyphs[g].sid));
    } else {
        // One range per glyph keeps the test in control of every id.
        for (std::size_t g = 1; g < glyphs; ++g) {
            put16(charset, static_cast<unsigned>(o.glyphs[g].sid));
            if (o.charsetFormat == 1)
                charset += '\0';
            else
                put16(charset, 0);
        }
    }
    // FDSelect format 0: one FD index byte per glyph, glyph 0 included.
    std::string fdSelect(1, '\0');
    for (const auto &glyph : o.glyphs)
        fdSelect += static_cast<char>(glyph.fd);
    std::vector<std::string> charStrings;
    for (const auto &glyph : o.glyphs)
        charStrings.push_back(glyph.charString);
    const std::string charStringsIndex = index(charStrings);
    const std::string localSubrs = index(o.localSubrs);
    std::string encoding;
    if (!o.encodingCodes.empty()) {
        // Encoding format 0: a format byte 0, a count byte, then each code as one byte.
        encoding = {'\0', static_cast<char>(o.encodingCodes.size())};
        for (const int code : o.encodingCodes)
            encoding += static_cast<char>(code);
    }
    // FontMatrix is [scale 0 skew scale 0 0] and is written only for a nonzero scale; a zero skew
    // stays a five-byte integer.
    const std::string skew = o.fontMatrixSkew != 0 ? dictReal(o.fontMatrixSkew) : dictInt(0);
    const std::string matrix = o.fontMatrixScale != 0 ? dictReal(o.fontMatrixScale) + dictInt(0) + skew +
                                                            dictReal(o.fontMatrixScale) + dictInt(0) + dictInt(0) + op(1207)
                                                      : std::string();
    // Private DICT: Subrs right behind it.
    const auto privateDict = [&](bool withSubrs) {
        // The Subrs offset counts from the Private DICT's start, so it equals the DICT's own size.
        // The first pass, with offset 0, measures that size: 6 bytes, five for the integer and one
        // for op 19. Fixed-width integers keep the size the same on the second pass.
        std::string d = withSubrs ? dictInt(0) + op(19) : std::string();
        if (withSubrs)
            d = dictInt(static_cast<std::int32_t>(d.size())) + op(19);
        return d;
    };
    const std::string priv = privateDict(!o.localSubrs.empty());
    const int fds = o.cid ? o.fdCount : 0;

    // Header: version 1.0, header size 4, offset size 4, followed by a Name INDEX holding the one
    // font name.
    std::string head = std::string("\1\0\4\4", 4) + index({"Test"});
    const auto build = [&](std::int32_t charsetAt, std::int32_t charStringsAt, std::int32_t privateAt, std::int32_t fdArrayAt,
                           std::int32_t fdSelectAt) {
        std::string top;
        // ROS refers to SIDs 391 and 392, the first two String INDEX entries after the 391
        // standard strings, with supplement 0.
        if (o.cid)
            top += dictInt(391) + dictInt(392) + dictInt(0) + op(1230);
        top += matrix + dictInt(charsetAt) + op(15) + dictInt(charStringsAt) + op(17);
        if (!encoding.empty())
            top += dictInt(charsetAt + static_cast<std::int32_t>(charset.size())) + op(16);
        if (o.cid)
            top += dictInt(fdArrayAt) + op(1236) + dictInt(fdSelectAt) + op(1237);
        else
            top += dictInt(static_cast<std::int32_t>(priv.size())) + dictInt(privateAt) + op(18);
        return top;
    };
    std::vector<std::string> strings = o.strings;
    // CID fonts need at least two strings for those ROS SIDs; a shorter list is replaced
    // wholesale.
    if (o.cid && strings.size() < 2)
        strings = {"Adobe", "Identity"};
    const std::string tail = index(strings) + index(o.globalSubrs);
    // Every DICT integer takes five bytes, so a Top DICT built with zero offsets is as long as the
    // final one, which fixes every offset before anything is written.
    const std::size_t topSize = index({build(0, 0, 0, 0, 0)}).size();
    // File order: header, Top INDEX, String and Global Subrs INDEXes, charset, encoding, FDSelect
    // (CID only), CharStrings, FDArray (CID only), Private DICT, local Subrs.
    const std::size_t charsetAt = head.size() + topSize + tail.size();
    const std::size_t fdSelectAt = charsetAt + charset.size() + encoding.size();
    const std::size_t charStringsAt = fdSelectAt + (o.cid ? fdSelect.size() : 0);
    const std::size_t fdArrayAt = charStringsAt + charStringsIndex.size();
    std::vector<std::string> fdDicts(static_cast<std::size_t>(fds));
    // The FDArray size is measured with placeholder dicts of the same shape as the real ones.
    const std::size_t fdArraySize = index(std::vector<std::string>(fdDicts.size(), dictInt(0) + dictInt(0) + op(18))).size();
    // Without CID no FDArray is written, so the Private DICT starts where the FDArray would have
    // begun.
    const std::size_t privateAt = o.cid ? fdArrayAt + fdArraySize : fdArrayAt;
    std::string out = head + index({build(static_cast<std::int32_t>(charsetAt), static_cast<std::int32_t>(charStringsAt),
                                          static_cast<std::int32_t>(privateAt), static_cast<std::int32_t>(fdArrayAt),
                                          static_cast<std::int32_t>(fdSelectAt))}) +
                      tail + charset + encoding + (o.cid ? fdSelect : std::string()) + charStringsIndex;
    if (o.cid) {
        // Every font dict shares one Private DICT and its Subrs.
        for (auto &fd : fdDicts)
            fd = dictInt(static_cast<std::int32_t>(priv.size())) + dictInt(static_cast<std::int32_t>(privateAt)) + op(18);
        out += index(fdDicts);
    }
    // Local Subrs follow only when the Private DICT points at them, matching the flag passed to
    // privateDict.
    out += priv + (o.localSubrs.empty() ? std::string() : localSubrs);
    return out;
}

// Writes an sfnt header with one table: numTables 1, searchRange 16, entrySelector and rangeShift
// 0, then a single "CFF " record whose checksum is written as zero. The data begins at 28, the
// 12-byte header plus one 16-byte table record.
std::string WrapOpenType(const std::string &cff) {
    std::string out = "OTTO";
    put16(out, 1);
    put16(out, 16);
    put16(out, 0);
    put16(out, 0);
    out += "CFF ";
    put32(out, 0);
    put32(out, 28);
    put32(out, static_cast<std::uint32_t>(cff.size()));
    return out + cff;
}

}  // namespace fonttest

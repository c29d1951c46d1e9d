/*
 * Reads a CFF font program, bare or as the "CFF " table of an OpenType font or collection, into
 * charstrings, subroutines, an encoding and font matrices, and answers glyph lookups by name.
 * LoadCFF picks the table and keeps its bytes alive, in owner_ or in copy_; LoadCFFTables walks
 * the header, the Name, Top DICT, String and Global Subr INDEXes, then the charset, encoding,
 * FDSelect and FDArray. The subroutine lists are string_views into those bytes. GetCharString sets
 * currentFD_, which GetLocalSubr reads to choose the font dict's subroutines, so a glyph's
 * charstring must be fetched before its local subrs.
 */
#include "pdf/fonts/cff_decoder.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "pdf/base/byte_reader.h"
#include "pdf/fonts/standard_font_data.h"

namespace pdf {

namespace {

// Operands past this count for one operator are dropped.
constexpr int kMaxDictOperands = 48;

// DICT operators: one byte, or 1200 plus the byte after an escape (12).
enum : int {
    opCharset = 15, opEncoding = 16, opCharStrings = 17, opPrivate = 18, opSubrs = 19,
    opFontMatrix = 1207, opROS = 1230, opFDArray = 1236, opFDSelect = 1237,
};

using TCFFDict = std::map<int, std::vector<double>>;

// INDEX: count, offset size, count + 1 offsets, then the items; offsets are bounded by the data.
std::vector<std::string_view> ReadCFFIndex(std::string_view cff, std::size_t &pos) {
    // The reader starts at pos; on return pos is past the INDEX, or at the end of the data when it
    // is malformed.
    ByteReader r(cff, pos);
    std::vector<std::string_view> items;
    const std::uint16_t count = r.u16();
    // An empty INDEX is just its two count bytes, with no offset size.
    if (count == 0) {
        pos = r.pos();
        return items;
    }
    const int offSize = r.u8();
    // Jumping pos to the end makes every later INDEX read as empty.
    if (offSize < 1 || offSize > 4 || static_cast<std::size_t>(count + 1) * offSize > r.remaining()) {
        pos = cff.size();
        return items;
    }
    const std::size_t offsetsAt = r.pos();
    // Offsets count from 1 at the byte before the item data, hence the -1: count 2, offSize 1,
    // offsets at 3 take bytes 3 to 5, dataBase is 5, and offset 1 is byte 6.
    const std::size_t dataBase = offsetsAt + static_cast<std::size_t>(count + 1) * offSize - 1;
    std::uint32_t previous = r.offset(offSize);
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t next = r.offset(offSize);
        // Clamping keeps each item inside the data: an offset past the end gives an empty or
        // shortened item, and an end below its start an empty one.
        const std::size_t start = std::min<std::size_t>(dataBase + previous, cff.size());
        const std::size_t end = std::clamp<std::size_t>(dataBase + next, start, cff.size());
        items.push_back(cff.substr(start, end - start));
        previous = next;
    }
    pos = std::min<std::size_t>(dataBase + previous, cff.size());
    return items;
}

// A DICT as operator -> operands; a real number is written in nibbles.
TCFFDict ParseCFFDict(std::string_view data) {
    TCFFDict dict;
    std::vector<double> operands;
    ByteReader r(data);
    while (!r.atEnd()) {
        const int b0 = r.u8();
        // Bytes 0 to 21 are operators; the operands gathered since the previous operator go to it,
        // and a repeated operator replaces its earlier operands.
        if (b0 <= 21) {
            const int op = b0 == 12 ? 1200 + r.u8() : b0;
            dict[op] = operands;
            operands.clear();
            continue;
        }
        double value = 0;
        // 28 is a 16-bit signed operand, 29 a 32-bit one.
        if (b0 == 28) {
            value = r.s16();
        } else if (b0 == 29) {
            value = r.s32();
        } else if (b0 == 30) {
            // Nibbles 0xE2 0xA2 0x5F spell "-2.25"; nibble 13 adds nothing.
            std::string text;
            for (bool done = false; !done && !r.atEnd();) {
                const int byte = r.u8();
                for (const int nibble : {byte >> 4, byte & 15}) {
                    if (nibble <= 9) text += static_cast<char>('0' + nibble);
                    else if (nibble == 10) text += '.';
                    else if (nibble == 11) text += 'E';
                    else if (nibble == 12) text += "E-";
                    else if (nibble == 14) text += '-';
                    else if (nibble == 15) { done = true; break; }
                }
            }
            // Text that from_chars cannot read leaves the operand 0.
            std::from_chars(text.data(), text.data() + text.size(), value);
        } else if (b0 >= 32 && b0 <= 246) {
            // Example: 139 is 0, 32 is -107.
            value = b0 - 139;
        } else if (b0 >= 247 && b0 <= 250) {
            // Example: 247 0 is 108, 250 255 is 1131.
            value = (b0 - 247) * 256 + r.u8() + 108;
        } else if (b0 >= 251 && b0 <= 254) {
            // Example: 251 0 is -108.
            value = -(b0 - 251) * 256 - r.u8() - 108;
        } else {
            // Bytes 22 to 27, 31 and 255 are skipped and push no operand.
            continue;
        }
        if (operands.size() < kMaxDictOperands)
            operands.push_back(value);
    }
    return dict;
}

// The last operand is taken, so for a two-operand operator it is the second; fallback when the
// operator is absent or has no operands.
double dictNumber(const TCFFDict &dict, int op, double fallback) {
    const auto found = dict.find(op);
    return found != dict.end() && !found->second.empty() ? found->second.back() : fallback;
}

bool dictOffset(const TCFFDict &dict, int op, std::size_t limit, std::size_t &offset) {
    // The -1 fallback makes an absent operator fail; a fractional offset is truncated.
    const double v = dictNumber(dict, op, -1);
    if (v < 0 || v >= static_cast<double>(limit))
        return false;
    offset = static_cast<std::size_t>(v);
    return true;
}

// The FontMatrix of a DICT; false when it has none (or one that does not scale x).
bool fontMatrix(const TCFFDict &dict, TPDFMatrix &m) {
    const auto found = dict.find(opFontMatrix);
    // Exactly six operands are needed.
    if (found == dict.end() || found->second.size() != 6 || found->second[0] == 0)
        return false;
    const auto &v = found->second;
    m = {v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

// In thousandths of the em, as the decoder draws outlines.
TPDFMatrix perMille(TPDFMatrix m) {
    for (double *v : {&m.a, &m.b, &m.c, &m.d, &m.e, &m.f})
        *v *= 1000;
    return m;
}

// The "CFF " table of an OpenType font (the first face of a collection), or the data itself
// when it is a bare CFF.
std::string_view unwrapOpenType(std::string_view data) {
    std::size_t start = 0;
    // A collection stores the offset of its first face at byte 12.
    if (data.substr(0, 4) == "ttcf") {
        ByteReader header(data, 12);
        start = header.u32();
        if (start >= data.size())
            return {};
    }
    // Data that is not OTTO is taken as a bare CFF and returned unchanged.
    if (data.substr(start, 4) != "OTTO")
        return data;
    ByteReader r(data, start + 4);
    const int numTables = r.u16();
    // Skips searchRange, entrySelector and rangeShift.
    r.skip(6);
    for (int i = 0; i < numTables && !r.atEnd(); ++i) {
        const std::string_view tag = r.take(4);
        // The checksum is skipped.
        r.u32();
        const std::uint32_t offset = r.u32(), length = r.u32();
        // substr clamps a length running past the data to its end.
        if (tag == "CFF " && offset < data.size())
            return data.substr(offset, length);
    }
    // An OpenType font without a "CFF " table gives empty data, which LoadCFF rejects.
    return {};
}

// String ids below 391 are the standard strings; 391 and up index the String INDEX, e.g. 393 is
// strings[2]. Negative or out of range gives an empty name.
std::string CFFStringOfSID(int sid, const std::vector<std::string_view> &strings) {
    if (sid < 0)
        return {};
    if (sid < 391)
        return fontdata::kCFFStandardStrings[sid];
    const std::size_t index = static_cast<std::size_t>(sid - 391);
    return index < strings.size() ? std::string(strings[index]) : std::string();
}

// The string id (or CID) of every glyph by the charset at that offset; 0 is the predefined
// ISOAdobe charset, 1 and 2 the expert ones.
std::vector<int> readCharset(std::string_view cff, std::size_t charset, std::size_t glyphCount) {
    // Ids default to 0, and GID 0 is never read from a charset.
    std::vector<int> ids(glyphCount, 0);
    if (charset == 0) {
        // The predefined ISOAdobe charset is handled as GID g having id g.
        for (std::size_t g = 0; g < glyphCount; ++g)
            ids[g] = static_cast<int>(g);
    } else if (charset <= 2) {
        const std::uint16_t *table = charset == 1 ? fontdata::kCFFExpertCharset : fontdata::kCFFExpertSubsetCharset;
        const std::size_t size = charset == 1 ? fontdata::kCFFExpertCharsetSize : fontdata::kCFFExpertSubsetCharsetSize;
        // The expert tables list ids from GID 1.
        for (std::size_t g = 1; g < glyphCount && g - 1 < size; ++g)
            ids[g] = table[g - 1];
    } else {
        ByteReader r(cff, charset);
        const int format = r.u8();
        if (format == 0) {
            // Format 0: one 16-bit id per glyph.
            for (std::size_t g = 1; g < glyphCount && !r.atEnd(); ++g)
                ids[g] = r.u16();
        } else if (format == 1 || format == 2) {
            // Formats 1 and 2: ranges of a first id and a count left (a byte in 1, 16 bits in 2);
            // first 100, left 2 gives 100, 101, 102. Ranges stop at glyphCount.
            for (std::size_t g = 1; g < glyphCount && !r.atEnd();) {
                const int first = r.u16();
                const int left = format == 1 ? r.u8() : r.u16();
                for (int k = 0; k <= left && g < glyphCount; ++k)
                    ids[g++] = first + k;
            }
        }
    }
    return ids;
}

// The encoding stored at that offset: codes name the glyphs from GID 1 on.
void readEncoding(std::string_view cff, std::size_t offset, const std::vector<std::string> &glyphNames,
                  const std::vector<std::string_view> &strings, TGlyphNames &encoding) {
    const std::size_t glyphCount = glyphNames.size();
    // Codes the data do not name stay .notdef.
    encoding.fill(".notdef");
    ByteReader r(cff, offset);
    const int format = r.u8();
    std::size_t gid = 1;
    // The low seven bits are the format; the high bit announces supplements.
    if ((format & 0x7F) == 0) {
        const int count = r.u8();
        // Codes for GIDs beyond glyphCount are still read, keeping the reader in step, but
        // ignored.
        for (int i = 0; i < count; ++i, ++gid)
            if (const int code = r.u8(); gid < glyphCount)
                encoding[code] = glyphNames[gid];
    } else if ((format & 0x7F) == 1) {
        const int ranges = r.u8();
        for (int i = 0; i < ranges; ++i) {
            // Example: first 65, left 2 give codes 65, 66 and 67 to the next three GIDs.
            const int first = r.u8(), left = r.u8();
            for (int k = 0; k <= left; ++k, ++gid)
                if (first + k < 256 && gid < glyphCount)
                    encoding[first + k] = glyphNames[gid];
        }
    }
    // Supplements give further codes to glyphs named by string id.
    if (format & 0x80) {
        const int count = r.u8();
        for (int i = 0; i < count; ++i) {
            const int code = r.u8();
            encoding[code] = CFFStringOfSID(r.u16(), strings);
        }
    }
}

// The font dict of each glyph of a CID-keyed font; formats other than 0 and 3 give all 0.
std::vector<std::int32_t> readFDSelect(std::string_view cff, std::size_t offset, std::size_t glyphCount) {
    std::vector<std::int32_t> fdSelect(glyphCount, 0);
    ByteReader r(cff, offset);
    const int format = r.u8();
    if (format == 0) {
        // Format 0: one font dict byte per glyph.
        for (auto &fd : fdSelect)
            fd = r.u8();
    } else if (format == 3) {
        // Format 3: a range count, then pairs of first GID and font dict, ended by a sentinel GID;
        // each range runs up to the next first, so first 0, fd 1, next 10 gives GIDs 0 to 9 dict
        // 1.
        const int ranges = r.u16();
        int first = r.u16();
        for (int i = 0; i < ranges && !r.atEnd(); ++i) {
            const int fd = r.u8();
            const int next = r.u16();
            for (int g = first; g < next && g < static_cast<int>(fdSelect.size()); ++g)
                fdSelect[g] = fd;
            first = next;
        }
    }
    return fdSelect;
}
}  // namespace

TPDFCFFDecoder::TPDFCFFDecoder() = default;

TPDFCFFDecoder::~TPDFCFFDecoder() = default;

std::optional<std::size_t> TPDFCFFDecoder::glyphOf(const std::string &name, bool byNumber) const {
    // rfind from 0 tests for the prefix.
    const bool cid = name.rfind("CID:", 0) == 0, gid = name.rfind("GID:", 0) == 0;
    std::size_t number = 0;
    const bool numbered = (cid || gid) && [&] {
        const auto [end, error] = std::from_chars(name.data() + 4, name.data() + name.size(), number);
        // The number must be present and fill the rest of the name; "CID:12x" is not numbered.
        return error == std::errc() && end == name.data() + name.size() && name.size() > 4;
    }();
    if (isCIDFont_) {
        // Glyphs are named by CID ("GID:" counting as "CID:" when asked), found through the charset.
        if (!numbered || (gid && !byNumber))
            return std::nullopt;
        // The binary search relies on cidGlyphs_ being sorted by CID with one entry each, as
        // LoadCFFTables leaves it.
        const auto at = std::lower_bound(cidGlyphs_.begin(), cidGlyphs_.end(), number,
                                         [](const auto &entry, std::size_t c) { return entry.first < c; });
        if (at == cidGlyphs_.end() || at->first != number)
            return std::nullopt;
        return at->second;
    }
    // An exact name match is tried first, so a glyph really named "GID:5" wins over index 5.
    if (const auto found = glyphIndex_.find(name); found != glyphIndex_.end())
        return found->second;
    // A name-keyed program in a CIDFontType0 holds the glyph of "GID:" at that index.
    if (byNumber && gid && numbered && number < charStrings_.size())
        return number;
    return std::nullopt;
}

bool TPDFCFFDecoder::GetCharString(const std::string &name, std::string &data) {
    // A composite font's glyphs come as "GID:" and the CID: a CID-keyed program names them by
    // CID, a name-keyed one (in a CIDFontType0) holds them at that index.
    const auto glyph = glyphOf(name, true);
    // Resetting currentFD_ makes later local subrs come from the Top DICT's Private DICT.
    if (!glyph) {
        data.clear();
        currentFD_ = -1;
        return false;
    }
    data = charStrings_[*glyph];
    // A glyph without an FDSelect entry gets -1, so GetLocalSubr uses subrs_. An empty charstring,
    // such as the .notdef added empty, also returns false.
    currentFD_ = *glyph < fdSelect_.size() ? fdSelect_[*glyph] : -1;
    return !data.empty();
}

TPDFMatrix TPDFCFFDecoder::GlyphMatrix(const std::string &name) const {
    // byNumber is false, so in a CID-keyed font a "GID:" name resolves to nothing and falls back
    // to fontMatrix_.
    const auto glyph = glyphOf(name, false);
    if (glyph && *glyph < fdSelect_.size()) {
        const auto fd = static_cast<std::size_t>(fdSelect_[*glyph]);
        if (fd < fdMatrix_.size())
            return fdMatrix_[fd];
    }
    return fontMatrix_;
}

bool TPDFCFFDecoder::LoadCFF(std::string_view data, std::shared_ptr<const void> owner) {
    // An OpenType wrapper carries the CFF as its "CFF " table.
    std::string_view cff = unwrapOpenType(data);
    // With an owner, its buffer holds the bytes the views point into; without one, the CFF is
    // copied into copy_ and read from there.
    owner_ = std::move(owner);
    if (!owner_) {
        copy_.assign(cff);
        cff = copy_;
    }
    // Four bytes are the least a CFF header holds.
    return cff.size() >= 4 && LoadCFFTables(cff);
}

bool TPDFCFFDecoder::LoadCFFTables(std::string_view cff) {
    // Byte 2 of the header is its size; the Name INDEX after it is read only to be skipped.
    std::size_t pos = std::max<std::size_t>(4, static_cast<std::uint8_t>(cff[2]));
    ReadCFFIndex(cff, pos);  // font names
    const auto topDicts = ReadCFFIndex(cff, pos);
    const auto strings = ReadCFFIndex(cff, pos);
    const auto globals = ReadCFFIndex(cff, pos);
    globalSubrs_.assign(globals.begin(), globals.end());
    if (topDicts.empty())
        return false;
    // A CFF with several fonts keeps the last one's data.
    const TCFFDict top = ParseCFFDict(topDicts.back());
    // A ROS operator marks a CID-keyed font.
    isCIDFont_ = top.contains(opROS);
    TPDFMatrix topMatrix;
    const bool hasTopMatrix = fontMatrix(top, topMatrix);
    fontMatrix_ = hasTopMatrix ? perMille(topMatrix) : TPDFMatrix{};

    // Private holds size then offset; Subrs is relative to the Private DICT's start, so Private 40
    // 1000 with Subrs 40 puts the INDEX at 1040. The size is clamped to the data left.
    const auto readSubrs = [&](const TCFFDict &dict, std::vector<std::string_view> &out) {
        const auto found = dict.find(opPrivate);
        out.clear();
        if (found == dict.end() || found->second.size() != 2 || found->second[0] <= 0 || found->second[1] < 0 ||
            found->second[1] >= cff.size())
            return;
        const auto privateAt = static_cast<std::size_t>(found->second[1]);
        const auto privateSize = static_cast<std::size_t>(std::min<double>(found->second[0], cff.size() - privateAt));
        const TCFFDict priv = ParseCFFDict(cff.substr(privateAt, privateSize));
        const double subrs = dictNumber(priv, opSubrs, -1);
        // A Subrs offset of 0 or less, or one past the data, leaves the list empty.
        if (subrs <= 0 || privateAt + subrs >= cff.size())
            return;
        std::size_t at = privateAt + static_cast<std::size_t>(subrs);
        const auto items = ReadCFFIndex(cff, at);
        out.assign(items.begin(), items.end());
    };

    ClearGlyphs();
    std::size_t at = 0;
    std::vector<std::string_view> glyphs;
    // Offset 0 is the header, so CharStrings there count as absent.
    if (dictOffset(top, opCharStrings, cff.size(), at) && at > 0)
        glyphs = ReadCFFIndex(cff, at);
    const std::size_t glyphCount = glyphs.size();
    ReserveGlyphs(glyphCount);

    std::size_t charset = 0;
    // A missing Charset operator and offset 0 both select ISOAdobe; offsets 1 and 2 select the
    // expert tables.
    const bool predefinedStandard = !dictOffset(top, opCharset, cff.size(), charset) || charset == 0;
    const std::vector<int> ids = readCharset(cff, predefinedStandard ? 0 : charset, glyphCount);
    // GID 0 of the predefined standard charset stays empty, so .notdef draws nothing. A
    // CID-keyed font's glyphs are found by CID, not by name: its tens of thousands of names are
    // not indexed.
    cidGlyphs_.clear();
    for (std::size_t g = 0; g < glyphCount; ++g) {
        if (predefinedStandard && g == 0) {
            AddGlyphView(".notdef", {});
            continue;
        }
        if (isCIDFont_) {
            AddGlyphView("CID:" + std::to_string(ids[g]), glyphs[g], false);
            cidGlyphs_.emplace_back(static_cast<std::uint32_t>(ids[g]), static_cast<std::uint32_t>(g));
        } else {
            AddGlyphView(CFFStringOfSID(ids[g], strings), glyphs[g]);
        }
    }
    // The first glyph of a CID stays, as the first name did.
    std::stable_sort(cidGlyphs_.begin(), cidGlyphs_.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    cidGlyphs_.erase(std::unique(cidGlyphs_.begin(), cidGlyphs_.end(),
                                 [](const auto &a, const auto &b) { return a.first == b.first; }),
                     cidGlyphs_.end());

    // Encoding (simple fonts only).
    std::size_t encoding = 0;
    const bool hasEncoding = dictOffset(top, opEncoding, cff.size(), encoding);
    // Only offsets above 1 are read from the data; a missing Encoding or offset 0 gives
    // StandardEncoding.
    if (!isCIDFont_ && glyphCount > 0) {
        if (!hasEncoding || encoding == 0)
            GetEncodingGlyphNames(StandardEncoding, encoding_);
        else if (encoding > 1)
            readEncoding(cff, encoding, charStringNames_, strings, encoding_);
    }

    fdSelect_.clear();
    fdSubrs_.clear();
    fdMatrix_.clear();
    if (isCIDFont_) {
        std::size_t select = 0;
        if (dictOffset(top, opFDSelect, cff.size(), select))
            fdSelect_ = readFDSelect(cff, select, charStringNames_.size());
        std::size_t fdArray = 0;
        if (dictOffset(top, opFDArray, cff.size(), fdArray)) {
            // Each font dict adds one entry to fdSubrs_ and one to fdMatrix_ in FDArray order, so
            // an FDSelect value indexes both.
            for (const auto fontDict : ReadCFFIndex(cff, fdArray)) {
                const TCFFDict fd = ParseCFFDict(fontDict);
                fdSubrs_.emplace_back();
                readSubrs(fd, fdSubrs_.back());
                // The glyph matrix of a font dict is its own followed by the Top DICT's.
                TPDFMatrix fdMatrix, product{0.001, 0, 0, 0.001, 0, 0};
                const bool hasFdMatrix = fontMatrix(fd, fdMatrix);
                if (hasFdMatrix && hasTopMatrix)
                    MatrixMultiply(product, fdMatrix, topMatrix);
                else if (hasFdMatrix || hasTopMatrix)
                    product = hasFdMatrix ? fdMatrix : topMatrix;
                fdMatrix_.push_back(perMille(product));
            }
        }
    }
    // A CID-keyed font's default matrix is that of font dict 0.
    if (isCIDFont_ && !fdMatrix_.empty())
        fontMatrix_ = fdMatrix_.front();
    // The Top DICT's own subrs are read for both kinds of font; they serve whenever currentFD_ is
    // -1.
    readSubrs(top, subrs_);
    return true;
}

bool TPDFCFFDecoder::GetLocalSubr(int index, std::string_view &data) const {
    const std::vector<std::string_view> *list = &subrs_;
    // currentFD_ comes from the last GetCharString; a font dict past fdSubrs_ gives no list and
    // every lookup fails. index is used as given, with no bias added here.
    if (currentFD_ >= 0)
        list = static_cast<std::size_t>(currentFD_) < fdSubrs_.size() ? &fdSubrs_[currentFD_] : nullptr;
    if (!list || index < 0 || static_cast<std::size_t>(index) >= list->size()) {
        data = {};
        return false;
    }
    data = (*list)[index];
    return true;
}

bool TPDFCFFDecoder::GetGlobalSubr(int index, std::string_view &data) const {
    // An index out of range clears data and returns false.
    if (index < 0 || static_cast<std::size_t>(index) >= globalSubrs_.size()) {
        data = {};
        return false;
    }
    data = globalSubrs_[index];
    return true;
}

}  // namespace pdf

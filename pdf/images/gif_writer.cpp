/*
 * Turns a rendered page into a GIF87a file. TColorQuantizer builds an octree of the page's
 * colours, folds it down to 256 leaves row by row, averages each leaf into a palette entry, and
 * maps every pixel to an entry through TFastColorLookup. SaveToStream writes the header, one image
 * descriptor with its local palette, and then the indexes through TGIFEncoder, which packs LZW
 * codes of growing width least significant bit first into TGIFStream's length-prefixed sub-blocks.
 * THashTable maps a prefix code and a next byte to the code for both. SetBitmap fills the image
 * that SaveToStream writes.
 */
#include "pdf/images/gif_writer.h"

#include <cstdlib>

#include "platform/exceptions.h"

namespace pdf {

// Sums are 64-bit: a white A4 page at 300 DPI adds 8.7 million times 255.
struct TColorQuantizer::TOctreeNode {
    // A leaf is either a node at depth colorBits_ or an inner node that ReduceTree folded into
    // one.
    bool IsLeaf = false;
    std::int64_t PixelCount = 0, RedSum = 0, GreenSum = 0, BlueSum = 0;
    TOctreeNode *Next = nullptr;
    std::array<std::unique_ptr<TOctreeNode>, 8> Children;
    int PaletteIndex = -1;
};

TColorQuantizer::TColorQuantizer(int maxColors, int colorBits) : maxColors_(maxColors), colorBits_(colorBits) {}

// Defined here, where TOctreeNode is complete, so that unique_ptr can delete the tree.
TColorQuantizer::~TColorQuantizer() = default;

void TColorQuantizer::AddColor(std::unique_ptr<TOctreeNode> &slot, int r, int g, int b, int depth,
                               std::int64_t count)
{
    // Iterative descent: the tree is at most colorBits + 1 levels deep.
    std::unique_ptr<TOctreeNode> *at = &slot;
    for (;;) {
        if (!*at) {
            *at = std::make_unique<TOctreeNode>();
            TOctreeNode *node = at->get();
            // Nodes at the last depth are leaves; every other new node is pushed onto its depth's
            // list, where ReduceTree finds it.
            if (depth == colorBits_) {
                node->IsLeaf = true;
                ++leafCount_;
            } else {
                node->Next = reducibleNodes_[depth];
                reducibleNodes_[depth] = node;
            }
        }
        TOctreeNode *node = at->get();
        if (node->IsLeaf) {
            node->PixelCount += count;
            // The sums grow by channel times count, so a run counts as that many pixels.
            node->RedSum += r * count;
            node->GreenSum += g * count;
            node->BlueSum += b * count;
            return;
        }
        int mask = 0x80 >> depth, shift = 7 - depth;
        // One bit of each channel picks the child, red weighing 4: at depth 0, r 0x80, g 0x00 and
        // b 0xFF give 4 + 0 + 1 = 5.
        int index = ((r & mask) >> shift) * 4 + ((g & mask) >> shift) * 2 + ((b & mask) >> shift);
        at = &node->Children[index];
        ++depth;
    }
}

bool TColorQuantizer::ReduceTree()
{
    int depth = colorBits_ - 1;
    // The deepest level with an unfolded node goes first; the search stops at depth 0 whether or
    // not its list holds a node.
    while (depth > 0 && !reducibleNodes_[depth])
        --depth;
    // As the deeper lists are empty, every child here is already a leaf, so its sums are whole and
    // dropping it loses no subtree.
    TOctreeNode *node = reducibleNodes_[depth];
    if (!node)
        return false;
    reducibleNodes_[depth] = node->Next;
    int children = 0;
    for (auto &child : node->Children) {
        if (!child)
            continue;
        node->PixelCount += child->PixelCount;
        node->RedSum += child->RedSum;
        node->GreenSum += child->GreenSum;
        node->BlueSum += child->BlueSum;
        child.reset();
        ++children;
    }
    node->IsLeaf = true;
    // The children's leaves become one: three children take leafCount_ down by 2, and a single
    // child leaves it unchanged.
    leafCount_ += 1 - children;
    return true;
}

void TColorQuantizer::MakePalette(TOctreeNode *node, TIndexedBitmap &out)
{
    if (!node)
        return;
    if (node->IsLeaf) {
        // Leaves past 256 get no entry and keep PaletteIndex -1.
        if (out.ColorCount >= 256)
            return;
        node->PaletteIndex = out.ColorCount;
        // Each entry is the mean colour of its leaf's pixels; a leaf only exists once a run of at
        // least one pixel reached it, so PixelCount is not 0.
        out.Palette[out.ColorCount++] = {static_cast<std::uint8_t>(node->RedSum / node->PixelCount),
                                         static_cast<std::uint8_t>(node->GreenSum / node->PixelCount),
                                         static_cast<std::uint8_t>(node->BlueSum / node->PixelCount), 0};
        return;
    }
    // Children are visited in index order 0 to 7, so the palette follows the octree's bit order.
    for (auto &child : node->Children)
        MakePalette(child.get(), out);
}

TIndexedBitmap TColorQuantizer::Quantize(const TPDFBitmap &bitmap)
{
    TIndexedBitmap out;
    out.Width = bitmap.Width();
    out.Height = bitmap.Height();
    for (int y = 0; y < out.Height; ++y) {
        const std::uint8_t *row = bitmap.Row(y);
        // Runs of one colour go in at once: the sums are the same, and pages are mostly runs.
        for (int x = 0; x < out.Width;) {
            // Four bytes a pixel, blue first; a run takes in the next pixels whose first three
            // bytes match.
            const std::uint8_t *p = row + x * 4;
            int run = 1;
            while (x + run < out.Width && p[run * 4] == p[0] && p[run * 4 + 1] == p[1] && p[run * 4 + 2] == p[2])
                ++run;
            AddColor(tree_, p[2], p[1], p[0], 0, run);
            x += run;
        }
        // Folding after each row keeps the tree near maxColors_ leaves while it is built; the loop
        // also ends when ReduceTree finds nothing to fold.
        while (leafCount_ > maxColors_ && ReduceTree()) {
        }
    }
    // An empty bitmap leaves tree_ empty, and MakePalette then adds no entry.
    MakePalette(tree_.get(), out);

    TFastColorLookup lookup(out.Palette);
    // One index byte a pixel, rows from the top, no padding.
    out.Indexes.resize(static_cast<std::size_t>(out.Width) * out.Height);
    std::uint8_t *dest = out.Indexes.data();
    for (int y = 0; y < out.Height; ++y) {
        const std::uint8_t *p = bitmap.Row(y);
        for (int x = 0; x < out.Width; ++x, p += 4)
            *dest++ = lookup.Lookup(p[2], p[1], p[0]);
    }
    return out;
}

TFastColorLookup::TFastColorLookup(const TGIFPalette &palette) : entries_(palette), inverseTable_(32768, -1)
{
    for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
        const auto &e = entries_[i];
        // The cube index takes the top five bits of each channel, blue highest, over 32 × 32 × 32
        // = 32768 cubes; when two entries share a cube, the first keeps it.
        auto &slot = inverseTable_[(e.Blue >> 3) * 1024 + (e.Green >> 3) * 32 + (e.Red >> 3)];
        if (slot == -1)
            slot = static_cast<std::int16_t>(i);
    }
}

std::uint8_t TFastColorLookup::Lookup(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    auto &slot = inverseTable_[(b >> 3) * 1024 + (g >> 3) * 32 + (r >> 3)];
    // A hit returns what the cube holds, whether an entry seeded it or an earlier miss filled it.
    if (slot != -1)
        return static_cast<std::uint8_t>(slot);
    // The starting distance lies above the largest possible sum, 3 × 255 = 765, so some entry
    // always wins; ties keep the lower index.
    int best = 0, bestDistance = 0x30000;
    for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
        const auto &e = entries_[i];
        int distance = std::abs(e.Red - r) + std::abs(e.Green - g) + std::abs(e.Blue - b);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    // The answer for this pixel is kept for its whole cube, so later pixels in that cube get it
    // without a search.
    slot = static_cast<std::int16_t>(best);
    return static_cast<std::uint8_t>(best);
}

namespace {

// Data sub-blocks: a length byte (1 to 255) and that many bytes.
class TGIFStream {
public:
    explicit TGIFStream(std::string &out) : out_(out) {}
    ~TGIFStream() { Flush(); }
    TGIFStream(const TGIFStream &) = delete;
    TGIFStream &operator=(const TGIFStream &) = delete;

    void PutByte(std::uint8_t b)
    {
        // A full block goes out at once, so count_ never runs past the array.
        block_[count_++] = b;
        if (count_ == 255)
            Flush();
    }

private:
    void Flush()
    {
        // An empty buffer writes nothing, since a zero length byte would end the image data.
        if (count_ == 0)
            return;
        out_.push_back(static_cast<char>(count_));
        out_.append(reinterpret_cast<const char *>(block_.data()), count_);
        count_ = 0;
    }

    std::string &out_;
    std::array<std::uint8_t, 255> block_{};
    int count_ = 0;
};

// Open-addressed LZW code table of 8009 slots (a prime). Probing doubles the slot modulo 8009,
// which cycles through 4004 slots; at most 3837 codes are ever held, so an empty slot is always
// reached.
class THashTable {
public:
    static constexpr int kSlots = 8009;
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    THashTable() { Clear(); }
    void Clear() { slots_.fill(kEmpty); }

    void Insert(std::uint32_t key, int code)
    {
        int h = FirstSlot(key);
        while (!IsEmpty(slots_[h]))
            h = NextSlot(h);
        // The code takes the low 12 bits and the key the upper 20.
        slots_[h] = (key << 12) | (static_cast<std::uint32_t>(code) & 0xFFF);
    }

    int Find(std::uint32_t key) const
    {
        for (int h = FirstSlot(key);; h = NextSlot(h)) {
            std::uint32_t v = slots_[h];
            if (IsEmpty(v))
                return -1;
            // The key is held whole in the top 20 bits, so a match is exact.
            if ((v >> 12) == key)
                return static_cast<int>(v & 0xFFF);
        }
    }

private:
    // A key is a prefix code (at most 4094, the last code inserted) shifted by 8 with a byte, so
    // at most 0xFFEFF: its top 20 bits never come to all ones, and only untouched slots read as
    // empty.
    static bool IsEmpty(std::uint32_t v) { return (v >> 12) == 0xFFFFF; }
    static int FirstSlot(std::uint32_t key) { return static_cast<int>((key ^ (key >> 4)) % kSlots); }
    static int NextSlot(int h)
    {
        // This is 2·h − 8009 brought into range, the double of h modulo 8009: h 5000 gives 1991,
        // which is 10000 mod 8009; h 0, whose double would stay 0, goes to 8008.
        int next = h != 0 ? h - (kSlots - h) : h - 1;
        return next < 0 ? next + kSlots : next;
    }

    std::array<std::uint32_t, kSlots> slots_;
};

class TGIFEncoder {
public:
    TGIFEncoder(std::string &out, int bitsPerPixel, const std::uint8_t *data, int width, int height)
        : stream_(out), data_(data), width_(width), height_(height)
    {
        // Code sizes below 2 are raised to 2, so a 1-bit image still gets codes of at least 3
        // bits.
        if (bitsPerPixel < 2)
            bitsPerPixel = 2;
        initialCodeBits_ = bitsPerPixel + 1;
        // The code size byte goes straight to out, ahead of every sub-block, as stream_ holds
        // nothing yet.
        out.push_back(static_cast<char>(bitsPerPixel));
        codeBits_ = initialCodeBits_;
        maxCode_ = (1 << codeBits_) - 1;
        // Codes below clearCode_ are the pixel values themselves; with 8 bits, clear is 256, end
        // 257 and the first free code 258.
        clearCode_ = 1 << bitsPerPixel;
        eofCode_ = clearCode_ + 1;
        freeEntry_ = clearCode_ + 2;
        pixelsLeft_ = static_cast<std::int64_t>(width) * height;
    }

    void Encode()
    {
        // An empty or missing image still gets its end code.
        if (data_ && width_ > 0 && height_ > 0)
            Compress();
        OutputCode(eofCode_);
    }

private:
    void OutputCode(int code)
    {
        // The new code goes above the bucketBits_ bits still pending, which the mask keeps; at
        // most 7 pending bits plus a 12-bit code fit in 32 bits.
        bucket_ = (static_cast<std::uint32_t>(code) << bucketBits_) | (bucket_ & ((1u << bucketBits_) - 1));
        bucketBits_ += codeBits_;
        while (bucketBits_ >= 8) {
            stream_.PutByte(static_cast<std::uint8_t>(bucket_));
            bucket_ >>= 8;
            bucketBits_ -= 8;
        }
        if (code == eofCode_) {
            // After the end code the last partial byte goes out too, its high bits zero.
            while (bucketBits_ > 0) {
                stream_.PutByte(static_cast<std::uint8_t>(bucket_));
                bucket_ >>= 8;
                bucketBits_ -= 8;
            }
        }
        // After each code the width grows once freeEntry_ passes the largest code it holds: at 9
        // bits, freeEntry_ 512 moves to 10 bits. At 12 bits maxCode_ is 4096, which freeEntry_
        // never passes, so the width stays 12.
        if (freeEntry_ > maxCode_ || clearFlag_) {
            if (clearFlag_) {
                codeBits_ = initialCodeBits_;
                maxCode_ = (1 << codeBits_) - 1;
                clearFlag_ = false;
            } else {
                ++codeBits_;
                maxCode_ = codeBits_ == 12 ? 4096 : (1 << codeBits_) - 1;
            }
        }
    }

    void ClearTable()
    {
        // The flag is set first, so the clear code is written at the current width and the width
        // returns to its start only after it.
        clearFlag_ = true;
        OutputCode(clearCode_);
        table_.Clear();
        freeEntry_ = clearCode_ + 2;
    }

    void Compress()
    {
        // The data opens with a clear code and an empty table.
        ClearTable();
        const std::uint8_t *cursor = data_;
        // The first pixel starts the string; the loop then takes the other width × height − 1
        // pixels.
        int prefix = *cursor++;
        while (--pixelsLeft_ > 0) {
            int p = *cursor++;
            std::uint32_t key = (static_cast<std::uint32_t>(prefix) << 8) | static_cast<std::uint32_t>(p);
            int code = table_.Find(key);
            // A known string grows by this pixel and no code is written yet.
            if (code >= 0) {
                prefix = code;
                continue;
            }
            OutputCode(prefix);
            prefix = p;
            // Once code 4094 is given out, a clear code goes out and the table restarts instead of
            // taking the new string.
            if (freeEntry_ > 4094) {
                ClearTable();
            } else {
                table_.Insert(key, freeEntry_);
                ++freeEntry_;
            }
        }
        // The string still pending at the end goes out before the end code.
        OutputCode(prefix);
    }

    TGIFStream stream_;
    const std::uint8_t *data_;
    int width_, height_;
    int initialCodeBits_ = 0, codeBits_ = 0, maxCode_ = 0;
    int clearCode_ = 0, eofCode_ = 0, freeEntry_ = 0;
    std::uint32_t bucket_ = 0;
    int bucketBits_ = 0;
    std::int64_t pixelsLeft_ = 0;
    bool clearFlag_ = false;
    THashTable table_;
};

void PutWord(std::string &out, int value)
{
    // Low byte first: 640 is written as 0x80, 0x02.
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace

void EncodeGIFImage(std::string &out, int bitsPerPixel, const std::uint8_t *data, int width, int height)
{
    {
        TGIFEncoder encoder(out, bitsPerPixel, data, width, height);
        encoder.Encode();
    }  // the sub-block stream writes its last block here
    // The zero byte after the last sub-block ends the image data.
    out.push_back('\0');
}

void TPDFGIFWriter::SetBitmap(const TPDFBitmap &bitmap)
{
    // At most 256 colours from an octree eight levels deep, one level per bit of each channel.
    TColorQuantizer quantizer(256, 8);
    image_ = quantizer.Quantize(bitmap);
}

void TPDFGIFWriter::SaveToStream(std::string &out) const
{
    if (image_.Width > 65535 || image_.Height > 65535)
        throw platform::EArgumentError("GIF images are at most 65535 pixels wide and high; this page is " +
                                       std::to_string(image_.Width) + " x " + std::to_string(image_.Height));
    // Room for the header and palette, under 800 bytes, and about half a byte of coded data a
    // pixel; the string still grows past it if needed.
    out.reserve(out.size() + 800 + image_.Indexes.size() / 2);
    out.append("GIF87a");
    PutWord(out, image_.Width);
    PutWord(out, image_.Height);
    // The screen flags set no global colour table, so the local table after the descriptor colours
    // the image; the background and aspect bytes follow as 0.
    out.push_back(static_cast<char>(0x70));
    out.push_back('\0');
    out.push_back('\0');
    // 0x2C opens the image descriptor, placed at 0, 0 and as large as the screen.
    out.push_back(static_cast<char>(0x2C));
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, image_.Width);
    PutWord(out, image_.Height);
    // Local table flag set with size field 7, so 2^(7+1) = 256 entries follow, matching the 256
    // palette entries written below.
    out.push_back(static_cast<char>(0x87));
    // Entries past ColorCount are written as zeros, that is black.
    for (const auto &e : image_.Palette) {
        out.push_back(static_cast<char>(e.Red));
        out.push_back(static_cast<char>(e.Green));
        out.push_back(static_cast<char>(e.Blue));
    }
    // Code size 8, matching one index byte a pixel.
    EncodeGIFImage(out, 8, image_.Indexes.data(), image_.Width, image_.Height);
    // ';' ends the file.
    out.push_back(';');
}

}  // namespace pdf

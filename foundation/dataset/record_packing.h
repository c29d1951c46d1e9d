#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// How a stored record keeps the values of a record buffer. The buffer gives every field the room
// of its longest value (a FILENAME of size 255 takes 257 bytes); a stored record packs each field
// definition in order into only what its value holds:
//   fixed-width value:  the presence byte and the value bytes, as in the buffer
//   text value:         0 (null) | 1, then the text's length (LEB128) and its bytes
//   blob value:         the text's length (LEB128) and its bytes
// A list of 100 000 file rows then costs a few megabytes instead of tens. Fixed values keep their
// width so that every field up to the first text sits at a known place: a search by the first
// text field of a record reads it without walking.
class TRecordPacking {
public:
    enum class TKind : std::uint8_t { Fixed, Text, Blob };
    struct TSlot {
        TKind Kind;
        std::uint32_t Offset;  // data area: the presence byte; the value follows it
        std::uint32_t Width;   // value width in the data area (0 for blobs)
        int BlobIndex;         // blobs: the string slot; -1 otherwise
        std::uint32_t Lead;    // packed: where this value starts, up to the first text or blob
    };
    // A field's stored value without unpacking the record: text and blob values as their text,
    // fixed values as their bytes; empty when null.
    struct TValue {
        bool Present;
        std::string_view Bytes;
    };

    void Clear();
    void Add(TKind kind, std::uint32_t offset, std::uint32_t width, int blobIndex);
    int Count() const { return static_cast<int>(slots_.size()); }
    const TSlot &Slot(int index) const { return slots_[static_cast<std::size_t>(index)]; }

    // Replaces out with the packed form of a buffer's data area and string slots.
    void Pack(const std::uint8_t *data, const std::string *strings, std::vector<std::uint8_t> &out) const;
    // Fills every field of a buffer's data area (unused bytes zeroed) and its string slots. A
    // record never written (no bytes) reads as all null.
    void Unpack(std::span<const std::uint8_t> packed, std::uint8_t *data, std::string *strings) const;

    // The value of field definition `index` in packed bytes. Inline: searches call it once per
    // record.
    TValue Find(std::span<const std::uint8_t> packed, int index) const {
        if (packed.empty())
            return {false, {}};
        const int from = index < firstVariable_ ? index : firstVariable_;
        const std::uint8_t *p = packed.data() + slots_[static_cast<std::size_t>(from)].Lead;
        for (int i = from;; ++i) {
            const Decoded v = decode(slots_[static_cast<std::size_t>(i)], p);
            if (i == index)
                return {v.present, std::string_view(reinterpret_cast<const char *>(v.bytes), v.size)};
            p = v.next;
        }
    }

private:
    // One packed value: where its bytes are and where the next value starts.
    struct Decoded {
        bool present;
        const std::uint8_t *bytes;
        std::size_t size;
        const std::uint8_t *next;
    };

    static std::size_t getLength(const std::uint8_t *&p) {
        std::size_t n = 0;
        for (unsigned shift = 0;; shift += 7) {
            const std::uint8_t b = *p++;
            n |= static_cast<std::size_t>(b & 0x7F) << shift;
            if (b < 0x80)
                return n;
        }
    }

    static Decoded decode(const TSlot &slot, const std::uint8_t *p) {
        switch (slot.Kind) {
        case TKind::Fixed: return {p[0] != 0, p + 1, slot.Width, p + 1 + slot.Width};
        case TKind::Text:
            if (*p++ == 0)
                return {false, p, 0, p};
            break;
        case TKind::Blob: break;
        }
        const std::size_t size = getLength(p);
        return {true, p, size, p + size};
    }

    std::vector<TSlot> slots_;
    int firstVariable_ = 0;       // the first text or blob slot (the count when there is none)
    std::uint32_t fixedLead_ = 0;  // packed bytes of the fixed slots before it
};

}  // namespace foundation

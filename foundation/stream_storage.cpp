/*
 * Stores named values as UTF-16 names with raw little-endian bytes, in the order written, and
 * serializes them to the length-prefixed wire format. Every writer goes through add, which skips
 * empty names and rejects a name already present. Every reader goes through find, a linear search
 * by exact UTF-16 name, and then checks the byte length its type needs. LoadFromBytes parses into
 * a local list and replaces the entries only when the whole input checks out.
 */
#include "foundation/stream_storage.h"

#include "foundation/utf16.h"

#include <algorithm>
#include <bit>
#include <unordered_set>

namespace foundation {

namespace {

// These are the wire sizes of the u32 name length and the u64 value length.
constexpr std::size_t NameLengthSize = 4;
constexpr std::size_t ValueLengthSize = 8;

template <typename T>
void appendLE(std::vector<std::uint8_t> &out, T value) {
    // Least significant byte first, whatever the host's byte order; widening to 64 bits first lets
    // one template serve 16-, 32- and 64-bit values.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

template <typename T>
T readLE(const std::uint8_t *p) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= std::uint64_t(p[i]) << (8 * i);
    return static_cast<T>(value);
}

// Two bytes per UTF-16 code unit, low byte first.
std::vector<std::uint8_t> utf16Bytes(std::u16string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 2);
    for (const char16_t u : text)
        appendLE<std::uint16_t>(out, u);
    return out;
}

std::u16string utf16FromBytes(std::span<const std::uint8_t> bytes) {
    // An odd last byte is ignored; ReadString refuses odd sizes before this point, and
    // LoadFromBytes only passes even name lengths.
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(readLE<std::uint16_t>(&bytes[2 * i]));
    return text;
}

}  // namespace

void TStreamStorage::add(std::string_view name, std::vector<std::uint8_t> value) {
    // An empty name stores nothing and raises nothing; LoadFromBytes likewise refuses zero-length
    // names.
    if (name.empty())
        return;
    // find makes one pass over the entries, so each add is linear in the number of values.
    if (find(name))
        throw EStreamStorageError("Value with name \"" + std::string(name) + "\" already exists");
    entries_.push_back({utf16::FromUtf8(name), std::move(value)});
}

const std::vector<std::uint8_t> *TStreamStorage::find(std::string_view name) const {
    // Names are compared code unit by code unit, so names that differ only in case are different
    // names.
    const std::u16string key = utf16::FromUtf8(name);
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.name == key; });
    return it == entries_.end() ? nullptr : &it->value;
}

void TStreamStorage::WriteString(std::string_view name, std::string_view value) {
    // An empty string stores nothing, so it reads back as "", exactly like an absent value.
    if (!value.empty())
        add(name, utf16Bytes(utf16::FromUtf8(value)));
}

void TStreamStorage::WriteInteger(std::string_view name, std::int32_t value) {
    std::vector<std::uint8_t> bytes;
    // Negative values go as two's complement: -1 is stored as FF FF FF FF and read back as -1.
    appendLE<std::uint32_t>(bytes, static_cast<std::uint32_t>(value));
    add(name, std::move(bytes));
}

void TStreamStorage::WriteBoolean(std::string_view name, bool value) { add(name, {std::uint8_t(value ? 1 : 0)}); }

void TStreamStorage::WriteDateTime(std::string_view name, platform::TDateTime value) {
    std::vector<std::uint8_t> bytes;
    // Storing the double's bit pattern brings the value back exactly.
    appendLE<std::uint64_t>(bytes, std::bit_cast<std::uint64_t>(value));
    add(name, std::move(bytes));
}

void TStreamStorage::WriteStream(std::string_view name, std::span<const std::uint8_t> value) {
    if (!value.empty())
        add(name, std::vector<std::uint8_t>(value.begin(), value.end()));
}

std::string TStreamStorage::ReadString(std::string_view name) const {
    const auto *value = find(name);
    // An odd byte count cannot be UTF-16 and reads as absent.
    if (!value || value->size() % 2 != 0)
        return {};
    return utf16::ToUtf8(utf16FromBytes(*value));
}

std::int32_t TStreamStorage::ReadInteger(std::string_view name) const {
    const auto *value = find(name);
    // Only a 4-byte value counts; since nothing on the wire tells kinds apart, a two-character
    // string, also 4 bytes long, would read as a number.
    if (!value || value->size() != 4)
        return 0;
    return static_cast<std::int32_t>(readLE<std::uint32_t>(value->data()));
}

bool TStreamStorage::ReadBoolean(std::string_view name) const {
    const auto *value = find(name);
    // Any non-zero byte reads as true.
    return value && value->size() == 1 && (*value)[0] != 0;
}

platform::TDateTime TStreamStorage::ReadDateTime(std::string_view name) const {
    const auto *value = find(name);
    if (!value || value->size() != 8)
        return 0;
    return std::bit_cast<double>(readLE<std::uint64_t>(value->data()));
}

std::vector<std::uint8_t> TStreamStorage::ReadStream(std::string_view name) const {
    const auto *value = find(name);
    return value ? *value : std::vector<std::uint8_t>{};
}

bool TStreamStorage::Exists(std::string_view name) const { return find(name) != nullptr; }

std::vector<std::uint8_t> TStreamStorage::SaveToBytes() const {
    std::vector<std::uint8_t> out;
    for (const Entry &e : entries_) {
        const auto name = utf16Bytes(e.name);
        // The name length counts bytes, two per code unit: "DPI" holding an integer takes 4 + 6 +
        // 8 + 4 = 22 bytes.
        appendLE<std::uint32_t>(out, static_cast<std::uint32_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        appendLE<std::uint64_t>(out, e.value.size());
        out.insert(out.end(), e.value.begin(), e.value.end());
    }
    return out;
}

void TStreamStorage::LoadFromBytes(std::span<const std::uint8_t> bytes) {
    std::vector<Entry> entries;
    std::unordered_set<std::u16string> names;
    std::size_t pos = 0;
    // pos is captured by reference, so the message names the offset reached when the check failed.
    const auto fail = [&](const char *what) {
        throw EStreamStorageError(std::string("Named values damaged at byte ") + std::to_string(pos) + ": " + what);
    };
    while (pos < bytes.size()) {
        // Each check ensures enough bytes remain before the subtraction in the next one, so
        // bytes.size() - pos never wraps below zero.
        if (bytes.size() - pos < NameLengthSize)
            fail("truncated name length");
        const std::uint32_t nameLength = readLE<std::uint32_t>(&bytes[pos]);
        // An empty or odd name length cannot hold a UTF-16 name.
        if (nameLength == 0 || nameLength % 2 != 0)
            fail("bad name length");
        if (nameLength > bytes.size() - pos - NameLengthSize)
            fail("name runs past the end");
        pos += NameLengthSize;
        std::u16string name = utf16FromBytes(bytes.subspan(pos, nameLength));
        pos += nameLength;
        if (bytes.size() - pos < ValueLengthSize)
            fail("truncated value length");
        const std::uint64_t valueLength = readLE<std::uint64_t>(&bytes[pos]);
        // This is compared before the narrowing cast below, so a length beyond the bytes left
        // fails here instead of wrapping.
        if (valueLength > bytes.size() - pos - ValueLengthSize)
            fail("value runs past the end");
        pos += ValueLengthSize;
        // The duplicate check comes after the value length is read, so for a repeated name the
        // reported offset is the start of its value.
        if (!names.insert(name).second)
            fail("name occurs twice");
        const auto value = bytes.subspan(pos, static_cast<std::size_t>(valueLength));
        entries.push_back({std::move(name), std::vector<std::uint8_t>(value.begin(), value.end())});
        pos += static_cast<std::size_t>(valueLength);
    }
    // This is reached only when every entry parsed; a throw above leaves entries_ untouched, and
    // empty input gives an empty set.
    entries_ = std::move(entries);
}

void TStreamStorage::SaveToStream(platform::TStream &stream) const {
    const std::vector<std::uint8_t> bytes = SaveToBytes();
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TStreamStorage::LoadFromStream(platform::TStream &stream) {
    // The remaining stream bytes come back as a std::string, and the span views its characters as
    // unsigned bytes.
    const std::string bytes = stream.ReadRest();
    LoadFromBytes({reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()});
}

}  // namespace foundation

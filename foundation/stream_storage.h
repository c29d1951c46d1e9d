#pragma once

#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// Raised for a second value under one name and for bytes that are no well-formed set.
class EStreamStorageError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// A set of named values that serializes to bytes: job results, and the requests and replies
// between the explorer and the render server. Each entry is
//   name length (u32 LE, bytes) | name (UTF-16LE) | value length (u64 LE) | value
// with no kind on the wire: the reader asks by name and by the type it expects, and a value
// whose length does not fit that type reads as absent. Names are compared exactly and occur
// once; an absent name reads as the empty string, 0, false or an empty block.
class TStreamStorage {
public:
    // Writers. An empty name, an empty string or an empty block stores nothing; a name already
    // present raises EStreamStorageError "Value with name "<name>" already exists".
    void WriteString(std::string_view name, std::string_view value);  // UTF-8 here, UTF-16LE stored
    void WriteInteger(std::string_view name, std::int32_t value);
    void WriteBoolean(std::string_view name, bool value);
    void WriteDateTime(std::string_view name, platform::TDateTime value);  // the double's 8 LE bytes
    void WriteStream(std::string_view name, std::span<const std::uint8_t> value);

    std::string ReadString(std::string_view name) const;
    std::int32_t ReadInteger(std::string_view name) const;
    bool ReadBoolean(std::string_view name) const;
    platform::TDateTime ReadDateTime(std::string_view name) const;
    std::vector<std::uint8_t> ReadStream(std::string_view name) const;

    bool Exists(std::string_view name) const;
    int Count() const { return static_cast<int>(entries_.size()); }
    void Clear() { entries_.clear(); }

    // The wire bytes of the whole set, entries in the order written.
    std::vector<std::uint8_t> SaveToBytes() const;
    // Replaces the content with the set in bytes. Every length is checked against the bytes
    // left; malformed input raises EStreamStorageError and leaves the set as it was.
    void LoadFromBytes(std::span<const std::uint8_t> bytes);
    // The same through a stream: writes at its position; reads from its position to its end.
    void SaveToStream(platform::TStream &stream) const;
    void LoadFromStream(platform::TStream &stream);

    bool operator==(const TStreamStorage &) const = default;

private:
    struct Entry {
        std::u16string name;
        std::vector<std::uint8_t> value;
        bool operator==(const Entry &) const = default;
    };

    void add(std::string_view name, std::vector<std::uint8_t> value);
    const std::vector<std::uint8_t> *find(std::string_view name) const;

    std::vector<Entry> entries_;
};

}  // namespace foundation

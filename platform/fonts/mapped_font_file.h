#pragma once

// An installed font file mapped into memory read-only: the large CJK collections are read only
// where a face's tables and the glyphs drawn lie, and their pages are shared with every other
// process that maps them.

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class TMappedFontFile {
    struct Key {
        explicit Key() = default;
    };

public:
    // The mapped file; nullptr when it is no plain file, is empty or cannot be mapped.
    static std::shared_ptr<const TMappedFontFile> Open(const std::string &path);
    ~TMappedFontFile();
    TMappedFontFile(const TMappedFontFile &) = delete;
    TMappedFontFile &operator=(const TMappedFontFile &) = delete;

    std::string_view Bytes() const { return {static_cast<const char *>(data_), size_}; }

    // Made by Open only.
    TMappedFontFile(Key, const void *data, std::size_t size) : data_(data), size_(size) {}

private:
    const void *data_;
    std::size_t size_;
};

}  // namespace platform

#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ocr/page_pictures.h"
#include "platform/dib.h"

// The pages of a picture file (PNG, JPEG, each page of a TIFF), measured from their headers before
// anything is decoded and decoded one at a time, so that a small file claiming a huge picture, or
// a TIFF of thousands of pages, never takes more memory than one page is allowed.
namespace ocr {

inline constexpr int kUnknownDpi = 200;  // pictures that carry no resolution

// The most pixels of one page: an A3 page scanned at 600 dpi (7016 x 9922).
inline constexpr std::int64_t kMaxPagePixels = std::int64_t{7016} * 9922;

class TPicturePages {
public:
    // Reads the headers of at most maxPages + 1 pages: a TIFF's directory chain is followed no
    // further, so a caller refusing more than maxPages learns of it before anything is decoded, and
    // a chain of millions of directories is not walked. Raises platform::Exception naming the file
    // and the reason: no PNG, JPEG or TIFF picture, unreadable, no page, or a page larger than
    // kMaxPagePixels.
    explicit TPicturePages(std::string path, int maxPages = std::numeric_limits<int>::max() - 1);

    int Count() const { return static_cast<int>(pages_.size()); }
    // Decodes page index alone, with its resolution (kUnknownDpi when it names none). Raises
    // platform::Exception.
    platform::Dib Load(int index) const;
    // Where page index came from when the file is a JPEG (page_pictures.h): the file's bytes for a
    // picture stored unchanged, else the quality it was stored at; nothing for other files, or a
    // file that no longer holds the picture measured.
    TPictureSource Source(int index, bool unchanged) const;

private:
    struct Page {
        std::uint64_t directory = 0;  // a TIFF page's directory offset
        int width = 0, height = 0;
    };
    std::string path_;
    bool tiff_ = false;
    bool jpeg_ = false;
    std::vector<Page> pages_;
};

}  // namespace ocr

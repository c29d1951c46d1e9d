#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QImage>

#include "scan/isolated_read.h"

// Separator sheets in a feeder batch: a page with a barcode or patch code T ends one document and
// starts the next; the sheet itself is left out, and a barcode's text may name the document.
namespace scan {

using TSeparatorKinds = std::uint8_t;
inline constexpr TSeparatorKinds skNone = 0;
inline constexpr TSeparatorKinds skPatchT = 1;   // bit 0
inline constexpr TSeparatorKinds skBarcode = 2;  // bit 1

struct TSeparatorSheet {
    bool Found = false;
    std::string Text;  // the barcode's text (UTF-8); empty for patch code T
};

// The text of the first barcode on the page (any of the common linear and matrix codes, in any
// of the four turns); nothing when it has none, or when the reader fails on the page (it runs in
// a child process: a reader that aborts or hangs costs the page its barcode, never the program).
// end (optional) tells how the read ended.
std::optional<std::string> ReadBarcode(const QImage &page, TIsolatedEnd *end = nullptr);

// Whether the page is a separator sheet of the kinds asked for; patch code T is looked for first,
// as it is found in a fraction of a barcode's time. dpi: the page's resolution.
TSeparatorSheet FindSeparatorSheet(const QImage &page, int dpi, TSeparatorKinds kinds);

}  // namespace scan

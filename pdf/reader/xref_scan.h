#pragma once

#include <cstdint>
#include <vector>

namespace platform {
class TStream;
}

namespace pdf {

// What one pass over a damaged file finds: the "N G obj" headers, the "trailer" keywords and the
// places where object texts must end. The table of a file whose cross-reference data cannot be
// trusted is rebuilt from it. Headers inside stream data (between "stream" and "endstream") are not
// objects; when a stream never ends, the first header after it ends it.
struct TXrefScan {
    enum Flag : std::uint8_t { fObjStm = 1, fXRef = 2, fCatalog = 4 };
    struct Object {
        std::int32_t num = 0;
        std::int32_t generation = 0;
        std::int64_t offset = 0;  // of the object number's first digit
        std::uint8_t flags = 0;  // the Type names seen in its dictionary
    };
    std::vector<Object> objects;  // in file order
    std::vector<std::int64_t> trailers;  // offsets of "trailer", in file order
    std::vector<std::int64_t> boundaries;  // "xref" and "startxref" keywords: no object text runs past them
};

// Time linear in the file's size, memory in the number of objects found; the file is read in
// blocks, never whole.
TXrefScan ScanObjectHeaders(platform::TStream &stream, std::int64_t size);

}  // namespace pdf

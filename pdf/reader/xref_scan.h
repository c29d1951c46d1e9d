#pragma once

#include <cstdint>
#include <functional>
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
    // Headers past the first 2 GB are not kept: no table entry can point there.
    struct Object {
        std::int32_t num = 0;
        std::int32_t generation = 0;
        std::int32_t offset = 0;  // of the object number's first digit
        std::uint8_t flags = 0;  // the Type names seen in its dictionary
    };
    // The most headers a scan keeps, 64 MB of them: more than any real file holds (a file of
    // hundreds of megabytes packed with tiny objects would otherwise take gigabytes to rebuild).
    static constexpr std::size_t kMaxObjects = std::size_t{1} << 22;
    std::vector<Object> objects;  // in file order
    std::vector<std::int64_t> trailers;  // offsets of "trailer", in file order
    std::vector<std::int64_t> boundaries;  // "xref" and "startxref" keywords: no object text runs past them
    bool stopped = false;  // keepGoing said no: what was found is incomplete
    bool tooMany = false;  // more than kMaxObjects headers: the scan ended there
};

// Time linear in the file's size, memory in the number of objects found; the file is read in
// blocks of a megabyte, never whole. keepGoing, when given, is asked before every block after the
// first (so a small file is always scanned whole); false stops the scan.
TXrefScan ScanObjectHeaders(platform::TStream &stream, std::int64_t size, const std::function<bool()> &keepGoing = {});

}  // namespace pdf

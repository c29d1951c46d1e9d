/*
 * Finds object headers, trailers and table boundaries by one forward pass over a file that may be
 * damaged. Blocks are read into one buffer that keeps a short tail of the previous block, and each
 * byte is dispatched on its first character to the keyword it may begin. An "N G obj" header
 * becomes the current object, whose dictionary is searched for Type names until "stream", "endobj"
 * or a trailer or table keyword ends it. Headers met inside stream data wait in a pending list
 * until "endstream" discards them.
 */
#include "pdf/reader/xref_scan.h"

#include "pdf/objects/parser.h"
#include "platform/stream.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace pdf {

namespace {

// One read per block: 1,048,576 bytes.
constexpr std::int64_t kBlock = 1 << 20;
// Bytes of the previous block kept in front of the next one: enough for the longest keyword and
// for the number and generation in front of "obj".
constexpr std::int64_t kOverlap = 64;

// Past the buffer's end the next byte is unknown, so a keyword counts as ended there only at the
// end of the file.
bool endsToken(std::string_view buf, std::size_t at, bool atEof) {
    return at < buf.size() ? IsPDFWhiteSpace(buf[at]) || IsPDFDelimiter(buf[at]) : atEof;
}

}  // namespace

TXrefScan ScanObjectHeaders(platform::TStream &stream, std::int64_t size, const std::function<bool()> &keepGoing) {
    TXrefScan scan;
    std::string buf;
    std::int64_t bufStart = 0;  // file offset of buf[0]
    std::int64_t next = 0;  // first file offset not examined yet
    bool inStream = false;
    // Headers met inside stream data: dropped at "endstream", kept when the stream never ends.
    std::vector<TXrefScan::Object> pending;
    // The object whose dictionary is being read (flags go there), -1 inside stream data or none.
    std::ptrdiff_t current = -1;

    while (next < size) {
        if (next > 0 && keepGoing && !keepGoing()) {
            scan.stopped = true;
            return scan;
        }
        // Keep the overlap, append the next block.
        const std::int64_t keepFrom = std::max(bufStart, next - kOverlap);
        // Example: after a first block of 1,048,576 bytes that is not the file's end, stop is
        // 1,048,560. If next equals stop, keepFrom is 1,048,496, so 80 bytes stay in front of the
        // next read, which starts at 1,048,576.
        buf.erase(0, static_cast<std::size_t>(keepFrom - bufStart));
        bufStart = keepFrom;
        const std::int64_t readFrom = bufStart + static_cast<std::int64_t>(buf.size());
        const std::int64_t want = std::min(kBlock, size - readFrom);
        const std::size_t had = buf.size();
        buf.resize(had + static_cast<std::size_t>(want));
        stream.Seek(readFrom, platform::soBeginning);
        const std::int64_t got = stream.Read(buf.data() + had, want);
        buf.resize(had + static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
        // A short read is taken as the end of the file, so the last bytes are examined too.
        const bool atEof = got < want || readFrom + got >= size;
        // A keyword is examined once all of it (and the byte after it) is in the buffer.
        const std::int64_t stop = atEof ? bufStart + static_cast<std::int64_t>(buf.size())
                                        : bufStart + static_cast<std::int64_t>(buf.size()) - 16;
        const std::string_view view(buf);
        std::int64_t p = next;
        for (; p < stop; ++p) {
            const auto i = static_cast<std::size_t>(p - bufStart);
            const char c = view[i];
            const auto at = [&](std::string_view word) { return view.compare(i, word.size(), word) == 0; };
            // The buffer's first byte counts as a token start, since the byte before it is gone.
            const bool tokenStart = i == 0 || IsPDFWhiteSpace(view[i - 1]) || IsPDFDelimiter(view[i - 1]);
            switch (c) {
            case 'o': {
                // "obj" needs a blank before it, which excludes "endobj", and a token end after
                // it.
                if (!at("obj") || !endsToken(view, i + 3, atEof) || i == 0 || !IsPDFWhiteSpace(view[i - 1]))
                    break;
                // Back over blanks, the generation, blanks and the object number.
                std::size_t k = i;
                const auto back = [&](auto pred, std::size_t most) {
                    std::size_t n = 0;
                    while (k > 0 && n < most && pred(view[k - 1])) {
                        --k;
                        ++n;
                    }
                    return n;
                };
                // These limits take at most 47 bytes back, within the 64-byte overlap. Example:
                // for "12 0 obj", the blank, then "0" (genStart to genEnd), the blank and "12" are
                // passed, leaving k at the '1'.
                back(IsPDFWhiteSpace, 16);
                const std::size_t genEnd = k;
                if (back(IsDecimalDigit, 5) == 0)
                    break;
                const std::size_t genStart = k;
                if (back(IsPDFWhiteSpace, 16) == 0)
                    break;
                const std::size_t numEnd = k;
                if (back(IsDecimalDigit, 10) == 0)
                    break;
                // Some writers put the next object right after "endobj", without a line end.
                const bool glued = view.substr(0, k).ends_with("endobj");
                // The number must begin a token, so "x12 0 obj" is no header.
                if (k > 0 && !IsPDFWhiteSpace(view[k - 1]) && !IsPDFDelimiter(view[k - 1]) && !glued)
                    break;
                // At most 10 and 5 digits, so both fit in 64 bits; an over-large number is refused
                // just below.
                const std::int64_t num = std::stoll(std::string(view.substr(k, numEnd - k)));
                const std::int64_t gen = std::stoll(std::string(view.substr(genStart, genEnd - genStart)));
                const std::int64_t offset = bufStart + static_cast<std::int64_t>(k);
                if (num <= 0 || num > INT32_MAX)
                    break;
                // current is reset so that Type names of this unkept object are not given to the
                // one before it.
                if (offset > INT32_MAX) {
                    current = -1;
                    break;
                }
                // Pending headers count toward the limit as well.
                if (scan.objects.size() + pending.size() >= TXrefScan::kMaxObjects) {
                    scan.tooMany = true;
                    return scan;
                }
                TXrefScan::Object obj{static_cast<std::int32_t>(num), static_cast<std::int32_t>(gen),
                                      static_cast<std::int32_t>(offset), 0};
                if (inStream) {
                    pending.push_back(obj);
                } else {
                    scan.objects.push_back(obj);
                    current = static_cast<std::ptrdiff_t>(scan.objects.size()) - 1;
                }
                // Skips "bj"; the loop's increment passes the final byte.
                p += 2;
                break;
            }
            case 's':
                // Only "stream" inside an object's text, followed by a line end, starts stream
                // data.
                if (!inStream && current >= 0 && tokenStart && at("stream") && i + 6 < view.size() &&
                    (view[i + 6] == '\r' || view[i + 6] == '\n')) {
                    inStream = true;
                    current = -1;
                    p += 5;
                } else if (!inStream && at("startxref")) {
                    scan.boundaries.push_back(p);
                    current = -1;
                    p += 8;
                }
                break;
            case 'e':
                // Headers seen since the stream's start were inside its data, so they are dropped.
                if (at("endstream")) {
                    inStream = false;
                    pending.clear();
                    p += 8;
                } else if (at("endobj")) {
                    // Inside stream data current is already -1.
                    if (!inStream)
                        current = -1;
                    p += 5;
                }
                break;
            case 't':
                if (!inStream && tokenStart && at("trailer")) {
                    scan.trailers.push_back(p);
                    current = -1;
                    p += 6;
                }
                break;
            case 'x':
                if (!inStream && tokenStart && at("xref") && endsToken(view, i + 4, atEof)) {
                    scan.boundaries.push_back(p);
                    current = -1;
                    p += 3;
                }
                break;
            case '/': {
                if (current < 0)
                    break;
                static constexpr std::pair<std::string_view, std::uint8_t> kTypes[] = {
                    {"/ObjStm", TXrefScan::fObjStm}, {"/XRef", TXrefScan::fXRef}, {"/Catalog", TXrefScan::fCatalog}};
                // A name counts only when it ends there, so "/Catalogs" sets no flag.
                for (const auto &[name, flag] : kTypes)
                    if (at(name) && endsToken(view, i + name.size(), atEof))
                        scan.objects[static_cast<std::size_t>(current)].flags |= flag;
                break;
            }
            default:
                break;
            }
        }
        // A keyword skip can carry p past stop. Otherwise scanning resumes at stop, and the
        // unexamined last bytes are looked at again with the next block.
        next = std::max(p, stop);
        if (atEof)
            break;
    }
    // A stream that never ended: the headers after its start are objects after all.
    if (inStream)
        scan.objects.insert(scan.objects.end(), pending.begin(), pending.end());
    return scan;
}

}  // namespace pdf

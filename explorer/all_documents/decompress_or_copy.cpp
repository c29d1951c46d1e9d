/*
 * Inflates zlib or gzip data (zlib's window bits 15 and 31), either whole into memory or in 64 KiB
 * chunks streamed through a line splitter, and falls back to the raw bytes when neither header
 * kind gives one whole stream. The splitter carries an unfinished line and a pending CR across
 * chunk boundaries. ReadLines tries zlib, then gzip, then a plain read, and calls restart after
 * each broken attempt.
 */
#include "explorer/all_documents/decompress_or_copy.h"

#include "foundation/file_retry.h"
#include "foundation/folders.h"

#include <zlib.h>

#include <string>

namespace explorer {

namespace {

// Inflates the whole input with the given header kind; false unless it ends exactly as one stream.
bool inflateAll(const std::uint8_t *data, std::size_t size, int windowBits, std::int64_t maxInflated,
                std::string &out)
{
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK) return false;
    z.next_in = const_cast<Bytef *>(data);
    // DecompressOrCopy keeps size at or below UINT32_MAX, so this cast does not cut it short.
    z.avail_in = static_cast<uInt>(size);
    out.clear();
    char chunk[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        // Any other code, Z_BUF_ERROR included, means the data cannot be inflated, and the result
        // is false.
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(chunk, sizeof chunk - z.avail_out);
        if (static_cast<std::int64_t>(out.size()) > maxInflated) {
            // Past the cap the result is made to fail; Z_MEM_ERROR serves only as a value other
            // than Z_STREAM_END.
            rc = Z_MEM_ERROR;
            break;
        }
        // When all input is used and output space is left over, inflate needed more input. When
        // the chunk is full, more output may be pending, so the loop goes on.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // input ended mid-stream
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// Cuts a byte stream into lines, holding only the line at hand.
class LineSplitter {
public:
    LineSplitter(const std::function<bool(std::string_view)> &onLine, std::size_t maxLine)
        : onLine_(onLine), maxLine_(maxLine) {}

    // False once onLine asked to stop.
    bool Feed(const char *data, std::size_t size) {
        const std::string_view bytes(data, size);
        std::size_t pos = 0;
        while (pos < size) {
            // afterCR_ carries a CR that ended the last chunk. For "a\r" followed by "\nb", the
            // leading LF is dropped instead of ending an empty line, and the lines are "a" and
            // "b".
            if (afterCR_ && bytes[pos] == '\n')
                ++pos;  // the LF of a CR LF
            afterCR_ = false;
            const std::size_t brk = bytes.find_first_of("\r\n", pos);
            const std::size_t end = brk == std::string_view::npos ? size : brk;
            // The piece before the break (or the rest of the chunk) joins the line in progress,
            // which may have started in an earlier chunk.
            take(bytes.substr(pos, end - pos));
            if (brk == std::string_view::npos)
                break;
            afterCR_ = bytes[brk] == '\r';
            pos = brk + 1;
            if (!endLine())
                return false;
        }
        return true;
    }
    // The text after the last break is a line too, when there is any.
    bool Finish() { return (line_.empty() && !overlong_) || endLine(); }

private:
    void take(std::string_view piece) {
        // Once a line passes maxLine, what it held is dropped and the rest is ignored until its
        // break. With maxLine 4, the pieces "abc" and "de" make the line overlong.
        if (overlong_ || line_.size() + piece.size() > maxLine_) {
            overlong_ = true;
            line_.clear();
        } else {
            line_.append(piece);
        }
    }
    bool endLine() {
        // An overlong line is skipped without calling onLine, and it never stops the reading.
        const bool go = overlong_ || onLine_(line_);
        line_.clear();
        overlong_ = false;
        return go;
    }

    const std::function<bool(std::string_view)> &onLine_;
    std::size_t maxLine_;
    std::string line_;
    bool overlong_ = false;
    bool afterCR_ = false;
};

constexpr std::size_t kChunk = 65536;

// Inflates the file with one header kind into the splitter. Broken unless the input ends exactly
// with one whole stream.
enum class Inflated { Whole, Broken, Stopped, CutAtLimit };

Inflated inflateLines(platform::TStream &in, int windowBits, LineSplitter &lines, std::int64_t maxInflated)
{
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK) return Inflated::Broken;
    in.SetPosition(0);
    std::string input(kChunk, '\0'), output(kChunk, '\0');
    std::int64_t total = 0;
    Inflated result = Inflated::Broken;
    for (;;) {
        if (z.avail_in == 0) {
            const std::int64_t n = in.Read(input.data(), static_cast<std::int64_t>(input.size()));
            if (n <= 0) break;  // input ended mid-stream
            z.next_in = reinterpret_cast<Bytef *>(input.data());
            z.avail_in = static_cast<uInt>(n);
        }
        z.next_out = reinterpret_cast<Bytef *>(output.data());
        z.avail_out = static_cast<uInt>(output.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR is let through: with no input left, it only means more must be read.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
        const std::size_t produced = output.size() - z.avail_out;
        total += static_cast<std::int64_t>(produced);
        // Lines reach onLine before the cap is checked, so up to one chunk beyond maxInflated can
        // still be delivered.
        if (!lines.Feed(output.data(), produced)) {
            result = Inflated::Stopped;
            break;
        }
        if (total > maxInflated) {
            result = Inflated::CutAtLimit;
            break;
        }
        if (rc == Z_STREAM_END) {
            char extra;
            // The result is Whole only if no byte is left after the stream, neither in the buffer
            // nor in the file. Trailing bytes make it Broken, and the last line is then not
            // flushed.
            const bool atEnd = z.avail_in == 0 && in.Read(&extra, 1) == 0;
            result = atEnd ? (lines.Finish() ? Inflated::Whole : Inflated::Stopped) : Inflated::Broken;
            break;
        }
        if (rc == Z_BUF_ERROR && z.avail_in != 0) break;  // no progress possible
    }
    inflateEnd(&z);
    return result;
}

}  // namespace

TLinesRead ReadLines(const std::string &fileName, const std::function<bool(std::string_view)> &onLine,
                     const std::function<void()> &restart, const TLineLimits &limits)
{
    if (!foundation::SafeFileExists(fileName)) return TLinesRead::Whole;
    const auto file =
        foundation::OpenFileStreamRetry(fileName, platform::fmOpenRead | platform::fmShareDenyWrite);
    for (const int windowBits : {15, 31}) {
        LineSplitter lines(onLine, limits.MaxLine);
        switch (inflateLines(*file, windowBits, lines, limits.MaxInflated)) {
        case Inflated::Whole: return TLinesRead::Whole;
        case Inflated::Stopped: return TLinesRead::Stopped;
        case Inflated::CutAtLimit: return TLinesRead::CutAtLimit;
        // Lines from the broken attempt may already have reached onLine; restart lets the caller
        // drop them before the next reading.
        case Inflated::Broken: restart(); break;
        }
    }
    // The plain reading has no inflation cap and never returns CutAtLimit; only MaxLine applies.
    LineSplitter lines(onLine, limits.MaxLine);
    file->SetPosition(0);
    std::string chunk(kChunk, '\0');
    for (;;) {
        const std::int64_t n = file->Read(chunk.data(), static_cast<std::int64_t>(chunk.size()));
        if (n <= 0) break;
        if (!lines.Feed(chunk.data(), static_cast<std::size_t>(n))) return TLinesRead::Stopped;
    }
    return lines.Finish() ? TLinesRead::Whole : TLinesRead::Stopped;
}

bool DecompressOrCopy(platform::TMemoryStream &source, platform::TMemoryStream &target, std::int64_t maxInflated)
{
    source.Seek(0, platform::soBeginning);
    const std::uint8_t *data = source.Memory();
    auto size = static_cast<std::size_t>(source.Size());
    std::string inflated;
    // avail_in is a uInt, so larger sources are copied without a try. gzip is tried only when zlib
    // fails.
    bool ok = size <= UINT32_MAX && (inflateAll(data, size, 15, maxInflated, inflated) ||
                                  inflateAll(data, size, 31, maxInflated, inflated));
    target.Clear();
    if (ok) target.Write(inflated.data(), static_cast<std::int64_t>(inflated.size()));
    else target.Write(data, static_cast<std::int64_t>(size));
    target.Seek(0, platform::soBeginning);
    source.Seek(0, platform::soBeginning);
    return ok;
}

}  // namespace explorer

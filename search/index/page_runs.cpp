#include "search/index/page_runs.h"

#include <libdeflate.h>

#include <climits>
#include <new>

namespace search {

namespace {

// libdeflate's whole-buffer coder, in zlib's form: it inflates a run in less than half zlib's
// time, which a query pays for each hit shown. At level 9 it deflates as fast as zlib's default
// did the pages one by one; 10 makes the runs of Debian's documentation PDFs 4% smaller (0.3 MB)
// for a seventh more of the indexer's time.
constexpr int kRunLevel = 9;
// Never more than the indexer stores of a file (and its name), whatever the length says.
constexpr std::size_t kMaxRunBytes = std::size_t{16} << 20;
// Deflate makes at most 1032 bytes of one: a length the bytes cannot hold is refused before it is
// allocated (a row of a few bytes claiming 16 MB).
constexpr std::size_t kMostInflated = 1032;

struct TFreeCompressor {
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};

// Numbers in the run's head take seven bits a byte, low first, the high bit marking one more.
void putNumber(std::string &out, std::uint64_t n) {
    for (; n >= 0x80; n >>= 7)
        out += static_cast<char>((n & 0x7F) | 0x80);
    out += static_cast<char>(n);
}

std::optional<std::uint64_t> takeNumber(const std::string &in, std::size_t &at) {
    std::uint64_t n = 0;
    for (int shift = 0; shift < 64 && at < in.size(); shift += 7) {
        const auto byte = static_cast<unsigned char>(in[at++]);
        n |= std::uint64_t{byte & 0x7Fu} << shift;
        if (!(byte & 0x80))
            return n;
    }
    return std::nullopt;
}

// The run's bytes before deflating; nullopt when the stream is cut, its checksum wrong, or its
// length not what it inflates to.
std::optional<std::string> inflated(const std::string &packed, libdeflate_decompressor &inflater) {
    if (packed.size() < 4)
        return std::nullopt;
    std::size_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= std::size_t{static_cast<unsigned char>(packed[static_cast<std::size_t>(i)])} << (8 * i);
    if (length > kMaxRunBytes || length / kMostInflated > packed.size() - 4)
        return std::nullopt;
    std::string raw(length, '\0');
    if (libdeflate_zlib_decompress(&inflater, packed.data() + 4, packed.size() - 4, raw.data(), length, nullptr) !=
        LIBDEFLATE_SUCCESS)
        return std::nullopt;
    return raw;
}

// Where each page's text lies in a run's bytes; nullopt when its head and texts do not add up.
std::optional<std::vector<TRunPlace>> placesOf(const std::string &raw) {
    std::size_t at = 0;
    const std::optional<std::uint64_t> count = takeNumber(raw, at);
    // Each page takes two bytes of the head at least.
    if (!count || *count > raw.size() / 2)
        return std::nullopt;
    std::vector<TRunPlace> places(static_cast<std::size_t>(*count));
    for (TRunPlace &p : places) {
        const std::optional<std::uint64_t> page = takeNumber(raw, at);
        const std::optional<std::uint64_t> length = takeNumber(raw, at);
        if (!page || !length || *page > std::uint64_t{INT_MAX} + 1 || *length > raw.size())
            return std::nullopt;
        p.page = static_cast<int>(static_cast<std::int64_t>(*page) - 1);
        p.length = static_cast<std::size_t>(*length);
    }
    for (TRunPlace &p : places) {
        if (p.length > raw.size() - at)
            return std::nullopt;
        p.offset = at;
        at += p.length;
    }
    if (at != raw.size())
        return std::nullopt;
    return places;
}

std::vector<TPageText> pagesAt(const std::string &raw, const std::vector<TRunPlace> &places) {
    std::vector<TPageText> pages;
    for (const TRunPlace &p : places)
        pages.push_back({p.page, raw.substr(p.offset, p.length)});
    return pages;
}

}  // namespace

void TPageRunReader::TFreeInflater::operator()(libdeflate_decompressor *d) const { libdeflate_free_decompressor(d); }

std::vector<std::span<const TPageText>> PageRunsOf(std::span<const TPageText> pages) {
    std::vector<std::span<const TPageText>> runs;
    std::size_t first = 0, bytes = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > first && bytes >= kRunTextBytes) {
            runs.push_back(pages.subspan(first, i - first));
            first = i;
            bytes = 0;
        }
        bytes += pages[i].text.size();
    }
    if (first < pages.size())
        runs.push_back(pages.subspan(first));
    return runs;
}

// The run before deflating: the number of pages, each page's number (one up, so that the name's
// -1 is 0) and length, then the texts one after another; deflated behind its length (4 bytes,
// little-endian), as a page's text was alone.
std::string PackPageRun(std::span<const TPageText> pages) {
    std::string raw;
    putNumber(raw, pages.size());
    for (const TPageText &p : pages) {
        putNumber(raw, static_cast<std::uint64_t>(static_cast<std::int64_t>(p.page) + 1));
        putNumber(raw, p.text.size());
    }
    for (const TPageText &p : pages)
        raw += p.text;
    const std::unique_ptr<libdeflate_compressor, TFreeCompressor> coder(libdeflate_alloc_compressor(kRunLevel));
    if (!coder)
        throw std::bad_alloc();
    std::string out(4 + libdeflate_zlib_compress_bound(coder.get(), raw.size()), '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>((raw.size() >> (8 * i)) & 0xFF);
    out.resize(4 + libdeflate_zlib_compress(coder.get(), raw.data(), raw.size(), out.data() + 4, out.size() - 4));
    return out;
}

std::optional<std::vector<TPageText>> UnpackPageRun(const std::string &packed) {
    const std::unique_ptr<libdeflate_decompressor, TPageRunReader::TFreeInflater> inflater(libdeflate_alloc_decompressor());
    if (!inflater)
        throw std::bad_alloc();
    const std::optional<std::string> raw = inflated(packed, *inflater);
    const std::optional<std::vector<TRunPlace>> places = raw ? placesOf(*raw) : std::nullopt;
    if (!places)
        return std::nullopt;
    return pagesAt(*raw, *places);
}

TPageRunReader::TPageRunReader(TFetch fetch) : fetch_(std::move(fetch)), inflater_(libdeflate_alloc_decompressor()) {
    if (!inflater_)
        throw std::bad_alloc();
}

TPageRunReader::~TPageRunReader() = default;

const TPageRunReader::TKept *TPageRunReader::Kept(std::int64_t run) {
    auto found = runs_.find(run);
    if (found == runs_.end()) {
        TKept kept;
        if (const std::optional<std::string> packed = fetch_(run))
            if (std::optional<std::string> raw = inflated(*packed, *inflater_))
                if (std::optional<std::vector<TRunPlace>> places = placesOf(*raw)) {
                    kept.raw = std::move(*raw);
                    kept.places = std::move(*places);
                    kept.whole = true;
                }
        while (!order_.empty() && keptBytes_ + kept.raw.size() > kKeptBytes) {
            keptBytes_ -= runs_.at(order_.front()).raw.size();
            runs_.erase(order_.front());
            order_.pop_front();
        }
        keptBytes_ += kept.raw.size();
        order_.push_back(run);
        found = runs_.emplace(run, std::move(kept)).first;
    }
    return found->second.whole ? &found->second : nullptr;
}

std::optional<std::string_view> TPageRunReader::Text(std::int64_t run, int page) {
    if (const TKept *kept = Kept(run))
        for (const TRunPlace &p : kept->places)
            if (p.page == page)
                return std::string_view(kept->raw).substr(p.offset, p.length);
    return std::nullopt;
}

std::optional<std::vector<TPageText>> TPageRunReader::Pages(std::int64_t run) {
    if (const TKept *kept = Kept(run))
        return pagesAt(kept->raw, kept->places);
    return std::nullopt;
}

}  // namespace search

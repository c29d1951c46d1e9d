#include "search/index/page_runs.h"

#include "search/index/packed_page_text.h"

#include <climits>

namespace search {

namespace {

// zlib's best: on the pages of Debian's documentation PDFs 0.3% smaller than its default and no
// slower to inflate, for a third more time to deflate (0.6 s for 22 MB of text).
constexpr int kRunLevel = 9;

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

}  // namespace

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
// -1 is 0) and length, then the texts one after another.
std::string PackPageRun(std::span<const TPageText> pages) {
    std::string raw;
    putNumber(raw, pages.size());
    for (const TPageText &p : pages) {
        putNumber(raw, static_cast<std::uint64_t>(static_cast<std::int64_t>(p.page) + 1));
        putNumber(raw, p.text.size());
    }
    for (const TPageText &p : pages)
        raw += p.text;
    return PackPageText(raw, kRunLevel);
}

std::optional<std::vector<TPageText>> UnpackPageRun(const std::string &packed) {
    const std::optional<std::string> raw = UnpackPageText(packed);
    if (!raw)
        return std::nullopt;
    std::size_t at = 0;
    const std::optional<std::uint64_t> count = takeNumber(*raw, at);
    // Each page takes two bytes of the head at least.
    if (!count || *count > raw->size() / 2)
        return std::nullopt;
    std::vector<TPageText> pages(static_cast<std::size_t>(*count));
    std::vector<std::size_t> lengths;
    std::size_t total = 0;
    for (TPageText &p : pages) {
        const std::optional<std::uint64_t> page = takeNumber(*raw, at);
        const std::optional<std::uint64_t> length = takeNumber(*raw, at);
        if (!page || !length || *page > std::uint64_t{INT_MAX} + 1 || *length > raw->size())
            return std::nullopt;
        p.page = static_cast<int>(static_cast<std::int64_t>(*page) - 1);
        lengths.push_back(static_cast<std::size_t>(*length));
        total += lengths.back();
    }
    if (total != raw->size() - at)
        return std::nullopt;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        pages[i].text = raw->substr(at, lengths[i]);
        at += lengths[i];
    }
    return pages;
}

TPageRunReader::TPageRunReader(TFetch fetch) : fetch_(std::move(fetch)) {}

const std::vector<TPageText> *TPageRunReader::Pages(std::int64_t run) {
    auto found = runs_.find(run);
    if (found == runs_.end()) {
        const std::optional<std::string> packed = fetch_(run);
        TKept kept{packed ? UnpackPageRun(*packed) : std::nullopt, 0};
        for (const TPageText &p : kept.pages ? *kept.pages : std::vector<TPageText>{})
            kept.bytes += p.text.size();
        while (!order_.empty() && keptBytes_ + kept.bytes > kKeptBytes) {
            keptBytes_ -= runs_.at(order_.front()).bytes;
            runs_.erase(order_.front());
            order_.pop_front();
        }
        keptBytes_ += kept.bytes;
        order_.push_back(run);
        found = runs_.emplace(run, std::move(kept)).first;
    }
    return found->second.pages ? &*found->second.pages : nullptr;
}

std::optional<std::string> TPageRunReader::Text(std::int64_t run, int page) {
    if (const std::vector<TPageText> *pages = Pages(run))
        for (const TPageText &p : *pages)
            if (p.page == page)
                return p.text;
    return std::nullopt;
}

}  // namespace search

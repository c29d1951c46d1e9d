#pragma once

#include "search/index/search_index.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A file's page texts as the embedded index stores them for snippets: consecutive pages of one
// file deflated together in runs of about kRunTextBytes of text. Deflated one by one, a page of a
// kilobyte or two keeps most of its words' repetitions to itself; a run shares them (on Debian's
// documentation PDFs the texts take 9.7 MB of database pages one by one, 7.1 MB in runs).
struct libdeflate_decompressor;

namespace search {

// A run is closed once its texts reach this. Deflated, a run then fills most of a database page
// or more; runs of 16 KiB would take a little more than half a page each, the rest of the page
// left empty (on Debian's documentation PDFs 9.5 MB of pages for 6.9 MB of deflated runs, where
// runs of 32 KiB take 7.1 MB for 6.3). Larger runs cost each hit shown more to inflate.
inline constexpr std::size_t kRunTextBytes = 32768;

// Where a page's text lies in its run.
struct TRunPlace {
    int page = 0;
    std::size_t offset = 0, length = 0;
};

// The pages split into runs, in their order: a run's pages follow one another, each run holds at
// least one page.
std::vector<std::span<const TPageText>> PageRunsOf(std::span<const TPageText> pages);

// The pages' texts deflated with their page numbers (the page of a file's name, -1, included).
std::string PackPageRun(std::span<const TPageText> pages);

// The pages back; nullopt when the bytes are not what PackPageRun wrote (cut, a wrong checksum, a
// length the bytes cannot hold, pages that do not add up).
std::optional<std::vector<TPageText>> UnpackPageRun(const std::string &packed);

// Reads pages' texts run by run, for one query or one write: each run is fetched and inflated
// once while it is kept, so that a query's hits on the pages of one run inflate it once.
class TPageRunReader {
public:
    // The packed run by its id; nullopt when there is none.
    using TFetch = std::function<std::optional<std::string>(std::int64_t run)>;
    explicit TPageRunReader(TFetch fetch);
    ~TPageRunReader();
    TPageRunReader(const TPageRunReader &) = delete;
    TPageRunReader &operator=(const TPageRunReader &) = delete;

    // The page's text, valid until the next call; nullopt when the run is missing or damaged or
    // holds no such page.
    std::optional<std::string_view> Text(std::int64_t run, int page);
    // All pages of the run; nullopt as for Text.
    std::optional<std::vector<TPageText>> Pages(std::int64_t run);

    struct TFreeInflater {
        void operator()(libdeflate_decompressor *d) const;
    };

private:
    // The texts kept at most: a query's hits seldom reach past a few runs, and a run holds up to
    // a file's whole text.
    static constexpr std::size_t kKeptBytes = std::size_t{4} << 20;

    struct TKept {
        std::string raw;  // the run inflated
        std::vector<TRunPlace> places;
        bool whole = false;  // false: missing or damaged
    };
    // The run inflated, fetched when not kept; nullptr when missing or damaged.
    const TKept *Kept(std::int64_t run);

    TFetch fetch_;
    std::unique_ptr<libdeflate_decompressor, TFreeInflater> inflater_;
    std::map<std::int64_t, TKept> runs_;
    std::deque<std::int64_t> order_;  // oldest first
    std::size_t keptBytes_ = 0;
};

}  // namespace search

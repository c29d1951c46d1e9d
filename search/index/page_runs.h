#pragma once

#include "search/index/search_index.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A file's page texts as the embedded index stores them for snippets: consecutive pages of one
// file deflated together in runs of about kRunTextBytes of text. Deflated one by one, a page of a
// kilobyte or two keeps most of its words' repetitions to itself; a run shares them, and takes
// three quarters of the room (measured on Debian's documentation PDFs, 8.9 against 6.9 MB).
namespace search {

// A run is closed once its texts reach this; a larger one would make each shown hit inflate more
// for little less room (32 KiB: 5% less).
inline constexpr std::size_t kRunTextBytes = 16384;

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

    // The page's text; nullopt when the run is missing or damaged or holds no such page.
    std::optional<std::string> Text(std::int64_t run, int page);
    // All pages of the run; nullptr as for Text. Valid until the next call.
    const std::vector<TPageText> *Pages(std::int64_t run);

private:
    // The texts kept at most: a query's hits seldom reach past a few runs, and a run holds up to
    // a file's whole text.
    static constexpr std::size_t kKeptBytes = std::size_t{4} << 20;

    struct TKept {
        std::optional<std::vector<TPageText>> pages;  // nullopt: missing or damaged
        std::size_t bytes = 0;
    };
    TFetch fetch_;
    std::map<std::int64_t, TKept> runs_;
    std::deque<std::int64_t> order_;  // oldest first
    std::size_t keptBytes_ = 0;
};

}  // namespace search

#pragma once

#include "facts/fact_corrections.h"
#include "search/index/search_index.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// The search field's results as the user reads them: each file with its document's date and kind
// (as the index holds them, the user's corrections laid over) and its size, in the order of
// relevance or of the documents' dates.
namespace search {

struct TShownHit {
    TSearchHit hit;
    int rank = 0;                     // its place as the index ranked it
    std::string date, kind;           // the document's (ISO date, German kind); empty when unknown
    std::optional<std::int64_t> size;  // the file's now; nullopt when it cannot be seen
};

enum class TResultOrder { Relevance, Date };

// What one query found: its files best first (limit at most), whether the index had more, or why
// the index could not be asked.
struct TSearchAnswer {
    std::vector<TShownHit> hits;
    bool more = false;
    std::optional<std::string> error;
};

// Asks the index (indexFile as OpenIndexForReading takes it) for the query's files, the user's
// corrections laid over their facts and the senders the user joined asked for as one. Reads the
// database and files, and may wait busyWaitMs for a busy database: run it off the window's thread.
// Once stop is requested the wait and the statement running end (the answer is then an error).
TSearchAnswer AnswerQuery(const std::filesystem::path &indexFile, TSearchQuery query, int limit, int busyWaitMs,
                          std::stop_token stop);

// The hits (best first) with their files' facts and sizes; corrections may be null.
std::vector<TShownHit> DescribeHits(TSearchIndex &index, const std::vector<TSearchHit> &hits,
                                    const facts::TFactCorrections *corrections);
// Relevance: as the index ranked them. Date: the newest document first, those without a date
// last, in their rank among themselves.
void OrderHits(std::vector<TShownHit> &hits, TResultOrder order);
// A result's two lines: name, folder, page, more pages, date, kind and size (in sizeText's words);
// then the snippet.
QString ResultRowText(const TShownHit &shown, const std::function<QString(std::int64_t bytes)> &sizeText);
// "1 Datei", "12 Dateien", "mehr als 50 Dateien" (more: the index has more than it gave).
QString ResultCountText(int count, bool more);

}  // namespace search

/*
 * Builds what the search field shows for a query. AnswerQuery opens the index, asks for one file
 * more than the limit to learn whether there are more, and hands the hits to DescribeHits.
 * DescribeHits adds each file's date and kind, with corrections laid over them, and its current
 * size. OrderHits sorts these rows by rank or by date, and ResultRowText and ResultCountText turn
 * them into the list's text. Because AnswerQuery turns any std::exception into the answer's error,
 * the worker always gets back a value.
 */
#include "search/ui/search_results.h"

#include "search/index/field_query.h"
#include "search/index/index_opener.h"

#include <QDate>
#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>

namespace search {

namespace {

QString fromStd(const std::string &s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

std::vector<TShownHit> DescribeHits(TSearchIndex &index, const std::vector<TSearchHit> &hits,
                                    const facts::TFactCorrections *corrections) {
    std::vector<TShownHit> out;
    out.reserve(hits.size());
    for (const TSearchHit &hit : hits) {
        // rank records the index's order, which lets OrderHits return to relevance order after a
        // date sort.
        TShownHit shown{hit, static_cast<int>(out.size()), {}, {}, std::nullopt};
        // A file the index has no facts for gets empty facts, so its date and kind stay empty.
        facts::TDocumentFacts read = index.FactsOf(hit.path).value_or(facts::TDocumentFacts{});
        if (corrections)
            if (const std::optional<facts::TFileIdentity> id = facts::IdentityOf(hit.path))
                read = corrections->Apply(*id, std::move(read));
        if (read.date)
            shown.date = read.date->value;
        if (read.kind)
            shown.kind = read.kind->value;
        // The size is read from the file as it is now; a missing or non-regular file leaves size
        // as nullopt, and the row shows no size.
        struct stat st {};
        if (::stat(hit.path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            shown.size = st.st_size;
        out.push_back(std::move(shown));
    }
    return out;
}

TSearchAnswer AnswerQuery(const std::filesystem::path &indexFile, TSearchQuery query, int limit, int busyWaitMs,
                          std::stop_token stop) {
    TSearchAnswer answer;
    // Every std::exception below, including a busy or stopped wait in OpenIndexForReading, ends up
    // in answer.error instead of leaving the worker.
    try {
        // What the user corrected and joined counts as the index's own; a store that cannot be
        // read leaves the index's facts as they are.
        std::optional<facts::TFactCorrections> corrections;
        // Only runtime_error from the corrections store is swallowed; any other exception reaches
        // the outer catch.
        try {
            corrections.emplace(CorrectionsFileOf(indexFile));
        } catch (const std::runtime_error &) {
        }
        // Aliases are joined into the query before the index is searched, so one sender filter
        // also matches its joined senders.
        if (corrections)
            JoinSenderFilters(query.fields, corrections->SenderAliases());
        // Opened for each query (a millisecond): an index the indexer built anew is seen at once.
        const std::unique_ptr<TSearchIndex> index = OpenIndexForReading(indexFile, busyWaitMs, std::move(stop));
        // Asking for limit + 1 shows whether there are more: with limit 50, 51 hits set more and
        // are cut to 50, while exactly 50 hits leave more false.
        std::vector<TSearchHit> hits = index->SearchFiles(query, limit + 1);
        answer.more = static_cast<int>(hits.size()) > limit;
        if (answer.more)
            hits.resize(static_cast<std::size_t>(limit));
        answer.hits = DescribeHits(*index, hits, corrections ? &*corrections : nullptr);
    } catch (const std::exception &e) {
        // On the worker nothing may escape: the field says what went wrong (a busy or damaged index).
        answer = {{}, false, e.what()};
    }
    return answer;
}

void OrderHits(std::vector<TShownHit> &hits, TResultOrder order) {
    // The sort is stable and ties fall back to rank. ISO date strings compare like dates, so
    // "2024-03-01" comes before "2023-12-31".
    std::stable_sort(hits.begin(), hits.end(), [&](const TShownHit &a, const TShownHit &b) {
        if (order == TResultOrder::Date && a.date != b.date) {
            // When exactly one date is empty, the dated hit goes first: a is before b only if b
            // has no date.
            if (a.date.empty() || b.date.empty())
                return b.date.empty();
            return a.date > b.date;
        }
        return a.rank < b.rank;
    });
}

QString ResultRowText(const TShownHit &shown, const std::function<QString(std::int64_t bytes)> &sizeText) {
    const TSearchHit &hit = shown.hit;
    const QFileInfo info(fromStd(hit.path));
    QString head = info.fileName() + QStringLiteral("  –  ") + info.path();
    // Page 0 means the hit has no page, so no page is shown.
    if (hit.page > 0)
        head += QStringLiteral("  ·  Seite %1").arg(hit.page);
    // The suffix forms the plural: 1 gives "Seite", 3 gives "Seiten".
    if (hit.morePages > 0)
        head += QStringLiteral("  + %1 Seite%2").arg(hit.morePages).arg(hit.morePages == 1 ? QString() : QStringLiteral("n"));
    QStringList about;
    // An empty or non-ISO date is left out; "2024-03-05" is shown as "05.03.2024".
    if (const QDate date = QDate::fromString(fromStd(shown.date), Qt::ISODate); date.isValid())
        about << date.toString(QStringLiteral("dd.MM.yyyy"));
    if (!shown.kind.empty())
        about << fromStd(shown.kind);
    // The size appears only when it is known and a formatter is set.
    if (shown.size && sizeText)
        about << sizeText(*shown.size);
    if (!about.isEmpty())
        head += QStringLiteral("  ·  ") + about.join(QStringLiteral("  ·  "));
    return head + u'\n' + fromStd(hit.snippet);
}

QString ResultCountText(int count, bool more) {
    // With more set, count is the limit that was shown, for example "mehr als 50 Dateien".
    if (more)
        return QStringLiteral("mehr als %1 Dateien").arg(count);
    return count == 1 ? QStringLiteral("1 Datei") : QStringLiteral("%1 Dateien").arg(count);
}

}  // namespace search

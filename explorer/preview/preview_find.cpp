/*
 * The find over a previewed document's words. Start searches every page whose words are already
 * known and asks the document for the rest in bunches; WordsArrived searches each page as it
 * comes. hits_ keeps only pages that have hits, and hitPage_ and hitIndex_ mark the current hit
 * (hitPage_ 0: none). Step records a direction in pending_, and resolve walks the pages from the
 * current hit, wrapping, and waits at the first unread page until WordsArrived calls it again.
 * Count sums hits_ for the find bar's text.
 */
#include "explorer/preview/preview_find.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace explorer {

TFindQuery FindQueryOf(const QString &typed)
{
    // simplified trims and collapses white space, so "  a   b " and "a b" give the same shown text
    // and the same folded key, which the find bar compares to tell a new find from the running
    // one.
    const QString shown = typed.simplified();
    return {shown, FoldGerman(shown), search::TermsToMark(shown.toStdString())};
}

TFindQuery FindQueryOf(const search::TSearchQuery &query, const QString &typed)
{
    const QString shown = typed.simplified();
    // The terms are the search's parsed ones, not read again from typed; typed only supplies the
    // shown and folded text.
    return {shown, FoldGerman(shown), query.terms};
}

TPreviewFind::TPreviewFind(TFindPages &document, QObject *parent) : QObject(parent), document_(document) {}

void TPreviewFind::clear()
{
    hits_.clear();
    hitPage_ = 0;
    hitIndex_ = -1;
    pending_ = 0;
}

void TPreviewFind::Start(const TFindQuery &query)
{
    const int count = document_.PageCount();
    // An empty query or a document without pages leaves the running find as it is.
    if (query.Empty() || count < 1) return;
    query_ = query;
    // query_ must be set before hitsOf runs, since hitsOf searches with query_.terms.
    clear();
    // started goes out before any pageSearched, so observers drop the old hits before the new ones
    // arrive.
    emit started();
    for (int page = 1; page <= count; ++page)
        if (const foundation::PageWords *words = document_.Words(page)) hitsOf(*words);
    // The pages not yet read, from the page shown on (then from the first), in bunches that grow
    // from that page alone to the most one request takes: the first hits wait for one page's
    // words, the rest for few requests.
    const int current = std::max(1, document_.CurrentPage());
    int bunch = 1;
    for (int pass = 0; pass < 2; ++pass) {
        const int from = pass == 0 ? current : 1, to = pass == 0 ? count : current - 1;
        // The bunch size doubles up to foundation::MaxWordsPages and carries on into the second
        // pass. Example, 20 pages with page 5 shown: bunches 5, 6–7, 8–11, 12–19 and then 20,
        // since a bunch is cut at the pass's end.
        for (int first = from; first <= to; first += bunch, bunch = std::min(2 * bunch, foundation::MaxWordsPages)) {
            const int last = std::min(to, first + bunch - 1);
            bool known = true;
            // A bunch is asked for only if one of its pages is unread; a bunch that is fully known
            // is skipped but still counts for the growth.
            for (int p = first; p <= last && known; ++p) known = document_.Words(p) != nullptr;
            if (!known) document_.AskWords(first, last);
        }
    }
    emit changed();
}

bool TPreviewFind::Step(bool backwards)
{
    if (!Active()) return false;
    // The step may finish at once in resolve, or later in WordsArrived once the pages on the way
    // are read.
    pending_ = backwards ? -1 : 1;
    resolve();
    emit changed();
    return true;
}

void TPreviewFind::ShowHit(int page, int index)
{
    const auto hits = hits_.find(page);
    // A page without hits or an index out of range changes nothing.
    if (hits == hits_.end() || index < 0 || index >= static_cast<int>(hits->second.size())) return;
    // Choosing a hit directly cancels a step that is still waiting.
    pending_ = 0;
    hitPage_ = page;
    hitIndex_ = index;
    if (page != document_.CurrentPage()) emit hitPageWanted(page);
    emit changed();
}

void TPreviewFind::Forget()
{
    // With the query empty, Active is false, so words that still arrive are ignored and nothing is
    // marked.
    query_ = {};
    clear();
    emit started();
    emit changed();
}

void TPreviewFind::DocumentForgotten()
{
    query_ = {};
    // The same reset as Forget, but without signals.
    clear();
}

void TPreviewFind::Retell()
{
    // started, then each read page's pageSearched, so a list opened in the middle of a find gets
    // the same sequence as one that was there from the start.
    emit started();
    for (int page = 1; page <= document_.PageCount(); ++page)
        if (const foundation::PageWords *words = document_.Words(page)) emit pageSearched(*words, HitsOn(page));
}

void TPreviewFind::StopReading() { document_.StopReading(); }

void TPreviewFind::WordsArrived(const std::vector<foundation::PageWords> &pages)
{
    if (!Active()) return;
    for (const foundation::PageWords &page : pages) hitsOf(page);
    resolve();
    emit changed();
}

std::vector<TTextHit> TPreviewFind::HitsOn(int page) const
{
    const auto hits = hits_.find(page);
    return hits == hits_.end() ? std::vector<TTextHit>() : hits->second;
}

void TPreviewFind::hitsOf(const foundation::PageWords &page)
{
    std::vector<TTextHit> hits = FindInWords(page, query_.terms);
    emit pageSearched(page, hits);
    // A page without hits is erased, so a missing key means zero hits for resolve, HitsOn and
    // Count.
    if (hits.empty())
        hits_.erase(page.page);
    else
        hits_[page.page] = std::move(hits);
}

void TPreviewFind::resolve()
{
    const int pageCount = document_.PageCount();
    if (pending_ == 0 || pageCount < 1) return;
    const bool back = pending_ < 0;
    // Entering a page backwards starts at its last hit.
    constexpr int kLast = std::numeric_limits<int>::max();
    const int current = std::max(1, document_.CurrentPage());
    int page = hitPage_ ? hitPage_ : current;
    // Without a current hit, the walk starts on the shown page at index 0 going forward, or at its
    // last hit going back. Example: hitPage_ 3, hitIndex_ 0, going back gives index -1, which
    // fails on page 3, so the walk moves on to page 2 at kLast.
    int index = hitPage_ ? hitIndex_ + (back ? -1 : 1) : (back ? kLast : 0);
    // Every page once, wrapping; an unknown page on the way waits for its words.
    for (int step = 0; step <= pageCount; ++step) {
        // pending_ stays set; WordsArrived resumes the walk once this page's words arrive.
        if (!document_.Words(page)) return;
        const auto hits = hits_.find(page);
        const int count = hits == hits_.end() ? 0 : static_cast<int>(hits->second.size());
        // On a page without hits this gives -1, which fails the range test below.
        if (index == kLast) index = count - 1;
        if (index >= 0 && index < count) {
            pending_ = 0;
            hitPage_ = page;
            hitIndex_ = index;
            if (page != document_.CurrentPage()) emit hitPageWanted(page);
            return;
        }
        page = back ? (page > 1 ? page - 1 : pageCount) : (page < pageCount ? page + 1 : 1);
        index = back ? kLast : 0;
    }
    // pending_ is cleared so that words arriving later do not jump to a hit.
    pending_ = 0;  // no hit anywhere
}

QString TPreviewFind::Count() const
{
    if (!Active()) return {};
    int total = 0, number = 0;
    // hits_ is ordered by page, so number counts the hits on pages before the current one.
    // Example: 3 hits on page 2 and 2 on page 5, current hit at index 1 on page 5: number 3, text
    // "5 von 5".
    for (const auto &[page, hits] : hits_) {
        if (page < hitPage_) number += static_cast<int>(hits.size());
        total += static_cast<int>(hits.size());
    }
    // While pages are still unread, the total gets a "+", and "Suche …" stands in for "Nicht
    // gefunden".
    const bool reading = document_.PagesRead() < document_.PageCount();
    if (total == 0) return reading ? QStringLiteral("Suche …") : QStringLiteral("Nicht gefunden");
    const QString shown = hitPage_ ? QString::number(number + hitIndex_ + 1) + QStringLiteral(" von ") : QString();
    return shown + QString::number(total) + (reading ? QStringLiteral("+") : QString()) +
           (hitPage_ ? QString() : QStringLiteral(" Treffer"));
}

}  // namespace explorer

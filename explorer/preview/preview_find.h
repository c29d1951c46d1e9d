#pragma once

#include "explorer/preview/page_text.h"
#include "search/index/search_query.h"

#include <QObject>
#include <QString>

#include <map>
#include <vector>

// The find over the previewed document's words: what it looks for, the hits page by page as the
// pages' words arrive, the current hit and a step that waits for pages still being read. The find
// bar, the hit list and the text layer observe it; the document owns it and hands it the words.
namespace explorer {

// What the find reads of its document: the pages, their words as read so far, and the asking
// for more. The previewed document is one; the find knows no more of it.
class TFindPages {
public:
    virtual ~TFindPages() = default;
    virtual int PageCount() const = 0;
    virtual int CurrentPage() const = 0;
    // How many pages' words have arrived.
    virtual int PagesRead() const = 0;
    // A page's words, or null while not read.
    virtual const foundation::PageWords *Words(int page) const = 0;
    virtual void AskWords(int first, int last) = 0;
    virtual void StopReading() = 0;
};

// What a find looks for: the query as shown and folded, and its terms as the search's parser read
// them once.
struct TFindQuery {
    QString shown;
    QString folded;
    std::vector<search::TQueryTerm> terms;
    bool Empty() const { return terms.empty(); }
};
// The find of what was typed in the find bar (the search's own reading of it).
TFindQuery FindQueryOf(const QString &typed);
// The find of a search's query, handed over as it was parsed; typed is what the field showed.
TFindQuery FindQueryOf(const search::TSearchQuery &query, const QString &typed);

class TPreviewFind : public QObject {
    Q_OBJECT
public:
    TPreviewFind(TFindPages &document, QObject *parent);

    // Starts a find anew (nothing without pages); the pages not read yet are asked for from the
    // page shown on, in bunches that grow from one page.
    void Start(const TFindQuery &query);
    // Goes to the hit after (or before) the current one, once the pages in between are known;
    // false without a find.
    bool Step(bool backwards);
    void ShowHit(int page, int index);
    // Ends the find: nothing is marked, nothing more is read for it.
    void Forget();
    const TFindQuery &Query() const { return query_; }
    bool Active() const { return !query_.Empty(); }
    std::vector<TTextHit> HitsOn(int page) const;
    int CurrentHitOn(int page) const { return hitPage_ == page ? hitIndex_ : -1; }
    // "3 von 17" while a find has hits, "Suche …" while it reads, "Nicht gefunden".
    QString Count() const;
    // Every page's hits again, for a list that starts.
    void Retell();
    // Stops reading words for the find ("Abbrechen" of the hit list).
    void StopReading();

    // The document's: pages' words arrived (known to the document already); the document went.
    void WordsArrived(const std::vector<foundation::PageWords> &pages);
    void DocumentForgotten();

signals:
    // A find started anew: what was found before is gone.
    void started();
    // A page's words were searched (pages come as they arrive, in any order).
    void pageSearched(const foundation::PageWords &page, const std::vector<explorer::TTextHit> &hits);
    // The hits, the current hit or the count changed.
    void changed();
    // The find went to a hit on another page.
    void hitPageWanted(int page);

private:
    void clear();
    void hitsOf(const foundation::PageWords &page);
    void resolve();

    TFindPages &document_;
    TFindQuery query_;
    std::map<int, std::vector<TTextHit>> hits_;
    int hitPage_ = 0, hitIndex_ = -1;
    int pending_ = 0;  // +1 / -1: a step waits for pages still being read
};

}  // namespace explorer

#pragma once

#include "explorer/preview/page_text.h"
#include "foundation/document_protocol.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QLabel;
class QLineEdit;
class QToolButton;

// The preview's find: the bar over the page (the box, "3 von 17", the next, prior and close
// buttons) and what it found, page by page, as the words of the pages arrive. It asks the pane for
// words and pages; it reads no file itself.
namespace explorer {

class TPreviewFindBar : public QWidget {
    Q_OBJECT
public:
    // What the find needs of its pane.
    struct Host {
        std::function<int()> pageCount;
        std::function<int()> currentPage;
        // Asks for the words of pages first..last; they come back through WordsArrived.
        std::function<void(int first, int last)> requestWords;
        // Shows a page with a hit (the find's marks follow with its words).
        std::function<void(int page)> showPage;
        // The marks of the page shown changed.
        std::function<void()> marksChanged;
        // The bar closed by its button or Escape: the focus goes back to the page.
        std::function<void()> closed;
        // Before a find goes on: a file changed on disk is read anew first.
        std::function<void()> refresh;
    };
    // What a find looks for: its folded query and its terms.
    struct Query {
        QString folded;
        QStringList terms;
    };

    TPreviewFindBar(Host host, QWidget *parent);

    QLineEdit *Box() const { return box_; }
    bool IsOpen() const { return !isHidden(); }
    // Shows the bar with its text selected, the focus in it.
    void Open();
    void Close();
    // A find of the box's text, going to the hit after (or before) the current one; false when
    // there is nothing to find.
    bool Next(bool backwards);
    // A search's query shown on the document: its terms marked as hits, the bar showing typed,
    // no hit current yet.
    void Mark(const QString &typed, const QStringList &terms);
    // The find that goes on; empty when none.
    Query Current() const { return {query_, terms_}; }
    // The find starts over on the words to come (the file was read anew); no find goes on
    // without pages.
    void Restart(const Query &find);
    // Everything found is forgotten; the bar stays as it is.
    void Forget();

    // The words of pages, as they arrive: their hits are found, and a step waiting for them goes on.
    void WordsArrived(const std::vector<foundation::PageWords> &pages);
    // The words of a page already read, or null.
    const foundation::PageWords *KnownWords(int page) const;
    // The hits on a page and which of them is the current one (-1: none).
    std::vector<TTextHit> HitsOn(int page) const;
    int CurrentHitOn(int page) const { return hitPage_ == page ? hitIndex_ : -1; }
    bool Active() const { return !query_.isEmpty(); }
    // "3 von 17" while a find has hits.
    QString Count() const;
    // "Alle": the find of the box's text starts, if it has not, without going to a hit; false
    // when there is nothing to find. The pages' hits follow with pageSearched.
    bool ListAll();
    // Makes hit number index of page the current one and shows it.
    void ShowHit(int page, int index);
    QToolButton *AllButton() const { return all_; }

signals:
    // The bar was used (opened, or a next hit asked for): F3 goes here.
    void used();
    // The bar was closed by its button or Escape.
    void closed();
    // "Alle" was asked for (the button, or ListAll).
    void listAll();
    // A find started anew: whatever was found before is gone.
    void started();
    // The words of a page were searched (pages come as they arrive, in any order).
    void pageSearched(const foundation::PageWords &page, const std::vector<explorer::TTextHit> &hits);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start(const QString &query, const QStringList &terms);
    void hitsOf(const foundation::PageWords &page);
    // Goes to the hit after (or before) the current one once the pages in between are known.
    void resolve();
    void showCount();

    Host host_;
    QLineEdit *box_ = nullptr;
    QLabel *count_ = nullptr;
    QToolButton *all_ = nullptr;
    // The folded query and what it looks for (the query, or a search's words), the words of every
    // page read so far, the hits per page, the current hit (page, index; page 0 when none) and the
    // way a pending step goes.
    QString query_;
    QStringList terms_;
    std::map<int, foundation::PageWords> words_;
    std::map<int, std::vector<TTextHit>> hits_;
    int hitPage_ = 0, hitIndex_ = -1;
    int pending_ = 0;  // +1 / -1: a step waits for pages still being read
};

}  // namespace explorer

#pragma once

#include "explorer/preview/page_text.h"
#include "foundation/document_protocol.h"

#include <QWidget>

#include <set>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

// The find's "Alle": every hit of the document in a list beside the page, in the pages' order as
// the pages' words arrive, each with its page and a few words around it, a count over it and
// "Abbrechen" while pages are still being read. A click on a hit asks for it to be shown.
namespace explorer {

class TFindHitList : public QWidget {
    Q_OBJECT
public:
    explicit TFindHitList(QWidget *parent);

    // Words on either side of a hit in its snippet.
    static constexpr int kSnippetWords = 5;
    // The hit's words with up to kSnippetWords before and after on its page, on one line.
    static QString Snippet(const foundation::PageWords &page, const TTextHit &hit);

    struct Hit {
        int page = 0;
        int index = 0;  // among the page's hits
        QString snippet;
    };

    // A new list for a document of pageCount pages, its pages yet to be read.
    void Start(int pageCount);
    void PageSearched(const foundation::PageWords &page, const std::vector<TTextHit> &hits);
    // The reading stopped before the end ("Abbrechen", or the document went).
    void Stop();
    bool Reading() const { return reading_; }

    const std::vector<Hit> &Hits() const { return hits_; }
    QListWidget *List() const { return list_; }
    QLabel *CountLabel() const { return count_; }
    QPushButton *CancelButton() const { return cancel_; }

signals:
    void chosen(int page, int index);
    // "Abbrechen": the pages not yet read are not wanted any more.
    void cancelled();
    void closed();

private:
    void showCount();

    QLabel *count_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QToolButton *close_ = nullptr;
    QListWidget *list_ = nullptr;
    std::vector<Hit> hits_;  // in the pages' order, as the list shows them
    std::set<int> pagesRead_;
    int pageCount_ = 0;
    bool reading_ = false, stopped_ = false;
};

}  // namespace explorer

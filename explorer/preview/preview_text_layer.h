#pragma once

#include "explorer/base/fact_mark.h"
#include "explorer/preview/page_text.h"
#include "foundation/document_protocol.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

// The text layer over the shown page: its words and links as the render server read them, the
// words selected by a drag or a double click, the hand over a link and the click that follows it,
// and the marks (find hits, the current one stronger, and the selection) the page view draws.
namespace explorer {

class ImageView;
class TPreviewDocument;

// Where the fact was read in the words' terms (from the page box's top-left corner, y down); nullopt
// while the page's size is not known.
std::optional<foundation::DocRect> FactRectOnPage(const TFactMark &mark, const foundation::PageGeometry &page);

class TPreviewTextLayer {
public:
    struct Host {
        // The page whose image the view shows; 0 while none arrived.
        std::function<int()> shownPage;
        // The pointer moved over a link (its status text) or off every link (nothing).
        std::function<void(const std::optional<QString> &linkText)> hover;
        std::function<void(const foundation::PageLink &link)> follow;
        // Whether the find's hits are drawn (a closed find bar leaves the pages unmarked).
        std::function<bool()> hitsShown;
    };

    // Wires itself to the view's pointer callbacks and to the document: the words and links of the
    // page shown as they arrive, the find's hits drawn with the selection.
    TPreviewTextLayer(ImageView &view, const TPreviewDocument &document, Host host);

    void SetWords(const foundation::PageWords &words);
    void SetLinks(const foundation::PageLinks &links);
    // The page changed: its words, links and selection go.
    void Clear();
    // The page's image is shown: its words, when the document knows them already.
    void PageShown();
    const std::optional<foundation::PageWords> &Words() const { return words_; }
    const std::optional<foundation::PageLinks> &Links() const { return links_; }
    // The text of the selected words; empty without a selection.
    QString SelectedText() const;
    // Draws the marks anew.
    void UpdateMarks();
    // Where a fact of the document was read, framed while the user points at the fact; nullopt:
    // no such mark.
    void SetFactMark(std::optional<TFactMark> mark) { factMark_ = mark; }
    const std::optional<TFactMark> &FactMark() const { return factMark_; }
    // The fact's box on the shown picture; nullopt when the page shown is not its page or its
    // size is not known yet.
    std::optional<QRectF> FactRect() const;

private:
    QRectF pictureRect(const foundation::DocRect &box) const;
    QPointF pagePoint(QPointF picturePoint) const;
    void clearSelection();

    ImageView &view_;
    const TPreviewDocument &document_;
    Host host_;
    std::optional<foundation::PageWords> words_;
    std::optional<foundation::PageLinks> links_;
    // The selection: first and last word in reading order as dragged; -1 when none.
    int selectFrom_ = -1, selectTo_ = -1;
    std::optional<TFactMark> factMark_;
};

}  // namespace explorer

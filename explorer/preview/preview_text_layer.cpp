/*
 * Keeps the words and links of the shown page, filled from the document's signals or by PageShown,
 * and converts between the view's picture coordinates and page coordinates through the page
 * geometry. It installs the view's pointer callbacks to select words, report hovered links and
 * follow clicked links. Each change to words, selection or find hits ends in UpdateMarks, which
 * rebuilds the full overlay list from the hits, the selection and the fact mark and hands it to
 * the view. Arriving words and links are filtered by the shown page, but stored ones are not, so
 * Clear has to run when the page changes.
 */
#include "explorer/preview/preview_text_layer.h"

#include "explorer/preview/image_view.h"
#include "explorer/preview/link_targets.h"
#include "explorer/preview/preview_document.h"

#include <QColor>

#include <algorithm>
#include <utility>

namespace explorer {

namespace {

// Find hits in yellow, the current one in orange, the selection in light blue: multiplied over the
// page, so the text stays readable.
const QColor kHitColour(255, 235, 0);
const QColor kCurrentHitColour(255, 150, 0);
const QColor kSelectionColour(150, 200, 255);

}  // namespace

// The connections and the view callbacks capture this, so the layer has to outlive the view's use
// of them.
TPreviewTextLayer::TPreviewTextLayer(ImageView &view, const TPreviewDocument &document, Host host)
    : view_(view), document_(document), host_(std::move(host))
{
    // The view is the connections' context: they end with it.
    QObject::connect(&document_, &TPreviewDocument::wordsArrived, &view_,
                     [this](const std::vector<foundation::PageWords> &pages) {
                         // From each batch, only the shown page's words are kept. The marks are
                         // redrawn even when the batch held other pages only.
                         for (const foundation::PageWords &page : pages)
                             if (page.page == host_.shownPage()) SetWords(page);
                         UpdateMarks();
                     });
    QObject::connect(&document_, &TPreviewDocument::linksArrived, &view_, [this] {
        // Links are taken only when the document's latest links belong to the shown page.
        if (document_.Links() && document_.Links()->page == host_.shownPage()) SetLinks(*document_.Links());
    });
    QObject::connect(&document_.Find(), &TPreviewFind::changed, &view_, [this] { UpdateMarks(); });
    // Until words arrive, the view finds no text anywhere.
    view_.IsTextAt = [this](QPointF at) {
        if (!words_) return false;
        const QPointF p = pagePoint(at);
        return WordAt(*words_, p.x(), p.y()) >= 0;
    };
    view_.SelectTo = [this](QPointF from, QPointF to) {
        if (!words_) return;
        const QPointF a = pagePoint(from), b = pagePoint(to);
        const int first = WordAt(*words_, a.x(), a.y());
        // Past the words the selection keeps its last word.
        const int last = WordAt(*words_, b.x(), b.y(), 3.0);
        if (first < 0) return;
        selectFrom_ = first;
        // An end point off the words keeps the previous end. For example, a drag from word 5 over
        // word 9 into the margin keeps words 5 to 9 selected. A fresh selection without an end
        // falls back to the first word alone.
        if (last >= 0 || selectTo_ < 0) selectTo_ = last >= 0 ? last : first;
        UpdateMarks();
    };
    view_.DoubleClickAt = [this](QPointF at) {
        if (!words_) return false;
        const QPointF p = pagePoint(at);
        const int word = WordAt(*words_, p.x(), p.y());
        if (word < 0) return false;
        selectFrom_ = selectTo_ = word;
        UpdateMarks();
        return true;
    };
    view_.IsLinkAt = [this](QPointF at) {
        if (!links_) return false;
        const QPointF p = pagePoint(at);
        return LinkAt(*links_, p.x(), p.y()) >= 0;
    };
    view_.Hover = [this](QPointF at) {
        if (!links_) return;
        const QPointF p = pagePoint(at);
        const int link = LinkAt(*links_, p.x(), p.y());
        // Off every link the host gets nullopt, so it can clear the status text.
        host_.hover(link >= 0 ? std::optional(LinkStatusText(links_->links[static_cast<std::size_t>(link)]))
                              : std::nullopt);
    };
    view_.ClickAt = [this](QPointF at) {
        // A click clears the selection; on a link it follows it.
        if (selectFrom_ >= 0) {
            clearSelection();
            UpdateMarks();
        }
        if (!links_) return;
        const QPointF p = pagePoint(at);
        const int link = LinkAt(*links_, p.x(), p.y());
        if (link >= 0) host_.follow(links_->links[static_cast<std::size_t>(link)]);
    };
}

void TPreviewTextLayer::SetWords(const foundation::PageWords &words) { words_ = words; }

void TPreviewTextLayer::SetLinks(const foundation::PageLinks &links) { links_ = links; }

void TPreviewTextLayer::PageShown()
{
    // Only words are taken from the document's cache here; links come only through the
    // linksArrived signal.
    if (const foundation::PageWords *known = document_.Words(host_.shownPage())) SetWords(*known);
    UpdateMarks();
}

void TPreviewTextLayer::Clear()
{
    words_.reset();
    links_.reset();
    clearSelection();
}

void TPreviewTextLayer::clearSelection() { selectFrom_ = selectTo_ = -1; }

// This needs words_ or links_ to be set. For example, a picture 800 px wide of a page shown 400
// units wide gives k = 2, so x0 = 10 becomes 20.
QRectF TPreviewTextLayer::pictureRect(const foundation::DocRect &box) const
{
    const foundation::PageGeometry &page = words_ ? words_->geometry : links_->geometry;
    const foundation::DocRect shown = foundation::ShownRect(box, page);
    const double k = view_.SetSize().width() / ShownWidth(page);
    return QRectF(QPointF(shown.x0 * k, shown.y0 * k), QPointF(shown.x1 * k, shown.y1 * k));
}

QPointF TPreviewTextLayer::pagePoint(QPointF picturePoint) const
{
    const foundation::PageGeometry &page = words_ ? words_->geometry : links_->geometry;
    // The inverse scale of pictureRect. max(1, …) keeps a zero-width picture from dividing by
    // zero.
    const double k = ShownWidth(page) / std::max(1, view_.SetSize().width());
    return PagePoint(picturePoint.x() * k, picturePoint.y() * k, page);
}

void TPreviewTextLayer::UpdateMarks()
{
    const int page = host_.shownPage();
    // Before any page image has arrived, nothing is drawn and the view's overlays stay as they
    // are.
    if (page < 1) return;
    std::vector<TOverlayRect> marks;
    if (words_) {
        const auto boxes = [&](int first, int last, const QColor &colour) {
            // Word ranges are clamped to the page's words, so hit or selection indices past the
            // end draw nothing.
            for (int i = std::max(0, first); i <= last && i < static_cast<int>(words_->words.size()); ++i)
                marks.push_back({pictureRect(words_->words[static_cast<std::size_t>(i)].box), colour});
        };
        // Without a hitsShown callback, the hits are drawn.
        const bool shown = !host_.hitsShown || host_.hitsShown();
        const std::vector<TTextHit> hits = shown ? document_.Find().HitsOn(page) : std::vector<TTextHit>();
        const int current = document_.Find().CurrentHitOn(page);
        for (int i = 0; i < static_cast<int>(hits.size()); ++i) {
            const TTextHit &hit = hits[static_cast<std::size_t>(i)];
            boxes(hit.first, hit.last, current == i ? kCurrentHitColour : kHitColour);
        }
        // The selection may have been dragged backwards, so its ends are ordered here.
        if (selectFrom_ >= 0) boxes(std::min(selectFrom_, selectTo_), std::max(selectFrom_, selectTo_), kSelectionColour);
    }
    if (const std::optional<QRectF> fact = FactRect()) marks.push_back({*fact, QColor(kFactMarkColour)});
    view_.SetOverlays(std::move(marks));
}

// The y values are mirrored against the page height. For example, on a page 800 high, a mark with
// top 700 and bottom 650 becomes y0 = 100 and y1 = 150.
std::optional<foundation::DocRect> FactRectOnPage(const TFactMark &mark, const foundation::PageGeometry &page)
{
    if (page.width <= 0 || page.height <= 0) return std::nullopt;
    // The mark counts up from the page box's lower-left corner.
    return foundation::DocRect{mark.left, page.height - mark.top, mark.right, page.height - mark.bottom};
}

std::optional<QRectF> TPreviewTextLayer::FactRect() const
{
    // The mark needs its own page to be shown and a known geometry, from words or from links.
    if (!factMark_ || factMark_->page != host_.shownPage() || (!words_ && !links_)) return std::nullopt;
    const std::optional<foundation::DocRect> box = FactRectOnPage(*factMark_, words_ ? words_->geometry : links_->geometry);
    if (!box) return std::nullopt;
    return pictureRect(*box);
}

QString TPreviewTextLayer::SelectedText() const
{
    if (!words_ || selectFrom_ < 0) return {};
    return QString::fromStdString(foundation::WordsText(*words_, static_cast<std::size_t>(selectFrom_),
                                                        static_cast<std::size_t>(selectTo_)));
}

}  // namespace explorer

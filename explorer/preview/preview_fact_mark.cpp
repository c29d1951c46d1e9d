/*
 * Draws the frame of a fact on the previewed document. The text layer holds the mark and draws it
 * on the single page. On the continuous pages it is placed as fractions of its page, once that
 * page's words give its size. When those words are missing they are asked for, and waits_
 * remembers whether to scroll once wordsArrived brings them. A new mark or a forgotten document
 * ends the wait.
 */
#include "explorer/preview/preview_fact_mark.h"

#include "explorer/preview/continuous_pages.h"
#include "explorer/preview/continuous_pages_view.h"
#include "explorer/preview/page_text.h"
#include "explorer/preview/preview_document.h"
#include "explorer/preview/preview_text_layer.h"

#include <algorithm>

namespace explorer {

TPreviewFactMark::TPreviewFactMark(TPreviewContext &context, TPreviewTextLayer &text, TContinuousPagesView &continuous,
                                   QObject *parent)
    : QObject(parent), context_(context), text_(text), continuous_(continuous)
{
    // Each time the continuous pages are shown, the mark is placed again without scrolling.
    connect(&continuous_, &TContinuousPagesView::shown, this, [this] { placeOnPages(false); });
    connect(&context_.document, &TPreviewDocument::wordsArrived, this, &TPreviewFactMark::wordsArrived);
    connect(&context_.document, &TPreviewDocument::forgotten, this, [this] { waits_.reset(); });
}

void TPreviewFactMark::Mark(std::optional<TFactMark> mark, bool bring)
{
    text_.SetFactMark(mark);
    waits_.reset();
    const int pages = context_.document.PageCount();
    // onPage needs a page within 1 to PageCount, so a mark on page 7 of a five-page file is set
    // but never brought into view.
    const bool onPage = mark && pages > 0 && mark->page >= 1 && mark->page <= pages;
    if (continuous_.Shown())
        placeOnPages(bring && onPage);
    else if (bring && onPage && mark->page != context_.document.CurrentPage())
        context_.showPage(mark->page);
    text_.UpdateMarks();
}

std::optional<QRectF> TPreviewFactMark::Frame() const { return text_.FactRect(); }

void TPreviewFactMark::placeOnPages(bool bring)
{
    TContinuousPages &pages = *continuous_.Pages();
    const std::optional<TFactMark> &mark = text_.FactMark();
    if (!continuous_.Shown() || !mark) {
        pages.SetMark(0, {});
        return;
    }
    // Every page is laid out at one size: the mark is placed as a part of its page as shown.
    const foundation::PageWords *words = context_.document.Words(mark->page);
    const std::optional<foundation::DocRect> box = words ? FactRectOnPage(*mark, words->geometry) : std::nullopt;
    if (!box) {
        pages.SetMark(0, {});
        // Words are asked only when they are missing for a page in range. Words that are present
        // but give no box leave the mark undrawn, with nothing awaited.
        if (!words && mark->page >= 1 && mark->page <= context_.document.PageCount()) {
            waits_ = bring;
            context_.document.AskWords(mark->page, mark->page);
            if (bring) pages.ScrollToPage(mark->page);
        }
        return;
    }
    const foundation::PageGeometry &page = words->geometry;
    const foundation::DocRect shown = foundation::ShownRect(*box, page);
    // At 90 or 270 degrees the page's sides swap. For example, a page 600 wide and 800 high
    // rotated by 90 is divided by a height of 600.
    const double width = ShownWidth(page), height = page.rotate % 180 == 0 ? page.height : page.width;
    pages.SetMark(mark->page, QRectF(QPointF(shown.x0 / width, shown.y0 / height), QPointF(shown.x1 / width, shown.y1 / height)));
    if (bring) pages.ShowMark();
}

void TPreviewFactMark::wordsArrived(const std::vector<foundation::PageWords> &pages)
{
    // Copied because waits_ is reset before placeOnPages, which may set it again.
    const std::optional<bool> bring = waits_;
    if (!bring || !text_.FactMark()) return;
    const int page = text_.FactMark()->page;
    if (std::none_of(pages.begin(), pages.end(), [&](const foundation::PageWords &words) { return words.page == page; }))
        return;
    waits_.reset();
    placeOnPages(*bring);
}

}  // namespace explorer

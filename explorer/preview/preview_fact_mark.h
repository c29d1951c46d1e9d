#pragma once

#include "explorer/base/fact_mark.h"
#include "explorer/preview/preview_context.h"
#include "foundation/document_protocol.h"

#include <QObject>
#include <QRectF>

#include <optional>
#include <vector>

// The frame around where a fact of the previewed document was read, while the user points at the
// fact: on the single page, or on its page among the continuous pages once that page's size is
// known (its words are asked for when they are not).
namespace explorer {

class TContinuousPagesView;
class TPreviewTextLayer;

class TPreviewFactMark : public QObject {
    Q_OBJECT
public:
    TPreviewFactMark(TPreviewContext &context, TPreviewTextLayer &text, TContinuousPagesView &continuous,
                     QObject *parent);

    // nullopt: the frame goes. bring: its place is shown, the single page turned to it, the
    // continuous pages scrolled to it; else it is drawn where it is.
    void Mark(std::optional<TFactMark> mark, bool bring);
    // The frame on the shown picture; nullopt when none is drawn.
    std::optional<QRectF> Frame() const;

private:
    // The mark on the continuous pages, once its page's size is known; scrolled into view when bring.
    void placeOnPages(bool bring);
    void wordsArrived(const std::vector<foundation::PageWords> &pages);

    TPreviewContext &context_;
    TPreviewTextLayer &text_;
    TContinuousPagesView &continuous_;
    // The mark waits for its page's words on the continuous pages (and whether it is to be
    // brought into view then).
    std::optional<bool> waits_;
};

}  // namespace explorer

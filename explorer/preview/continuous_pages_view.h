#pragma once

#include "explorer/preview/preview_context.h"
#include "explorer/service/document_service_kinds.h"

#include <QObject>

class QWidget;

// The continuous pages as a setting of the preview (FCONTINUOUS, F11): once a PDF's first page has
// come, every page stands one below the other over the single page, the pages in view asked of
// the render server, the page number following the scroll. The single page stays the default.
namespace explorer {

class TContinuousPages;
class TPreviewPageBar;
class TPreviewPageView;

class TContinuousPagesView : public QObject {
    Q_OBJECT
public:
    // The pages are made in stack, over the single page and under over.
    TContinuousPagesView(TPreviewContext &context, TPreviewPageBar &bar, TPreviewPageView &page, QWidget &stack,
                         QWidget &over);

    TContinuousPages *Pages() const { return pages_; }
    // The setting is on.
    bool On() const;
    // The continuous pages stand over the single page (a PDF's first page has come).
    bool Shown() const;
    void Toggle() { Set(!On()); }
    void Set(bool on);
    // The single page arrived: the continuous pages take over from the first page of a document.
    void PageShown();
    void Forget();
    // A page the continuous pages asked for; false when the record is another's.
    bool Arrived(const TFilePreviewRecord &rec);

signals:
    // The pages stand over the single page now, scrolled to the page shown.
    void shown();
    // The scroll brought another page to the top: the document's page is that one now.
    void pageScrolled(int page);

private:
    TPreviewContext &context_;
    TPreviewPageBar &bar_;
    TPreviewPageView &page_;
    QWidget &stack_;
    TContinuousPages *pages_ = nullptr;
};

}  // namespace explorer

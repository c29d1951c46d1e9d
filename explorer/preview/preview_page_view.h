#pragma once

#include "explorer/preview/preview_context.h"
#include "explorer/service/document_service_kinds.h"
#include "explorer/service/document_service_pages.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

class QKeyEvent;

namespace ui {
class TCircularProgress;
}

// The single page of a PDF, or a picture: the page asked of the render server with the spinner
// while it comes, the page as it arrives (or why it did not), the text layer over it, the page
// bar's picture buttons and the keys that turn pages and zoom, and the sharper page a zoom past
// 1:1 asks for once it rests.
namespace explorer {

class ImageView;
class TPreviewPageBar;
class TPreviewTextLayer;

// Pages are asked of the render server at this resolution; a zoom past it asks for a sharper one.
inline constexpr int kPreviewDpi = kPageDpi;
// The longest side of a sharp page, in pixels.
inline constexpr double kMaxSharpSide = 8000;
// The resolution of a sharp page for a scale of a page of page72 pixels at kPreviewDpi: 0 up to
// scale 1, else as fine as the scale asks, the longest side at most kMaxSharpSide.
int SharpPageDpi(double scale, QSize page72);

class TPreviewPageView : public QObject {
    Q_OBJECT
public:
    // The viewer and the spinner are made in stack, the page's cell of the pane; hitsShown says
    // whether the find's hits are drawn (the find bar is open).
    TPreviewPageView(TPreviewContext &context, TPreviewPageBar &bar, std::function<bool()> hitsShown, QWidget &stack);
    ~TPreviewPageView() override;

    ImageView *Viewer() const { return viewer_; }
    ui::TCircularProgress *Spinner() const { return spinner_; }
    TPreviewTextLayer &Text() const { return *text_; }
    // The viewer holds a page image of a PDF.
    bool PageShown() const { return pageShown_; }
    // The viewer holds the rendered image of the current page.
    bool PageArrived() const { return pageArrived_; }
    // No page of a PDF stands in the viewer (a picture, a text or a message may).
    void NoPage() { pageShown_ = false; }
    // Nothing of the last document's pages stays: no page shown or on its way, no sharp page.
    void Forget();
    // A blank page until the first page of a PDF arrives: the last file's page must not stand for
    // this one, least of all when this one fails.
    void ShowBlank();
    // Asks for the page (within the count) with the spinner over the view, as the document's
    // current page; its words, links and selection go.
    void Request(int page);
    // A page the render server answered for the focused row's file.
    void Arrived(const TFilePreviewRecord &rec);

signals:
    // A page was asked of the render server.
    void pageRequested();
    // A page asked for came, or did not (PageArrived says which); the view is fitted to it.
    void pageShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void result(const TFilePreviewRecord &rec);
    void drawRenderError(const QString &text);
    // The words for a page the server could not render, chosen by the failure's kind.
    QString failureText(const TFilePreviewRecord &rec);
    void placeSpinner();
    // The keys of the focused viewer: pages and zoom. True when taken.
    bool key(const QKeyEvent &key);
    // Past scale 1 the page is asked for again at the zoom's resolution and drawn from that.
    void requestSharp();

    TPreviewContext &context_;
    TPreviewPageBar &bar_;
    ImageView *viewer_ = nullptr;
    ui::TCircularProgress *spinner_ = nullptr;
    std::unique_ptr<TPreviewTextLayer> text_;
    bool pageShown_ = false;
    bool pageArrived_ = false;
    QTimer sharpTimer_;
    std::string sharpImage_;  // the sharp page on its way; empty when none is
    int sharpDpi_ = 0;
};

}  // namespace explorer

#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// The preview's continuous pages: every page of the document one below the other, the wheel and
// the scroll bar moving through them. Only the pages in view and one either side are asked for,
// at the zoom's resolution, one at a time (the render road answers the newest page only); the
// picture of a page that leaves that range is freed. Until its picture comes a page is a blank of
// the first page's size. It reads nothing itself: Ask goes to its pane, which hands it each
// picture that arrives.
namespace explorer {

class TContinuousPages : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Points between two pages and around them.
    static constexpr int kGap = 8;

    explicit TContinuousPages(QWidget *parent);

    // Asks for a page (1-based) at a resolution in DPI; set by the pane.
    std::function<void(int page, int dpi)> Ask;

    // A document of pages pages, each size72 (points) until its own picture says otherwise; 0
    // pages empties the view.
    void SetDocument(int pages, QSize size72);
    int Pages() const { return pages_; }
    // The picture asked for arrived (a null image: it failed and the page stays blank). Another
    // page or resolution than the one asked for is ignored.
    void PictureArrived(int page, int dpi, const QImage &picture);
    // The page asked for and not answered yet (0: none), and its resolution.
    int Waiting() const { return waiting_; }
    int WaitingDpi() const { return waitingDpi_; }
    // The pages holding a picture now.
    std::vector<int> Held() const;
    // The page at the middle of the view; the page number follows it.
    int CurrentPage() const { return current_; }
    // Scrolls the page's top to the view's top.
    void ScrollToPage(int page);
    // The zoom: 1 shows a page at 72 DPI on the screen; 0 fits the page's width to the view.
    void SetZoom(double zoom);
    double Scale() const;
    // The resolution the pages are asked at for the zoom.
    int Dpi() const;
    // The pages whose picture is wanted now: those in view and one either side.
    std::pair<int, int> Wanted() const;
    // A mark over a page (where a fact was read): place in parts of the page as shown (0..1 from
    // its top-left corner); page 0 takes it away. A new document has none.
    void SetMark(int page, QRectF place);
    // Scrolls the mark to the middle of the view unless it is wholly in view already.
    void ShowMark();
    // The mark's rectangle in the viewport; nullopt without one.
    std::optional<QRect> MarkRect() const;

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // The pixel height of a page's slot with the gap under it.
    int pitch() const;
    QSize pageSize() const;
    // The page's slot in the viewport as the scroll stands.
    QRect slotOf(int page) const;
    void layoutPages();
    // Frees what left the wanted range, asks for the next wanted page without a picture, and
    // follows the current page.
    void follow();

    int pages_ = 0;
    QSize size72_;
    double zoom_ = 0;  // 0: fit width
    std::map<int, QImage> pictures_;  // by page, at picturesDpi_
    std::map<int, int> pictureDpi_;
    int waiting_ = 0, waitingDpi_ = 0;
    int current_ = 0;
    int markPage_ = 0;
    QRectF mark_;
};

}  // namespace explorer

#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace ui {
class TSBHTM;
}

// The bar over the preview's page: the outline's, the page strip's and the continuous pages'
// buttons and the picture buttons on the left (turn, flip, 1:1, "Ganze Seite"),
// the page label and the page buttons on the right, in one row. A bar too narrow for them all
// keeps each control at its size and hands the least needed ones to its "»" menu: turn and flip
// first, then 1:1, the page strip's and the continuous pages' buttons, the first and the last
// page; the outline's button, the page label, the page before and after and
// "Ganze Seite" stay in the row.
namespace explorer {

class TPreviewPageBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLastPage = 0x7FFFFFFF;
    // What the page label says of a PDF whose pages could not be counted in time.
    static constexpr const char *kCountUnknown = "Seitenzahl nicht ermittelbar";

    TPreviewPageBar(const QString &lastPageCaption, QWidget *parent);

    // The buttons and the label as the page count, the page shown and the picture are; an unknown
    // count shows so in the label, with no page but the first to go to.
    void Update(int pageCount, int currentPage, bool countUnknown, bool picture);
    // Every button and the label off (a folder row).
    void Disable();
    // The page box over the label (a click on it): a typed number and Return ask for that page
    // (clamped to the document), Escape or leaving it closes it.
    void EditPageNumber();
    void HidePageBox();

    QToolButton *FPAGE1() const { return page1_; }
    QToolButton *FPAGEPRIOR() const { return prior_; }
    QToolButton *FPAGENEXT() const { return next_; }
    QToolButton *FPAGELAST() const { return last_; }
    QToolButton *FROTATE() const { return rotate_; }
    QToolButton *FFLIP() const { return flip_; }
    QToolButton *F100() const { return actual_; }
    QToolButton *FWHOLE() const { return whole_; }
    // Opens and closes the outline beside the page (checked while it is open); always in the row.
    QToolButton *FOUTLINE() const { return outline_; }
    // The page strip beside the page, and the pages one below the other; in the "»" menu after
    // turn, flip and 1:1 when the row has no room for them.
    QToolButton *FSTRIP() const { return strip_; }
    QToolButton *FCONTINUOUS() const { return continuous_; }
    ui::TSBHTM *HLPageCount() const { return label_; }
    QLineEdit *PageBox() const { return pageBox_; }
    // "»": the controls the row has no room for, as a menu; hidden while all fit.
    QToolButton *More() const { return more_; }

signals:
    // A page button or the page box asked for a page (kLastPage: the last one).
    void pageAsked(int page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Shows the controls the page count asks for that the bar's width has room for, and the "»"
    // when some do not fit.
    void fit();
    void fillMoreMenu();

    QToolButton *outline_ = nullptr, *strip_ = nullptr, *continuous_ = nullptr;
    QToolButton *rotate_ = nullptr, *flip_ = nullptr, *actual_ = nullptr, *whole_ = nullptr;
    QToolButton *page1_ = nullptr, *prior_ = nullptr, *next_ = nullptr, *last_ = nullptr;
    ui::TSBHTM *label_ = nullptr;
    QLineEdit *pageBox_ = nullptr;
    QToolButton *more_ = nullptr;
    int pageCount_ = 0, currentPage_ = 0;
    // What the page count asks for: the last page's button and the page label.
    bool lastWanted_ = false, labelWanted_ = false;
};

}  // namespace explorer

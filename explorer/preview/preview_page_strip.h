#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <set>
#include <utility>
#include <vector>

class QListWidget;

// The preview's page strip: a small picture of each page of the document beside the page, the
// page shown marked, a click on one showing it. It reads nothing itself: the pictures it asks for
// (those in view first, then the next screen's, never a page twice) go through Ask, and its pane
// hands it each that arrives.
namespace explorer {

class TPreviewPageStrip : public QWidget {
    Q_OBJECT
public:
    // The pictures' longer side in pixels.
    static constexpr int kPictureSize = 128;

    explicit TPreviewPageStrip(QWidget *parent);

    // Asks for the picture of a page (1-based); set by the pane.
    std::function<void(int page)> Ask;

    // A document of pages pages: one entry each, without pictures yet; 0 empties the strip.
    void SetPages(int pages);
    int Pages() const { return pages_; }
    // The picture of a page arrived; a null image leaves the entry at its number.
    void SetPicture(int page, const QImage &picture);
    bool HasPicture(int page) const;
    // Marks the page shown and keeps it in view.
    void MarkPage(int page);
    int Marked() const;
    // Asks for the pictures of the entries in view not asked for yet, then for the next screen's.
    void AskVisible();
    // The pages asked for since SetPages, in the order asked.
    const std::vector<int> &Asked() const { return asked_; }
    QListWidget *List() const { return list_; }

signals:
    // A page was clicked or chosen with Enter.
    void chosen(int page);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The rows [first, last] the list shows now; first > last when none.
    std::pair<int, int> rowsInView() const;

    QListWidget *list_ = nullptr;
    int pages_ = 0;
    std::vector<int> asked_;
    std::set<int> askedSet_;
};

}  // namespace explorer

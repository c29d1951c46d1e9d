#pragma once

#include "platform/serial_worker.h"
#include "search/index/search_index.h"
#include "search/ui/search_results.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QToolButton;

namespace search {

// The main window's search field with its results as the user types: one row per file with its
// folder, its best page, how many more of its pages match, its document's date and kind, its size,
// and a snippet with the hit between « and »; above them the count of files and the order
// ("Relevanz" or "Datum"). Enter or a click opens a hit; Escape in the field empties and closes it, Escape in the
// results closes them and goes back to the field; F3 and Shift+F3 step through the hits.
// The index is asked on a worker of the box's own, one query at a time: a newer query stops the
// one running and only the newest one's results are shown, so a busy database never freezes the
// window. Enter or Down pressed while the newest query runs take effect when its results come.
class TSearchBox : public QWidget {
    Q_OBJECT

public:
    explicit TSearchBox(QWidget *parent = nullptr);
    ~TSearchBox() override;

    // An embedded index to read instead of the one the settings name (a shared one or the usual file).
    void SetIndexFile(const std::filesystem::path &file) { indexFile_ = file; }
    // Shows the field and puts the focus in it.
    void Open();
    // Empties and hides the field and its results.
    void Close();
    // Escape while the search is open, outside its field: the results close, the field keeps its
    // text and takes the focus (Enter or Down there shows them again).
    void BackToField();
    // Whether the field is shown.
    bool IsOpen() const { return !isHidden(); }
    // The next (or previous) hit opened; false when there are none.
    bool FindNext(bool backwards);
    // Asks for the field's query now (the field waits a moment after each key otherwise); its
    // results come with resultsShown, at once for an empty query.
    void SearchNow();
    // Whether a query was asked whose results are not shown yet.
    bool Searching() const { return searching_; }

    // The menu of the button beside the field, for the window's settings of the index.
    QMenu *SettingsMenu() const { return menu_; }

    QLineEdit *Field() const { return field_; }
    QListWidget *Results() const { return results_; }
    const std::vector<TSearchHit> &Hits() const { return hits_; }
    // The query of the hits shown, as parsed, and the text it was parsed from.
    const TSearchQuery &Query() const { return query_; }
    const QString &QueryText() const { return queryText_; }
    QLabel *Count() const { return count_; }
    QComboBox *Order() const { return order_; }
    void SetOrder(TResultOrder order);

    // A file's size in the words the window shows it in; null: the size is left out.
    std::function<QString(std::int64_t bytes)> SizeText;
    // Called with the hit's file and page (0: none) when the user opens a hit.
    std::function<void(const QString &path, int page)> OnOpenHit;
    // Called after Close (Escape in the field): the focus goes back where the window wants it.
    std::function<void()> OnClosed;
    // Called when the field was used (opened or stepped through), for F3's choice of find.
    std::function<void()> OnUsed;
    // Hits shown at most.
    static constexpr int kLimit = 50;

signals:
    // The results of the query asked for last are shown (hits, a count of none, or why the index
    // could not be asked), or hidden for an empty query.
    void resultsShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What a key pressed while the newest query runs does once its results are shown.
    enum class TThen { Show, OpenHit, FocusResults };

    // The running query's results, if any, are no longer wanted; the running one stops.
    void dropQuery();
    // The newest query's answer, with the text it was parsed from.
    void showAnswer(const QString &text, TSearchQuery query, TSearchAnswer answer);
    // Enter: the current (else the first) hit opened. Down: the focus goes to the results.
    void openCurrentRow();
    bool focusResults();
    void openRow(int row);
    // The results again in the chosen order.
    void showHits();

    QLineEdit *field_;
    QToolButton *settings_;
    QMenu *menu_;
    QListWidget *results_;
    QWidget *about_;  // the count and the order above the results
    QLabel *count_;
    QComboBox *order_;
    QTimer typing_;
    std::filesystem::path indexFile_;
    TSearchQuery query_;
    QString queryText_;
    std::vector<TSearchHit> hits_;  // as shown
    std::vector<TShownHit> shown_;
    std::uint64_t asked_ = 0;  // the newest query's number: an answer to an older one is dropped
    bool searching_ = false;
    TThen then_ = TThen::Show;
    std::stop_source stop_;           // of the query running
    platform::TSerialWorker worker_;  // last: it stops before the rest goes
};

}  // namespace search

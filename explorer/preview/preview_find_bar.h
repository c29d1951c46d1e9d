#pragma once

#include "explorer/preview/preview_document.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

// The preview's find bar over the page: the box, "3 von 17", the next, prior, "Alle" and close
// buttons. What the find looks for and found is the document's; the bar shows it and asks for steps.
namespace explorer {

class TPreviewDocument;

class TPreviewFindBar : public QWidget {
    Q_OBJECT
public:
    // What the bar needs of its pane.
    struct Host {
        // The bar closed by its button or Escape: the focus goes back to the page.
        std::function<void()> closed;
        // Before a find goes on: a file changed on disk is read anew first.
        std::function<void()> refresh;
    };

    TPreviewFindBar(TPreviewDocument &document, Host host, QWidget *parent);

    QLineEdit *Box() const { return box_; }
    bool IsOpen() const { return !isHidden(); }
    // Shows the bar with its text selected, the focus in it.
    void Open();
    void Close();
    // A find of the box's text, going to the hit after (or before) the current one; false when
    // there is nothing to find.
    bool Next(bool backwards);
    // A search's query shown on the document: its terms marked as hits, the bar showing it, no
    // hit current yet.
    void Mark(const TFindQuery &query);
    // "3 von 17" while a find has hits.
    QString Count() const;
    // "Alle": the find of the box's text starts, if it has not, without going to a hit; false
    // when there is nothing to find. The pages' hits follow with the find's pageSearched.
    bool ListAll();
    QToolButton *AllButton() const { return all_; }

signals:
    // The bar was used (opened, or a next hit asked for): F3 goes here.
    void used();
    // The bar was opened or closed by its button or Escape: the marks follow.
    void shownChanged();
    // "Alle" was asked for (the button, or ListAll).
    void listAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The find of the box's text, started anew unless it is the one going on (told again for a
    // list); false when there is nothing to find.
    bool findBoxText(bool list);
    void showCount();

    TPreviewDocument &document_;
    Host host_;
    QLineEdit *box_ = nullptr;
    QLabel *count_ = nullptr;
    QToolButton *all_ = nullptr;
};

}  // namespace explorer

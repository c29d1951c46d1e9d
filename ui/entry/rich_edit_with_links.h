#pragma once

// TRichEditWithLinks: the rich edit of the text previews and the list editor. Web addresses and
// "file://" links in its text are shown as links and report a left click (when nothing is
// selected) to OnHyperlinkClicked; an empty control can show a hint in a colour derived from its
// background; a border width draws a thin coloured frame; Tab moves the focus unless Ctrl is held.
// Link marking is display only: it never marks the document modified nor enters the undo stack.

#include "platform/color.h"

#include <QString>
#include <QTextEdit>

#include <functional>
#include <vector>

class QSyntaxHighlighter;

namespace ui {

// A link found in one line of text: its first character and its length.
struct TTextLink {
    int Start = 0;
    int Length = 0;
    bool operator==(const TTextLink &) const = default;
};

// The links of one line: a web or mail scheme ("http:", "https:", "ftp:", "file:", "mailto:",
// "news:", "telnet:", "gopher:", "nntp:", "wais:", "prospero:") or "www." / "ftp." at the start of
// a word, running to the next blank or one of < > " and without trailing punctuation.
std::vector<TTextLink> FindTextLinks(const QString &line);

// The empty-text hint's colour on a background: the inverted colour 200 steps lighter in HLS.
platform::TColor RichEditHintColor(platform::TColor background);

// The frame colour drawn when the border width is not 0 (RGB 240, 202, 166).
inline constexpr platform::TColor kRichEditFrameColor = 10930928;

class TRichEditWithLinks : public QTextEdit {
    Q_OBJECT
public:
    explicit TRichEditWithLinks(QWidget *parent = nullptr);
    ~TRichEditWithLinks() override;

    // cpMin and cpMax are document positions of the link's range; text is the link's text.
    std::function<void(int cpMin, int cpMax, const QString &text)> OnHyperlinkClicked;
    // Page Up, Page Down and End (Qt key codes), after the control handled them.
    std::function<void(int key)> OnBlockKeyDown;

    QString EmptyHint() const { return emptyHint_; }
    void SetEmptyHint(const QString &hint);
    bool HasText() const { return hasText_; }

    // Not 0: no style frame but a one-pixel frame in kRichEditFrameColor, with that inner margin.
    void SetBorderWidth(int width);


    void SetOLEDragDrop(bool value) { setAcceptDrops(value); }

    // Empties the text; the document counts as unmodified afterwards.
    void Clear();

    // The link under a point of the viewport, with its range; false when there is none.
    bool LinkAt(QPoint viewportPos, int &cpMin, int &cpMax, QString &text) const;
    // The hint colour for the current background.
    platform::TColor HintColor() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void TextChanged();

    QSyntaxHighlighter *links_ = nullptr;
    QString emptyHint_;
    bool hasText_ = false;
    int borderWidth_ = 0;
    bool wantTabs_ = false;
    bool handCursor_ = false;
};

}  // namespace ui

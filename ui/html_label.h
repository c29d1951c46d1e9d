#pragma once

// TSBHTM: a label that shows mini-HTML, grows to the height (or width) of its text, shows the hand
// cursor over links and follows a clicked link: "fileselect://" and
// "SHOpenFolderAndSelectItems://" links show the file selected in a file manager, every other link
// with "://" or "mailto:" is opened through the shell (ui/shell_services.h).

#include "platform/color.h"
#include "ui/draw_html.h"
#include "ui/gdi.h"

#include <QStringList>
#include <QWidget>

#include <functional>

namespace ui {

class TSBHTM : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool AutoSizing READ AutoSizing WRITE SetAutoSizing)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
    Q_PROPERTY(int FontColor READ FontColor WRITE SetFontColor)
    Q_PROPERTY(QStringList HTMLText READ HTMLText WRITE SetHTMLText)
public:
    enum TAutoSizeType { asVertical, asHorizontal, asBoth };
    enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
    // Which edge of its parent the label is aligned to; decides the direction it grows in.
    enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

    explicit TSBHTM(QWidget *parent = nullptr);

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align) { align_ = align; }
    bool AutoSizing() const { return autoSizing_; }
    // On: a label aligned left or right becomes 6 wide, top or bottom 6 high, until painted.
    void SetAutoSizing(bool value);
    void SetAutoSizeType(TAutoSizeType type);
    void SetBorderWidth(int width);
    platform::TColor Color() const { return color_; }
    void SetColor(platform::TColor color);
    platform::TColor FontColor() const { return fontColor_; }
    void SetFontColor(platform::TColor color);

    const QStringList &HTMLText() const { return lines_; }
    // The lines with every CR and LF removed.
    void SetHTMLText(const QStringList &lines);
    void SetHTMLText(const QString &text) { SetHTMLText(QStringList{text}); }
    // The lines joined without separators.
    QString GetHtmlText() const { return lines_.join(QString()); }

    // Fires after a link was followed.
    std::function<void()> OnLinkClick;
    // Set: every clicked anchor comes here with its href instead of being followed.
    std::function<void(const QString &href)> OnAnchorClick;

    // The anchor under the point: its href, or empty (the hover link becomes -1).
    QString HitTest(QPoint point, QRect *hoverRect = nullptr);
    int HoverLink() const { return hoverLink_; }
    // Lays the text out as painting does and applies the auto size (what a paint would do).
    void UpdateAutoSize();
    // The size the text takes laid out as painting lays it out, in the label's text rectangle
    // (open in the directions the label grows in): wider or taller than the label, it is cut.
    QSize TextExtent();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // The text rectangle inside bevels and border; autosize directions are opened up.
    TRect TextRect(TCanvas &canvas);
    THtmlOptions Options() const;
    bool GrowsHorizontally() const;
    bool GrowsVertically() const;
    void FollowLink(const QString &href);

    TAlign align_ = alNone;
    bool autoSizing_ = false;
    TAutoSizeType autoSizeType_ = asVertical;
    TBevelCut bevelInner_ = bvNone;
    TBevelCut bevelOuter_ = bvNone;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    platform::TColor color_ = platform::clBtnFace;
    platform::TColor fontColor_ = platform::clWindowText;
    QStringList lines_;
    int hoverLink_ = -1;
    QString lastHref_;
};

}  // namespace ui

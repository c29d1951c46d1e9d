#pragma once

// The state of one DrawHtml call and its two passes. Private to the painter's files.

#include "ui/draw_html.h"

#include <QFont>
#include <QString>

#include <vector>

namespace ui {

class THTMLPicture;

enum class HtmlPass { Measure, Paint };

// What a tag does to the line it stands on.
enum class TagBreak { None, EndAfter, EndBefore };

// Rectangles as the layout thinks of them: right and bottom exclusive.
struct LineRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
};

// A font with its colour, as the class library's font carried both.
struct HtmlFont {
    QFont Font;
    TColor Color = platform::clBlack;
};

class HtmlPainter {
public:
    HtmlPainter(TCanvas &canvas, const QRect &rect, const THtmlOptions &options, THtmlResult &result);
    bool Run(QString text);

private:
    // Something under the hit point that the measuring pass found, tested once the line is aligned.
    struct HitCandidate {
        bool picture;
        int anchor;      // 1-based anchor number
        QString href;
        int x0, x1;      // offsets from the line's left edge (text: inclusive; picture: strict)
        int top, bottom; // picture box rows (strict); unused for text
        int image;       // image number of a picture
    };
    struct AnchorSpan {
        int anchor;
        int start;
        int end;
    };

    // html_painter.cpp: the line loop and one line of one pass.
    QString DrawHtmlLine(QString &text, HtmlPass pass, const LineRect &rect);
    void PaintPiece(const QString &shown, QSize extent);
    void DrawPiece(const QString &shown, QSize extent, int bottom);
    void DrawErrorLine(int left, int right);
    void ResolveMeasuredHits(int alignedLeft);
    int GhHeight() const;
    QSize Extent(const QString &text) const;
    void SetBrush(TColor color);
    void FillRect(const LineRect &rect, TColor color);
    void DrawFocusRect(LineRect rect);

    // html_tags.cpp: the tags.
    TagBreak DispatchTag(const QString &text, HtmlPass pass);
    void AnchorStart(const QString &tag, HtmlPass pass);
    void AnchorEnd(HtmlPass pass);
    void FontTag(const QString &tag, HtmlPass pass);
    void BodyTag(const QString &tag);
    void ParagraphTag(const QString &tag, HtmlPass pass);
    TagBreak ListItem(HtmlPass pass);
    TagBreak ImageTag(const QString &tag, HtmlPass pass);
    void RuleTag();
    void TabStopTag(const QString &tag);
    THTMLPicture *NamedPicture(const QString &source, const QString &upperSource) const;

    TCanvas &canvas_;
    const THtmlOptions &opt_;
    THtmlResult &out_;
    LineRect rect_;
    bool drawing_;  // the second pass paints (else it only hit-tests)

    HtmlFont base_;
    TColor entryBrush_;
    bool opaque_ = false;  // text pieces are drawn on the brush colour

    // Anchors.
    int anchorCount_ = 0;
    bool inAnchor_ = false;
    QString href_;
    LineRect focusRect_;
    bool focusOpen_ = false;  // the focus anchor goes on into the next line
    std::vector<HitCandidate> candidates_;
    std::vector<AnchorSpan> spans_;

    int listLevel_ = 0;
    int imageCount_ = 0;
    int imageUnderPoint_ = -1;

    // Carried from line to line.
    bool hidden_ = false;
    bool shadow_ = false;
    bool errorLine_ = false;
    bool paragraphBg_ = false;
    TColor savedHiFont_ = platform::clNone;
    TColor savedHiBrush_ = platform::clNone;
    TColor savedFontBrush_ = platform::clNone;
    TColor savedParaBrush_ = platform::clNone;
    TColor savedHoverBrush_ = platform::clNone;
    TColor savedHoverFont_ = platform::clNone;
    int align_ = 0;  // 0 left, 1 right, 2 centre
    int indent_ = 0;

    // Reset at every line.
    bool sub_ = false;
    bool sup_ = false;
    int height_ = 0;
    int extraBelow_ = 0;
    int extraAbove_ = 0;
    int textShift_ = 0;
    int width_ = 0;
    int rotation_ = 0;  // degrees of the rotated font, 0: none

    // Per pass of a line.
    LineRect line_;
    int workingBottom_ = 0;
    int penX_ = 0;
    bool listItemOnLine_ = false;
    bool result_ = false;
};

// Helpers the two files share.
QString AsciiUpper(const QString &text);
// The value of attribute Name in the upper-cased attribute text: the text between the first two
// double quotes after the name. Pos receives where the value starts (-1: no value).
QString AttributeValue(const QString &upperAttrs, QLatin1String name, qsizetype *pos = nullptr);

}  // namespace ui

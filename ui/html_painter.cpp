/*
 * Lays out and paints mini-HTML one line at a time. For each line, Run calls DrawHtmlLine twice: a
 * measuring pass takes pieces and tags off the remaining text until the line is full and returns
 * the raw text it used; after alignment is known, a painting pass runs over just that text, with
 * anchor, list and image state reset to where the line began. Text between tags is split into
 * pieces at blanks, measured with the canvas font and, when painting, drawn with shadow,
 * background and error wave. The same walk serves measuring, painting and hot-spot checking,
 * chosen by the options and by whether a painter is set.
 */
#include "ui/html_painter.h"

#include "ui/color.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>

namespace ui {
namespace {

struct Entity {
    QLatin1String name;
    char16_t replacement[3];
};

// Entities replaced in the whole text before layout, in this order. "&amp;" becomes "&&" because
// a single "&" marks the next character as a mnemonic.
constexpr std::array<Entity, 9> kEntities = {{
    {QLatin1String("&amp;"), u"&&"},
    {QLatin1String("&quot;"), u"\""},
    {QLatin1String("&sect;"), u"\u00A7"},
    {QLatin1String("&permil;"), u"\u2030"},
    {QLatin1String("&reg;"), u"\u00AE"},
    {QLatin1String("&copy;"), u"\u00A9"},
    {QLatin1String("&para;"), u"\u00B6"},
    {QLatin1String("&trade;"), u"\u2122"},
    {QLatin1String("&euro;"), u"\u20AC"},
}};

// First occurrence of an entity, without case; entities start with "&", which is rare in cells.
qsizetype IndexOfEntity(const QString &text, QLatin1String name) {
    // Only the positions of '&' are tried, so a text without one costs a single search.
    for (qsizetype at = text.indexOf(u'&'); at >= 0; at = text.indexOf(u'&', at + 1)) {
        if (QStringView(text).mid(at).startsWith(name, Qt::CaseInsensitive))
            return at;
    }
    return -1;
}

void PrepareText(QString &text) {
    if (text.contains(u'&')) {
        // One replacement per entity and pass, until a pass finds none; every replacement shortens
        // the text, so this ends.
        bool replaced = true;
        while (replaced) {
            replaced = false;
            for (const Entity &entity : kEntities) {
                // Only the first occurrence is replaced in a pass, so "&quot;a&quot;" needs two
                // passes.
                const qsizetype at = IndexOfEntity(text, entity.name);
                if (at >= 0) {
                    text.replace(at, entity.name.size(), QString::fromUtf16(entity.replacement));
                    replaced = true;
                }
            }
        }
    }
    // A tag written "<#...>" shows as text.
    if (const qsizetype at = text.indexOf(QLatin1String("<#")); at >= 0) {
        // Only the first "<#" is handled: "<#B>" becomes "#B", its '>' removed too.
        text.remove(at, 1);
        if (const qsizetype close = text.indexOf(u'>', at); close >= 0)
            text.remove(close, 1);
    }
    // Line feeds vanish and carriage returns become line-break tags, so a CR LF pair gives one
    // break.
    text.remove(u'\n');
    text.replace(u'\r', QLatin1String("<BR>"));
}

// Entities that stand for blanks and brackets are decoded per piece, so they never delimit tags.
QString DecodePiece(const QString &raw) {
    // Decoded only after the text is split at '<' and blanks, so a "&lt;" or "&nbsp;" stays within
    // its piece.
    if (!raw.contains(u'&'))
        return raw;
    QString shown = raw;
    shown.replace(QLatin1String("&nbsp;"), QLatin1String(" "), Qt::CaseInsensitive);
    shown.replace(QLatin1String("&lt;"), QLatin1String("<"), Qt::CaseInsensitive);
    shown.replace(QLatin1String("&gt;"), QLatin1String(">"), Qt::CaseInsensitive);
    return shown;
}

// LineRect keeps edges; QRect takes width and height.
QRect ToQRect(const LineRect &r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

}  // namespace

// Changes only ASCII letters and keeps the length, so an index found in the upper-cased text is
// valid in the original.
QString AsciiUpper(const QString &text) {
    QString upper = text;
    for (QChar &c : upper) {
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - ('a' - 'A'));
    }
    return upper;
}

// Finds name anywhere in the upper-cased attributes and returns the text between the next two
// double quotes; pos receives the value's start, for reading its original casing. For HREF="X" and
// name "HREF", the result is "X" with pos 6.
QString AttributeValue(const QString &upperAttrs, QLatin1String name, qsizetype *pos) {
    if (pos != nullptr)
        *pos = -1;
    const qsizetype at = upperAttrs.indexOf(name);
    if (at < 0)
        return {};
    const qsizetype open = upperAttrs.indexOf(u'"', at + name.size());
    if (open < 0)
        return {};
    const qsizetype close = upperAttrs.indexOf(u'"', open + 1);
    if (close < 0)
        return {};
    if (pos != nullptr)
        *pos = open + 1;
    return upperAttrs.mid(open + 1, close - open - 1);
}

int ScaleHtmlFontSize(int size) {
    // The module's font scale; nothing in the program changes it.
    constexpr int kFontScale = 100;
    if (kFontScale == 120)
        return size + 1;
    if (kFontScale == 140)
        return size + 2;
    return size;
}

bool DrawHtml(TCanvas &canvas, const QString &text, const QRect &rect, const THtmlOptions &options,
              THtmlResult &result) {
    // Clearing first means nothing from an earlier call survives in the result.
    result = THtmlResult{};
    HtmlPainter painter(canvas, rect, options, result);
    return painter.Run(text);
}

// Hot-spot checks and canvases without a painter lay text out but never draw. The entry font,
// colour and brush are kept so that Run can put them back.
HtmlPainter::HtmlPainter(TCanvas &canvas, const QRect &rect, const THtmlOptions &options, THtmlResult &result)
    : canvas_(canvas),
      opt_(options),
      out_(result),
      rect_{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()},
      drawing_(canvas.Painter != nullptr && !options.CheckHotSpot),
      base_{canvas.Font, canvas.FontColor},
      entryBrush_(canvas.BrushColor) {}

QSize HtmlPainter::Extent(const QString &text) const { return canvas_.Metrics->TextExtent(canvas_.Font, text); }

// The height of "gh", a text with both ascender and descender, serves as the base line height.
int HtmlPainter::GhHeight() const { return Extent(QStringLiteral("gh")).height(); }

void HtmlPainter::SetBrush(TColor color) {
    canvas_.BrushColor = color;
    // clNone means no background: pieces are then drawn over whatever lies beneath.
    opaque_ = color != platform::clNone;
}

void HtmlPainter::FillRect(const LineRect &rect, TColor color) {
    if (drawing_ && color != platform::clNone)
        canvas_.Painter->fillRect(ToQRect(rect), ColorToQColor(color));
}

void HtmlPainter::DrawFocusRect(LineRect rect) {
    if (!drawing_ || rect.Right <= rect.Left || rect.Bottom <= rect.Top)
        return;
    QPainter &p = *canvas_.Painter;
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ColorToQColor(canvas_.FontColor), 1, Qt::DotLine));
    // One less on each side because a one-pixel pen also draws on the rectangle's last column and
    // row.
    p.drawRect(QRect(rect.Left, rect.Top, rect.Right - rect.Left - 1, rect.Bottom - rect.Top - 1));
    p.restore();
}

bool HtmlPainter::Run(QString text) {
    // Pieces start transparent; the entry brush is restored at the end.
    canvas_.BrushColor = platform::clNone;
    PrepareText(text);

    // Each pass keeps its own font state: tags change the canvas font, and the next line of that
    // pass has to start where its own previous line left off.
    HtmlFont measureFont = base_;
    HtmlFont paintFont = base_;
    int y = rect_.Top;
    bool anyLine = false;
    while (!text.isEmpty()) {
        canvas_.Font = measureFont.Font;
        canvas_.FontColor = measureFont.Color;
        // The state at the start of the line is saved, so that the painting pass repeats the
        // measuring pass's tag effects from the same start.
        const bool savedInAnchor = inAnchor_;
        const QString savedHref = href_;
        height_ = GhHeight();
        const int ghAtStart = height_;
        extraBelow_ = extraAbove_ = textShift_ = width_ = 0;
        sub_ = sup_ = false;
        const int savedAnchors = anchorCount_;
        const int savedLevel = listLevel_;
        const int savedImages = imageCount_;

        const LineRect lineRect{rect_.Left + 1, y, rect_.Right, rect_.Bottom};
        const qsizetype sizeBefore = text.size();
        // Measuring removes the line from text and returns it raw, tags included.
        QString consumed = DrawHtmlLine(text, HtmlPass::Measure, lineRect);
        measureFont = {canvas_.Font, canvas_.FontColor};

        const int lineHeight = height_ + extraBelow_ + extraAbove_;
        LineRect aligned = lineRect;
        // align_ 1 pushes the line right and 2 centres it: a 200-pixel line holding 50 pixels of
        // text starts 75 pixels in.
        if (align_ == 1 && lineRect.Right - width_ > aligned.Left)
            aligned.Left = lineRect.Right - width_;
        else if (align_ == 2 && lineRect.Right - lineRect.Left - width_ > 0)
            aligned.Left += (lineRect.Right - lineRect.Left - width_) / 2;
        aligned.Left += indent_;
        aligned.Bottom = lineRect.Top + lineHeight;
        ResolveMeasuredHits(aligned.Left);

        if (!opt_.MeasureOnly) {
            canvas_.Font = paintFont.Font;
            canvas_.FontColor = paintFont.Color;
            inAnchor_ = savedInAnchor;
            href_ = savedHref;
            anchorCount_ = savedAnchors;
            listLevel_ = savedLevel;
            imageCount_ = savedImages;
            DrawHtmlLine(consumed, HtmlPass::Paint, aligned);
            paintFont = {canvas_.Font, canvas_.FontColor};
        }
        anyLine = true;
        y += lineHeight;
        out_.YSize += lineHeight;
        // Painting stops once another line of this line's starting height would pass the bottom;
        // measuring goes on to report the full height.
        if (!opt_.MeasureOnly && y + ghAtStart > rect_.Bottom)
            break;
        // Every line consumes text; should one ever not, stop rather than loop.
        if (consumed.isEmpty() && text.size() == sizeBefore)
            break;
    }
    canvas_.Font = base_.Font;
    canvas_.FontColor = base_.Color;
    // An empty text still reports the height of one line.
    if (!anyLine)
        out_.YSize = GhHeight();
    canvas_.BrushColor = entryBrush_;
    out_.HyperLinks = anchorCount_;
    // True only when hot-spot checking found the point on anchor text.
    return result_;
}

void HtmlPainter::ResolveMeasuredHits(int alignedLeft) {
    // The measuring pass lays the line out before it is aligned; links are hit-tested here, against
    // where the line will actually stand, so right-aligned, centred and indented links can be hit.
    const int hx = opt_.HitX - alignedLeft;
    const int top = line_.Top;
    const int bottom = top + height_ + extraBelow_ + extraAbove_;
    // Candidate x ranges are relative to the line start, which is why hx is too.
    for (const HitCandidate &c : candidates_) {
        // Pictures carry their own vertical bounds and report only href and image, not a hover
        // link.
        if (c.picture) {
            if (hx > c.x0 && hx < c.x1 && opt_.HitY > c.top && opt_.HitY < c.bottom) {
                out_.AnchorVal = c.href;
                imageUnderPoint_ = c.image;
            }
            continue;
        }
        // Text hits use the line's full height, bottom excluded.
        if (hx < c.x0 || hx > c.x1 || opt_.HitY < top || opt_.HitY >= bottom)
            continue;
        out_.AnchorVal = c.href;
        out_.MouseLink = c.anchor;
        // The hover rectangle covers all of the anchor's text on this line, without the subscript
        // room below.
        for (const AnchorSpan &span : spans_) {
            if (span.anchor == c.anchor)
                out_.HoverRect = QRect(alignedLeft + span.start, top, span.end - span.start,
                                       bottom - extraBelow_ - top);
        }
    }
}

QString HtmlPainter::DrawHtmlLine(QString &text, HtmlPass pass, const LineRect &rect) {
    const bool measuring = pass == HtmlPass::Measure;
    rotation_ = 0;
    QString consumed;
    line_ = rect;
    // Text stands on this bottom, above any room kept for subscripts.
    workingBottom_ = rect.Bottom - extraBelow_;
    penX_ = rect.Left;
    width_ = 0;
    listItemOnLine_ = false;
    if (measuring) {
        candidates_.clear();
        spans_.clear();
        // An anchor still open from the previous line starts a span at 0.
        if (inAnchor_)
            spans_.push_back({anchorCount_, 0, -1});
    } else {
        if (focusOpen_) {
            focusRect_.Left = rect.Left;
            focusRect_.Top = rect.Top;
        }
        // A paragraph background fills the whole width for the line's base height.
        if (paragraphBg_ && canvas_.BrushColor != platform::clNone) {
            canvas_.PenColor = canvas_.BrushColor;
            FillRect({rect_.Left, rect.Top, rect_.Right, rect.Top + height_}, canvas_.BrushColor);
        }
    }

    int trailing = 0;
    bool lineHasText = false;
    bool lastEndsBlank = false;
    bool lineEnded = false;
    while (!text.isEmpty() && !lineEnded) {
        // A piece runs to the next tag or, with word wrap, up to and including the next blank:
        // "one two<B>" gives "one ", then "two", then the tag.
        qsizetype len = text.indexOf(u'<');
        if (len < 0)
            len = text.size();
        if (opt_.WordWrap) {
            const qsizetype blank = text.indexOf(u' ');
            if (blank >= 0 && blank < len)
                len = blank + 1;
        }
        if (len > 0) {
            const QString raw = text.left(len);
            const QString shown = DecodePiece(raw);
            const QSize extent = Extent(shown);
            height_ = std::max(height_, extent.height());
            // Sub- and superscripts reserve a quarter of the piece height below or above the line.
            if (sub_)
                extraBelow_ = std::max(extraBelow_, extent.height() / 4);
            if (sup_)
                extraAbove_ = std::max(extraAbove_, extent.height() / 4);
            // Hidden text goes into StripVal only: it takes no width and is not counted as
            // consumed, so the painting pass never sees it.
            if (hidden_) {
                if (measuring)
                    out_.StripVal += shown;
                text.remove(0, len);
            } else {
                const int before = width_;
                width_ += extent.width();
                if (measuring) {
                    // A piece fits while the line stays narrower than the rectangle; a piece wider
                    // than the whole line fits anyway, so it is placed alone rather than wrapped
                    // again and again.
                    bool fits = width_ < line_.Width() || extent.width() >= line_.Width();
                    // A word is never split at a tag.
                    if (!fits && lineHasText && !lastEndsBlank)
                        fits = true;
                    // Wrapping undoes the piece's width and leaves it in text for the next line.
                    if (!fits && opt_.WordWrap) {
                        width_ = before;
                        break;
                    }
                    // Without word wrap the overflowing piece ends the text; it is drawn cut off.
                    if (!fits && lineHasText)
                        text.truncate(len);
                    // The candidate's x range is measured from the line start, before alignment.
                    if (inAnchor_)
                        candidates_.push_back({false, anchorCount_, href_, before, width_, 0, 0, 0});
                    penX_ += extent.width();
                } else {
                    PaintPiece(shown, extent);
                }
                text.remove(0, len);
                consumed += raw;
                if (measuring)
                    out_.StripVal += shown;
                lastEndsBlank = shown.endsWith(u' ');
                // The width of a trailing blank, taken off the line at the end.
                trailing = lastEndsBlank ? Extent(QStringLiteral(" ")).width() : 0;
                lineHasText = true;
            }
        }
        if (text.startsWith(u'<')) {
            // A '<' with at most one character after it is dropped along with the rest of the
            // text.
            if (text.size() <= 2) {
                text.clear();
                break;
            }
            const TagBreak brk = DispatchTag(text, pass);
            // The tag begins the next line and stays in text unconsumed.
            if (brk == TagBreak::EndBefore)
                break;
            const qsizetype close = text.indexOf(u'>');
            // A tag without '>' takes the rest of the text.
            const qsizetype end = close < 0 ? text.size() : close + 1;
            consumed += text.left(end);
            text.remove(0, end);
            lineEnded = brk == TagBreak::EndAfter;
        }
    }

    // A trailing blank neither widens the line nor moves right-aligned text.
    width_ -= trailing;
    out_.XSize = std::max(out_.XSize, width_);
    if (measuring) {
        // Spans still open at the end of the line close at the pen position, relative to the line
        // start.
        for (AnchorSpan &span : spans_) {
            if (span.end < 0)
                span.end = penX_ - line_.Left;
        }
    } else if (inAnchor_ && anchorCount_ == opt_.FocusLink + 1) {
        // Where the line ends inside the anchor numbered FocusLink + 1, its dotted frame closes at
        // the pen; focusOpen_ makes the next line start the frame at its left edge.
        focusRect_.Right = penX_;
        focusRect_.Bottom = workingBottom_;
        focusRect_.Top = focusRect_.Bottom - GhHeight();
        DrawFocusRect({focusRect_.Left - 1, focusRect_.Top, focusRect_.Right + 1, focusRect_.Bottom});
        focusOpen_ = true;
    }
    rotation_ = 0;
    return consumed;
}

void HtmlPainter::PaintPiece(const QString &shown, QSize extent) {
    // Superscripts rise into the room reserved above, subscripts sink into the room below, and
    // textShift_ lifts the piece further.
    const int bottom = workingBottom_ - (sup_ ? extraAbove_ : 0) + (sub_ ? extraBelow_ : 0) - textShift_;
    // The hot-spot test uses the unshifted bottom and one "gh" height, without sub- or superscript
    // offsets.
    if (opt_.CheckHotSpot && inAnchor_ && opt_.HitX >= penX_ && opt_.HitX <= penX_ + extent.width()) {
        const int textBottom = workingBottom_ - textShift_;
        if (opt_.HitY > textBottom - GhHeight() && opt_.HitY < textBottom)
            result_ = true;
    }
    if (drawing_)
        DrawPiece(shown, extent, bottom);
    if (inAnchor_ && anchorCount_ == opt_.FocusLink + 1)
        out_.FocusAnchor = href_;
    if (drawing_ && errorLine_)
        DrawErrorLine(penX_, penX_ + extent.width());
    // The pen moves even when nothing is drawn, so hit tests see the same x positions as painting.
    penX_ += extent.width();
}

void HtmlPainter::DrawPiece(const QString &shown, QSize extent, int bottom) {
    QPainter &p = *canvas_.Painter;
    p.setFont(canvas_.Font);
    QString text = shown;
    const int available = line_.Right - penX_;
    // A piece wider than the room left is elided when wrapping is off or cutting with an ellipsis
    // is asked for.
    if ((!opt_.WordWrap || opt_.CutWithEllipsis) && extent.width() > available) {
        // Paths lose their middle, other text its end.
        const bool path = text.contains(u'/') || text.contains(u'\\');
        text = QFontMetrics(canvas_.Font).elidedText(text, path ? Qt::ElideMiddle : Qt::ElideRight,
                                                     std::max(0, available), Qt::TextShowMnemonic);
    }
    // Bottom alignment sets the text on the line's bottom; with mnemonics shown, "&&" draws one
    // '&' and a lone '&' underlines the next character.
    int flags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextExpandTabs;
    QRect box(penX_, line_.Top, std::max(0, available), bottom - line_.Top);
    const bool rotated = rotation_ != 0;
    if (rotated) {
        // A rotated piece turns about the top-left corner of its text cell and is not clipped.
        p.save();
        p.translate(penX_, bottom - extent.height());
        p.rotate(-rotation_);
        box = QRect(0, 0, extent.width(), extent.height());
        flags |= Qt::TextDontClip;
    }
    // The shadow is drawn first so that the text covers it.
    if (shadow_) {
        p.setPen(ColorToQColor(opt_.ShadowColor));
        p.drawText(box.translated(opt_.ShadowOffset, opt_.ShadowOffset), flags, text);
    }
    if (opaque_) {
        // The background fills only the text's own cell at the bottom of the box, clipped to the
        // box unless the piece is rotated.
        const QRect cell(box.left(), box.bottom() + 1 - extent.height(), extent.width(), extent.height());
        p.fillRect(rotated ? cell : cell & box, ColorToQColor(canvas_.BrushColor));
    }
    p.setPen(ColorToQColor(canvas_.FontColor));
    p.drawText(box, flags, text);
    if (rotated)
        p.restore();
}

void HtmlPainter::DrawErrorLine(int left, int right) {
    // Starts on an even x and picks its phase from x, so neighbouring pieces join into one wave.
    QPainter &p = *canvas_.Painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(ColorToQColor(platform::clRed), 1));
    // Rounds a non-negative left edge down to an even x.
    int x = left / 2 * 2;
    // The phase depends on x alone: starting at 6, the wave runs down to 8 and back up at 10, just
    // as a wave starting at 8 would go, so neighbouring pieces meet without a step.
    int d = x % 4 == 0 ? 2 : 0;
    const int base = workingBottom_ - 1;
    while (x < right) {
        const int nd = d == 0 ? 2 : 0;
        p.drawLine(x, base + d, x + 2, base + nd);
        d = nd;
        x += 2;
    }
    p.restore();
}

}  // namespace ui

// The tags of the mini-HTML dialect: which tag a "<" starts, and what each does to the layout
// state and the canvas. A tag is told by its first letters only; a tag matching no row is dropped.

#include "ui/html_painter.h"

#include "platform/numeric.h"
#include "ui/color.h"
#include "ui/font.h"
#include "ui/gradient_rect.h"
#include "ui/html_colors.h"
#include "ui/html_picture.h"
#include "ui/image_list.h"
#include "ui/system_image_list.h"

#include <QPainter>

#include <algorithm>

namespace ui {
namespace {

// Pixels each list level indents; the bullet box is also four of these wide.
constexpr int kListIndent = 12;
// Number of colour bands GradientRect gets for a paragraph's BGCOLOR to BGCOLORTO fill.
constexpr int kGradientSteps = 64;

// The tag from its "<" through its ">" (the rest of the text when it has none).
QString TagText(const QString &text) {
    // Searches the whole remaining text. For "<B>bold" this gives "<B>", and for an unclosed "<B"
    // the whole text.
    const qsizetype close = text.indexOf(u'>');
    return close < 0 ? text : text.left(close + 1);
}

// The tag's attributes: what follows its first Skip characters, up to its ">".
QString Attributes(const QString &tag, qsizetype skip) {
    // Skip counts the "<" and the tag-name letters. The trailing ">" is removed afterwards, so
    // attribute values never end in it.
    QString attrs = tag.mid(skip);
    if (attrs.endsWith(u'>'))
        attrs.chop(1);
    return attrs;
}

// Pixel numbers in tags are capped, so that no sum over a line can overflow.
constexpr long long kMaxTagNumber = 1000000;
// Font sizes beyond this only make the font engine allocate huge glyphs.
constexpr int kMaxFontPoints = 1000;

// Leading decimal digits of Text from Pos (an optional sign first); Ok false when there are none.
int LeadingNumber(QStringView text, qsizetype pos, bool *ok = nullptr) {
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    long long value = 0;
    bool any = false;
    // The ASCII test keeps other scripts' digits, which isDigit accepts, out of the value.
    // Example: "+12px" gives 12 with Ok true, and "-" alone gives 0 with Ok false.
    while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) {
        // Capping at every step keeps value*10 near ten million at most, so a long digit run
        // saturates at kMaxTagNumber instead of overflowing.
        value = std::min(value * 10 + (text[pos].unicode() - '0'), kMaxTagNumber);
        any = true;
        ++pos;
    }
    if (ok != nullptr)
        *ok = any;
    return static_cast<int>(negative ? -value : value);
}

// The number after the first letter Letter (either case) of the tag; blanks, "=" and quotes
// between the letter and the number are skipped.
int NumberAfterLetter(const QString &tag, char16_t letter, bool *ok) {
    // The search starts just past the "<", so the tag name's own letters take part. Ok must not be
    // null, since it is written on every path.
    qsizetype pos = tag.indexOf(QChar(letter), 1, Qt::CaseInsensitive);
    if (pos < 0) {
        *ok = false;
        return 0;
    }
    ++pos;
    // Blanks, "=" and quotes are skipped in any order, so x = "40" gives 40.
    while (pos < tag.size() && (tag[pos] == u' ' || tag[pos] == u'=' || tag[pos] == u'"'))
        ++pos;
    return LeadingNumber(tag, pos, ok);
}

// A colour value: "#RRGGBB" or a colour name; empty gives no colour.
TColor ValueColor(const QString &value) {
    // A value starting with "#" is read as hex; anything else is looked up as a colour name.
    if (value.isEmpty())
        return platform::clNone;
    return value.startsWith(u'#') ? HtmlHexColor(value) : HtmlColorByName(value);
}

// The size of FONT SIZE: the digits after the first double quote after the "=" after SIZE, or
// directly after the "=" when no quote follows. 1 to 5 are the classic HTML sizes.
int FontSizeAttribute(const QString &attrs) {
    // The caller has already upper-cased Attrs, so "size" in any case is found. The "=" is
    // searched for only after the four letters.
    const qsizetype at = attrs.indexOf(QLatin1String("SIZE"));
    if (at < 0)
        return 0;
    const qsizetype eq = attrs.indexOf(u'=', at + 4);
    if (eq < 0)
        return 0;
    const qsizetype quote = attrs.indexOf(u'"', eq + 1);
    // Example: SIZE="3" reads "3" after the quote, giving table entry 12 before scaling. SIZE=20
    // with no quote later in the tag reads 20 right after the "=".
    const int n = LeadingNumber(attrs, quote < 0 ? eq + 1 : quote + 1);
    constexpr std::array<int, 5> kHtmlSizes = {8, 10, 12, 14, 16};
    // Only 1 to 5 go through the table. Zero, negative and larger numbers are scaled as they are,
    // and the scaled result is capped at kMaxFontPoints.
    return std::min(ScaleHtmlFontSize(n >= 1 && n <= 5 ? kHtmlSizes[static_cast<std::size_t>(n - 1)] : n),
                    kMaxFontPoints);
}

}  // namespace

// Picks the tag by its first one or two letters (for closing tags, the letters after "/") from
// Text, which still holds the rest of the line. Tag, cut at the first ">", goes to the handlers.
// EndAfter ends the line after this tag; EndBefore ends it before, so the tag starts the next
// line. Both passes call this for each tag, so state that must change once is tied to one pass.
TagBreak HtmlPainter::DispatchTag(const QString &text, HtmlPass pass) {
    const bool paint = pass == HtmlPass::Paint;
    const QString tag = TagText(text);
    // A closing tag needs "</" plus two characters, because its fourth character is read.
    if (text[1] == u'/' && text.size() > 3) {
        const char16_t c = text[2].toUpper().unicode();
        const char16_t raw3 = text[3].unicode();
        const char16_t c3 = text[3].toUpper().unicode();
        switch (c) {
        case 'A': AnchorEnd(pass); break;
        case 'B':
            // "</B>" ends bold. Any longer closing B tag instead restores the base text colour,
            // undoing the colour that BL sets.
            if (raw3 == '>')
                canvas_.Font.setBold(false);
            else
                canvas_.FontColor = base_.Color;
            break;
        case 'E':
            // Set and cleared only while painting; errorLine_ carries over from line to line.
            if (paint)
                errorLine_ = false;
            break;
        case 'F':
            // Family and size return to the base font's, with size in pixels when the base has a
            // pixel size and in points otherwise. Bold, italic and underline stay as they are.
            canvas_.Font.setFamily(base_.Font.family());
            if (base_.Font.pixelSize() > 0)
                canvas_.Font.setPixelSize(base_.Font.pixelSize());
            else
                canvas_.Font.setPointSizeF(base_.Font.pointSizeF());
            // The brush saved by a FONT BGCOLOR is restored only under the condition that changed
            // it: painting and not selected.
            if (paint && !opt_.Selected) {
                canvas_.FontColor = base_.Color;
                SetBrush(savedFontBrush_);
            }
            break;
        case 'H':
            if (paint) {
                // Any closing H tag restores the colours saved by the last HI tag.
                canvas_.FontColor = savedHiFont_;
                SetBrush(savedHiBrush_);
            }
            break;
        case 'I': canvas_.Font.setItalic(false); break;
        case 'L': return TagBreak::EndAfter;
        case 'P':
            if (paint) {
                SetBrush(savedParaBrush_);
                paragraphBg_ = false;
            }
            return TagBreak::EndAfter;
        case 'R': rotation_ = 0; break;
        // A third letter U (SUB, SUP) clears both offsets and H clears the shadow. Anything else,
        // including "</S>", ends strike-out.
        case 'S':
            if (c3 == 'U')
                sub_ = sup_ = false;
            else if (c3 == 'H')
                shadow_ = false;
            else
                canvas_.Font.setStrikeOut(false);
            break;
        case 'U':
            // "</U>" ends underline. A longer closing U tag leaves one list level, or ends
            // underline when no list is open.
            if (raw3 == '>')
                canvas_.Font.setUnderline(false);
            else if (listLevel_ > 0)
                --listLevel_;
            else
                canvas_.Font.setUnderline(false);
            break;
        case 'Z': hidden_ = false; break;
        default: break;
        }
        return TagBreak::None;
    }

    // ">" in the third position marks the one-letter forms such as "<B>" and "<I>".
    const char16_t c = text[1].toUpper().unicode();
    const char16_t raw2 = text[2].unicode();
    const char16_t c2 = text[2].toUpper().unicode();
    switch (c) {
    case 'A': AnchorStart(tag, pass); break;
    case 'B':
        if (raw2 == '>') {
            canvas_.Font.setBold(true);
        } else if (c2 == 'R') {
            // The break is added only while measuring, so each one puts a single "\r" in StripVal
            // even though both passes see it.
            if (!paint)
                out_.StripVal += u'\r';
            return TagBreak::EndAfter;
        } else if (c2 == 'L') {
            // With blink off, text takes entryBrush_ as its colour until a longer closing B tag
            // restores the base colour.
            if (!opt_.BlinkOn)
                canvas_.FontColor = entryBrush_;
        } else if (c2 == 'O' && paint) {
            // BodyTag paints backgrounds, so it runs only in the paint pass.
            BodyTag(tag);
        }
        break;
    case 'E':
        if (paint)
            errorLine_ = true;
        break;
    case 'F':
        // The test covers the rest of the line, not just this tag, so a ">" belonging to a later
        // tag also lets it through.
        if (text.contains(u'>'))
            FontTag(tag, pass);
        break;
    case 'H':
        if (c2 == 'I' && paint) {
            // The colours are saved so that any closing H tag can put them back.
            savedHiFont_ = canvas_.FontColor;
            savedHiBrush_ = canvas_.BrushColor;
            SetBrush(platform::clHighlight);
            canvas_.FontColor = platform::clHighlightText;
        } else if (c2 == 'R') {
            if (paint)
                RuleTag();
            // The rule is drawn only while painting, but the line ends after it in both passes, so
            // both split the text alike.
            return TagBreak::EndAfter;
        }
        break;
    case 'I':
        if (raw2 == '>')
            canvas_.Font.setItalic(true);
        else if (c2 == 'N')
            TabStopTag(tag);
        else if (c2 == 'M')
            return ImageTag(tag, pass);
        break;
    // ListItem itself decides whether the line must end before it.
    case 'L': return ListItem(pass);
    case 'P':
        if (text.contains(u'>'))
            ParagraphTag(tag, pass);
        break;
    case 'R': {
        bool ok = false;
        // Rotation changes only when a number follows the letter; otherwise the angle in force is
        // kept.
        const int angle = NumberAfterLetter(tag, u'a', &ok);
        if (ok)
            rotation_ = angle;
        break;
    }
    case 'S':
        if (raw2 == '>')
            canvas_.Font.setStrikeOut(true);
        else if (c2 == 'H')
            shadow_ = true;
        else if (tag.compare(QLatin1String("<SUB>"), Qt::CaseInsensitive) == 0)
            sub_ = true;
        else if (tag.compare(QLatin1String("<SUP>"), Qt::CaseInsensitive) == 0)
            sup_ = true;
        break;
    case 'U':
        if (raw2 == '>') {
            canvas_.Font.setUnderline(true);
            break;
        }
        // Any longer opening U tag opens one list level and ends the line after it.
        ++listLevel_;
        return TagBreak::EndAfter;
    case 'Z': hidden_ = true; break;
    default: break;
    }
    return TagBreak::None;
}

// Opens anchor anchorCount_+1, since numbers start at 1. While painting it marks where the focus
// box starts and applies underline and hover colours. While measuring it opens a span for
// AnchorEnd to close.
void HtmlPainter::AnchorStart(const QString &tag, HtmlPass pass) {
    const bool paint = pass == HtmlPass::Paint;
    // FocusLink is compared before the increment, so the focused anchor is number FocusLink+1,
    // matching AnchorEnd. Example: FocusLink 0 focuses the first anchor.
    if (paint && anchorCount_ == opt_.FocusLink) {
        focusRect_.Left = penX_;
        focusRect_.Top = line_.Top;
    }
    const int number = ++anchorCount_;
    const bool hovered = opt_.HoverUnderlineOnly && number == opt_.HoverLink;
    // Without HoverUnderlineOnly, every anchor is underlined and hover-coloured; with it, only
    // anchor HoverLink is.
    if (paint && (!opt_.HoverUnderlineOnly || number == opt_.HoverLink)) {
        canvas_.Font.setUnderline(true);
        if (opt_.HoverColor != platform::clNone) {
            // The old brush and font colour are saved for AnchorEnd, which restores them under the
            // same condition.
            savedHoverBrush_ = canvas_.BrushColor;
            SetBrush(opt_.HoverColor);
        }
        if (opt_.HoverFontColor != platform::clNone) {
            savedHoverFont_ = canvas_.FontColor;
            canvas_.FontColor = opt_.HoverFontColor;
        }
    }
    if (!opt_.Selected && !(hovered && opt_.HoverFontColor != platform::clNone))
        canvas_.FontColor = opt_.URLColor;
    const qsizetype open = tag.indexOf(u'"');
    const qsizetype close = open < 0 ? -1 : tag.indexOf(u'"', open + 1);
    // With fewer than two double quotes in the tag, href_ is empty.
    href_ = close < 0 ? QString() : tag.mid(open + 1, close - open - 1);
    inAnchor_ = true;
    // Span offsets are taken from the line's left edge because alignment is not known yet. An end
    // of -1 marks the span as open.
    if (!paint)
        spans_.push_back({number, penX_ - line_.Left, -1});
}

void HtmlPainter::AnchorEnd(HtmlPass pass) {
    const bool paint = pass == HtmlPass::Paint;
    // The anchor closed is the last one counted, anchorCount_.
    const int number = anchorCount_;
    if (paint && !(opt_.HoverUnderlineOnly && number != opt_.HoverLink)) {
        canvas_.Font.setUnderline(false);
        if (opt_.HoverColor != platform::clNone)
            SetBrush(savedHoverBrush_);
        if (opt_.HoverFontColor != platform::clNone)
            canvas_.FontColor = savedHoverFont_;
    }
    if (!opt_.Selected)
        canvas_.FontColor = base_.Color;
    // Every open span of this anchor is closed at the pen's offset from the line's left edge.
    if (!paint && inAnchor_) {
        for (AnchorSpan &span : spans_) {
            if (span.anchor == number && span.end < 0)
                span.end = penX_ - line_.Left;
        }
    }
    inAnchor_ = false;
    if (paint && number == opt_.FocusLink + 1) {
        focusRect_.Right = penX_;
        // Example: workingBottom_ 20, textShift_ 0 and GhHeight 14 give rows 6 to 20, widened by
        // one pixel left and right. This replaces the Top recorded when the anchor opened.
        focusRect_.Bottom = workingBottom_ - textShift_;
        focusRect_.Top = focusRect_.Bottom - GhHeight();
        DrawFocusRect({focusRect_.Left - 1, focusRect_.Top, focusRect_.Right + 1, focusRect_.Bottom});
        focusOpen_ = false;
    }
    // The end of an anchor always returns text to a transparent background.
    opaque_ = false;
}

// FACE is read from the upper-cased text, so the family name is set in capitals.
void HtmlPainter::FontTag(const QString &tag, HtmlPass pass) {
    // The five skipped characters are the "<" and four name letters.
    const QString attrs = AsciiUpper(Attributes(tag, 5));
    qsizetype pos = -1;
    const QString face = AttributeValue(attrs, QLatin1String("FACE"), &pos);
    // Pos separates a missing FACE from an empty one; both leave the family unchanged.
    if (pos >= 0 && !face.isEmpty())
        canvas_.Font.setFamily(face);
    // With its leading blank, so that BGCOLOR is not taken for COLOR.
    const QString color = AttributeValue(attrs, QLatin1String(" COLOR"));
    if (!opt_.Selected && !color.isEmpty())
        canvas_.FontColor = ValueColor(color);
    const QString background = AttributeValue(attrs, QLatin1String("BGCOLOR"), &pos);
    // Only the paint pass touches the brush, saving the old one for the closing F tag. An empty
    // BGCOLOR value gives clNone.
    if (pass == HtmlPass::Paint && !opt_.Selected && pos >= 0) {
        savedFontBrush_ = canvas_.BrushColor;
        SetBrush(ValueColor(background));
    }
    // A size that comes out as 0 (SIZE=3 without quotes before another quoted attribute) keeps the
    // font's size rather than asking for a zero-sized font.
    if (const int size = FontSizeAttribute(attrs); size > 0)
        SetFontSize(canvas_.Font, size);
}

// Paints the BODY background over the whole drawing rectangle: first a tiled BACKGROUND picture,
// then a BGCOLOR fill over it.
void HtmlPainter::BodyTag(const QString &tag) {
    const QString original = Attributes(tag, 5);
    const QString attrs = AsciiUpper(original);
    qsizetype pos = -1;
    const QString background = AttributeValue(attrs, QLatin1String("BACKGROUND"), &pos);
    if (pos >= 0) {
        // The name is cut from the original text at the same position and length, so it keeps its
        // case; the upper-cased copy serves only the lookup tests.
        const QString source = original.mid(pos, background.size());
        const THTMLPicture *picture = NamedPicture(source, background);
        // A picture with zero width or height would never advance the tiling loops, so it is
        // skipped.
        if (drawing_ && picture != nullptr && !picture->Empty() && picture->Width() > 0 && picture->Height() > 0) {
            QPainter &p = *canvas_.Painter;
            p.save();
            p.setClipRect(QRect(rect_.Left, rect_.Top, rect_.Width(), rect_.Bottom - rect_.Top));
            // Tiles start at the rectangle's top-left corner, and the clip trims the last row and
            // column.
            for (int y = rect_.Top; y < rect_.Bottom; y += picture->Height()) {
                for (int x = rect_.Left; x < rect_.Right; x += picture->Width())
                    picture->Draw(p, x, y);
            }
            p.restore();
        }
    }
    const QString color = AttributeValue(attrs, QLatin1String("BGCOLOR"), &pos);
    // In the upper-cased value, a named colour is recognised by "CL" and a hex one by "#". Any
    // other value leaves brush and canvas unchanged.
    if (pos >= 0 && (color.contains(QLatin1String("CL")) || color.contains(u'#'))) {
        const TColor value = color.contains(QLatin1String("CL")) ? HtmlColorByName(color) : HtmlHexColor(color);
        SetBrush(value);
        // The pen takes the fill colour for FillRect and is restored afterwards.
        const TColor pen = canvas_.PenColor;
        canvas_.PenColor = value;
        FillRect(rect_, value);
        canvas_.PenColor = pen;
    }
}

// Alignment and indent are set in both passes so that measuring and painting lay out the line
// alike. The background is handled only while painting.
void HtmlPainter::ParagraphTag(const QString &tag, HtmlPass pass) {
    const QString attrs = AsciiUpper(Attributes(tag, 2));
    qsizetype pos = -1;
    const QString align = AttributeValue(attrs, QLatin1String("ALIGN"), &pos);
    if (pos >= 0) {
        // The tests run in this order, so if the value holds several words, CENTER beats LEFT and
        // LEFT beats RIGHT.
        if (align.contains(QLatin1String("RIGHT")))
            align_ = 1;
        if (align.contains(QLatin1String("LEFT")))
            align_ = 0;
        if (align.contains(QLatin1String("CENTER")))
            align_ = 2;
    }
    const QString indent = AttributeValue(attrs, QLatin1String("INDENT"), &pos);
    // Only leading digits count, capped like any tag number; no digits give 0.
    if (pos >= 0)
        indent_ = LeadingNumber(indent, 0);
    const QString from = AttributeValue(attrs, QLatin1String("BGCOLOR"), &pos);
    if (pos < 0 || pass != HtmlPass::Paint)
        return;
    const TColor start = ValueColor(from);
    const QString to = AttributeValue(attrs, QLatin1String("BGCOLORTO"), &pos);
    paragraphBg_ = true;
    // Without BGCOLORTO, the line is filled solid from its top to workingBottom_ across the
    // drawing rectangle, and the brush is saved for the closing P tag.
    if (pos < 0) {
        savedParaBrush_ = canvas_.BrushColor;
        SetBrush(start);
        canvas_.PenColor = start;
        FillRect({rect_.Left, line_.Top, rect_.Right, workingBottom_}, start);
        return;
    }
    canvas_.PenColor = start;
    // A copy without a painter lets GradientRect run even when nothing is drawn; only its pen
    // colour is taken back.
    TCanvas band = canvas_;
    if (!drawing_)
        band.Painter = nullptr;
    GradientRect(band, start, ValueColor(to), kGradientSteps,
                 QRect(rect_.Left, line_.Top, rect_.Width(), workingBottom_ + 2 - line_.Top), true);
    canvas_.PenColor = band.PenColor;
    SetBrush(platform::clNone);
}

// Indents the pen by kListIndent per open list level and draws the level's bullet inside that
// indent. Example: at level 2 the pen moves 24 pixels and the bullet sits 12 pixels in; at level 1
// it sits at the pen.
TagBreak HtmlPainter::ListItem(HtmlPass pass) {
    // A second item on one measured line ends that line before it. The paint pass then follows the
    // split measuring made.
    if (pass == HtmlPass::Measure && listItemOnLine_)
        return TagBreak::EndBefore;
    listItemOnLine_ = true;
    width_ += listLevel_ * kListIndent;
    if (pass == HtmlPass::Paint && drawing_ && !hidden_) {
        // Odd levels get the bullet the Symbol font has at 0xB7, even levels an "o".
        QPainter &p = *canvas_.Painter;
        p.setFont(canvas_.Font);
        p.setPen(ColorToQColor(canvas_.FontColor));
        const QString bullet = listLevel_ % 2 != 0 ? QString(QChar(0x2022)) : QStringLiteral("o");
        // The bullet box is four indents wide and the line's height tall, and it is not clipped.
        p.drawText(QRect(penX_ + (listLevel_ - 1) * kListIndent, line_.Top, kListIndent * 4, height_),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, bullet);
    }
    penX_ += listLevel_ * kListIndent;
    return TagBreak::None;
}

// A source without ":" is looked up by name in the container. One containing "://" goes to the
// cache, which adds and starts loading a missing address. Other sources with a colon, such as IDX:
// or SSYS:, find nothing.
THTMLPicture *HtmlPainter::NamedPicture(const QString &source, const QString &upperSource) const {
    THTMLPicture *picture = nullptr;
    if (!upperSource.contains(u':') && opt_.PictureContainer != nullptr)
        picture = opt_.PictureContainer->FindPicture(source);
    if (upperSource.contains(QLatin1String("://")) && opt_.PictureCache != nullptr)
        picture = opt_.PictureCache->FindOrAdd(source);
    return picture;
}

// Lays out, hit-tests and draws an IMG from an opt_.Images entry ("IDX:n"), a small or large
// system icon ("SSYS:" or "LSYS:", by number or name), or a named or addressed picture. Sizes
// scale from 96 dpi to the canvas's. While measuring, an image that does not fit can end the line
// before it.
TagBreak HtmlPainter::ImageTag(const QString &tag, HtmlPass pass) {
    const bool paint = pass == HtmlPass::Paint;
    const QString original = Attributes(tag, 2);
    const QString attrs = AsciiUpper(original);
    // Images are numbered from 1 in text order. The number ties the hit test to the ALT swap.
    const int number = ++imageCount_;

    qsizetype pos = -1;
    const QString upperSrc = AttributeValue(attrs, QLatin1String("SRC"), &pos);
    // The source is cut from the original text, so it keeps its case.
    QString source = pos >= 0 ? original.mid(pos, upperSrc.size()) : QString();
    const QString alt = AttributeValue(attrs, QLatin1String("ALT"), &pos);
    // A linked picture shows its ALT picture while the pointer rests on it.
    if (pos >= 0 && number == imageUnderPoint_)
        source = alt;
    const QString upper = AsciiUpper(source);
    const int displayWidth = LeadingNumber(AttributeValue(attrs, QLatin1String("WIDTH")), 0);
    const int displayHeight = LeadingNumber(AttributeValue(attrs, QLatin1String("HEIGHT")), 0);
    // Stretching needs both WIDTH and HEIGHT to be positive; otherwise the picture's own size is
    // used.
    const bool displaySize = displayWidth > 0 && displayHeight > 0;
    const int dpi = canvas_.PixelsPerInch;

    // Several sources may apply; the last that yields a size is drawn.
    enum class Kind { None, ImageList, System, Picture } kind = Kind::None;
    int width = 0, height = 0, index = -1;
    const TImageList *list = nullptr;
    THTMLPicture *picture = nullptr;
    if (upper.startsWith(QLatin1String("IDX:"))) {
        bool ok = false;
        // A non-numeric or out-of-range index leaves the kind unset.
        index = source.mid(4).trimmed().toInt(&ok);
        if (ok && opt_.Images != nullptr && index >= 0 && index < opt_.Images->Count()) {
            list = opt_.Images;
            kind = Kind::ImageList;
        }
    }
    if (upper.startsWith(QLatin1String("SSYS:")) || upper.startsWith(QLatin1String("LSYS:"))) {
        SystemImageList &system = SystemImageList::Instance();
        const QString rest = source.mid(5);
        bool ok = false;
        // A rest that is not a number is looked up as an icon name.
        int systemIndex = rest.trimmed().toInt(&ok);
        if (!ok)
            systemIndex = system.IconIndex(rest);
        // The first letter picks the small list for SSYS and the large list for LSYS.
        const TImageList &icons = upper[0] == u'S' ? system.Small() : system.Large();
        if (systemIndex >= 0 && systemIndex < icons.Count()) {
            list = &icons;
            index = systemIndex;
            kind = Kind::System;
        }
    }
    if (kind == Kind::ImageList || kind == Kind::System) {
        // Example: a 16-pixel list at 144 dpi gives 16*144/96 = 24 pixels.
        width = platform::MulDiv(list->Width(), dpi, 96);
        height = platform::MulDiv(list->Height(), dpi, 96);
    }
    if (THTMLPicture *named = NamedPicture(source, upper); named != nullptr && !named->Empty()) {
        picture = named;
        kind = Kind::Picture;
        width = platform::MulDiv(displaySize ? displayWidth : named->Width(), dpi, 96);
        height = platform::MulDiv(displaySize ? displayHeight : named->Height(), dpi, 96);
    }

    // Example: line width 200, width_ 150 and an 80-pixel image give 230 > 200 and 80 < 200, so
    // the line ends before the image. An image wider than the whole line stays put, because a
    // fresh line would not hold it either.
    if (kind != Kind::None && !paint && width_ + width > line_.Width() && width < line_.Width()) {
        // The tag comes again at the start of the next line and is counted there.
        --imageCount_;
        return TagBreak::EndBefore;
    }

    // Only images inside an anchor are hit-tested, with strict bounds.
    if (kind != Kind::None && inAnchor_) {
        if (paint) {
            // The paint pass already has the aligned pen position, so it tests directly.
            if (opt_.HitX > penX_ && opt_.HitX < penX_ + width && opt_.HitY > line_.Top &&
                opt_.HitY < line_.Top + height) {
                result_ = true;
                out_.AnchorVal = href_;
                imageUnderPoint_ = number;
            }
        } else {
            const int x0 = penX_ - line_.Left;
            // Measuring records the box relative to the line's left edge; it is tested once the
            // line is aligned.
            candidates_.push_back({true, anchorCount_, href_, x0, x0 + width, line_.Top, line_.Top + height, number});
        }
    }

    if (paint && drawing_ && kind != Kind::None) {
        QPainter &p = *canvas_.Painter;
        const double factor = opt_.ResFactor;
        if (kind == Kind::Picture) {
            if (displaySize) {
                picture->StretchDraw(p, QRect(penX_, line_.Top, width, height));
            } else {
                // When entryBrush_ is set, an animated picture's box is filled with it first.
                if (picture->FrameCount() > 1 && entryBrush_ != platform::clNone)
                    p.fillRect(QRect(penX_, line_.Top, width, height), ColorToQColor(entryBrush_));
                picture->Draw(p, penX_, line_.Top);
            }
        } else if (opt_.Print) {
            list->StretchDraw(p,
                              QRect(penX_, line_.Top, platform::RoundToInt(list->Width() * factor),
                                    platform::RoundToInt(list->Height() * factor)),
                              index);
        } else {
            list->Draw(p, penX_, line_.Top, index);
        }
    }

    // Advances the pen and line width, and raises the line height to the tallest image.
    if (kind != Kind::None) {
        penX_ += width;
        width_ += width;
        height_ = std::max(height_, height);
    }
    if (attrs.contains(QLatin1String("ALIGN"))) {
        // The quote before TOP or MIDDLE means only quoted values count. Example: a 40-pixel line
        // and 14-pixel text shift the text by 26 for TOP and by 13 for MIDDLE.
        if (attrs.contains(QLatin1String("\"TOP")))
            textShift_ = height_ - GhHeight();
        else if (attrs.contains(QLatin1String("\"MIDDLE")))
            textShift_ = (height_ - GhHeight()) / 2;
    }
    return TagBreak::None;
}

// Draws a horizontal line one pixel below workingBottom_; Right is exclusive, hence Right - 1.
void HtmlPainter::RuleTag() {
    if (!drawing_)
        return;
    QPainter &p = *canvas_.Painter;
    p.save();
    // With antialiasing off, the one-pixel pen covers a single row of pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    const int y = workingBottom_ + 1;
    p.drawLine(line_.Left, y, line_.Right - 1, y);
    p.restore();
}

// Moves to a tab stop measured from the line's left edge, and only forwards.
void HtmlPainter::TabStopTag(const QString &tag) {
    bool ok = false;
    const int stop = NumberAfterLetter(tag, u'x', &ok);
    // Example: stop 100 with width_ 60 sets width_ to 100 and the pen to Left+100; with width_ 120
    // nothing changes.
    if (ok && width_ < stop) {
        width_ = stop;
        penX_ = line_.Left + stop;
    }
}

}  // namespace ui

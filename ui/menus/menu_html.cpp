/*
 * Draws and measures menu captions written in mini-HTML through DrawHtml, greying disabled items
 * by wrapping them in a font tag and removing the accelerator marker before drawing.
 * RegisterMenuHtml hands one shared TMenuHtml painter, whose DrawItem and MeasureItem use these
 * helpers, to SetMenuHtmlClass.
 */
#include "ui/menus/menu_html.h"

#include "ui/draw_html.h"

namespace ui {
namespace {

QString Wrapped(bool enabled, const QString &html) {
    if (enabled)
        return html;
    return QStringLiteral("<FONT color=\"#808080\">") + html + QStringLiteral("</Font>");
}

// "&name;" or "&#digits;" at pos.
bool IsEntityAt(const QString &text, qsizetype pos) {
    // "&amp;" and "&#38;" are entities, while "&x" without a ';' and "& ;" are not; only ASCII
    // letters and digits count.
    qsizetype i = pos + 1;
    if (i < text.size() && text[i] == u'#')
        ++i;
    const qsizetype begin = i;
    while (i < text.size() && text[i].unicode() < 128 && text[i].isLetterOrNumber())
        ++i;
    return i > begin && i < text.size() && text[i] == u';';
}

THtmlOptions MenuOptions() {
    THtmlOptions options;
    options.URLColor = platform::clBlue;
    options.HoverColor = platform::clBlack;
    options.HoverFontColor = platform::clBlack;
    options.ShadowColor = platform::clBlack;
    return options;
}

bool Draw(TCanvas &canvas, bool enabled, const QString &html, bool wordWrap, bool selected, const TRect &rect,
          platform::TColor hover, platform::TColor hoverFont) {
    THtmlOptions options = MenuOptions();
    options.Selected = selected;
    options.WordWrap = wordWrap;
    options.HoverColor = hover;
    options.HoverFontColor = hoverFont;
    THtmlResult result;
    DrawHtml(canvas, RemoveAccelerator(Wrapped(enabled, html)), rect.ToQRect(), options, result);
    return true;
}

TMenuHtml &Instance() {
    static TMenuHtml painter;
    return painter;
}

}  // namespace

QString RemoveAccelerator(const QString &html) {
    // Only the first '&' that is neither an entity nor part of "&&" is considered; "&&" is stepped
    // over and kept as written.
    for (qsizetype i = html.indexOf(u'&'); i >= 0; i = html.indexOf(u'&', i + 1)) {
        if (IsEntityAt(html, i))
            continue;
        if (i + 1 < html.size() && html[i + 1] == u'&') {
            ++i;
            continue;
        }
        // The marker is removed only when it is followed by a non-space and at least one more
        // character: "&Open" gives "Open", while "A&b" and "a& b" come back unchanged.
        if (i + 2 < html.size() && html[i + 1] != u' ') {
            QString out = html;
            out.remove(i, 1);
            return out;
        }
        return html;
    }
    return html;
}

bool MeasureMenuHtml(TCanvas &canvas, bool enabled, const QString &html, int maxWidth, TRect &rect) {
    // Measuring runs on a scratch canvas that carries only the caller's font and metrics, so the
    // caller's canvas is not drawn on.
    TCanvas scratch;
    scratch.Font = canvas.Font;
    scratch.Metrics = canvas.Metrics;
    THtmlOptions options = MenuOptions();
    options.MeasureOnly = true;
    THtmlResult result;
    // A maxWidth of zero or less means 2000 pixels; Left and Top are kept, and Right and Bottom
    // come from the measured size.
    DrawHtml(scratch, Wrapped(enabled, html), QRect(0, 0, maxWidth > 0 ? maxWidth : 2000, 0), options, result);
    rect.Right = rect.Left + result.XSize;
    rect.Bottom = rect.Top + result.YSize;
    return true;
}

bool DrawMenuHtmlState(TCanvas &canvas, bool enabled, const QString &html, bool selected, const TRect &rect) {
    // Hover colours are fixed to black here, and like Draw this always reports success.
    return Draw(canvas, enabled, html, false, selected, rect, platform::clBlack, platform::clBlack);
}

bool TMenuHtml::DrawItem(QAction *item, TCanvas &canvas, bool selected, const QString &caption, const TRect &rect) {
    return DrawMenuHtmlState(canvas, item->isEnabled(), caption, selected, rect);
}

// The int argument is ignored and a width of 0 is passed on, so MeasureMenuHtml uses its
// 2000-pixel default.
bool TMenuHtml::MeasureItem(QAction *item, TCanvas &canvas, int, const QString &caption, TRect &rect) {
    return MeasureMenuHtml(canvas, item->isEnabled(), caption, 0, rect);
}

void RegisterMenuHtml() { SetMenuHtmlClass(&Instance()); }

}  // namespace ui

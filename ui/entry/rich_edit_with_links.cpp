/*
 * A QTextEdit that underlines the web and file addresses in its text, shows a hand pointer over
 * them and reports a left click on one. It can also draw a hint while empty and a flat frame.
 * FindTextLinks is the one scanner: the highlighter formats each block with it, and LinkAt maps a
 * viewport point to a document position and runs it on that block. TextChanged and paintEvent keep
 * the hint in step with whether the text is blank.
 */
#include "ui/entry/rich_edit_with_links.h"

#include "platform/qt/rtf_text_document.h"
#include "ui/color.h"
#include "ui/color_hls.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>

#include <array>

namespace ui {
namespace {

bool EndsLink(QChar c) {
    // Blanks, angle brackets, double quotes and the Unicode paragraph and line separators end an
    // address.
    return c.isSpace() || c == u'<' || c == u'>' || c == u'"' || c == QChar(0x2029) || c == QChar(0x2028);
}

// Punctuation that closes a sentence rather than belonging to the address before it.
bool TrailingPunctuation(QChar c) {
    return c == u'.' || c == u',' || c == u';' || c == u':' || c == u'!' || c == u'?' || c == u')' || c == u'\'';
}

// The length of the scheme or host prefix that starts a link at pos, else 0.
int LinkPrefixAt(const QString &line, int pos) {
    static const std::array<QLatin1StringView, 13> kPrefixes = {
        QLatin1StringView("http:"),   QLatin1StringView("https:"), QLatin1StringView("ftp:"),
        QLatin1StringView("file:"),   QLatin1StringView("mailto:"), QLatin1StringView("news:"),
        QLatin1StringView("telnet:"), QLatin1StringView("gopher:"), QLatin1StringView("nntp:"),
        QLatin1StringView("wais:"),   QLatin1StringView("prospero:"), QLatin1StringView("www."),
        QLatin1StringView("ftp.")};
    const QStringView rest = QStringView(line).mid(pos);
    for (const auto &prefix : kPrefixes)
        if (rest.startsWith(prefix, Qt::CaseInsensitive))
            return static_cast<int>(prefix.size());
    return 0;
}

// Marks the links of every block through the layout's extra formats, which the document neither
// stores nor undoes.
class LinkHighlighter final : public QSyntaxHighlighter {
public:
    explicit LinkHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {
        // Blue and underlined.
        format_.setForeground(QColor(0, 0, 255));
        format_.setFontUnderline(true);
    }

protected:
    void highlightBlock(const QString &text) override {
        // Called for each block as it is rehighlighted after edits, so the marks follow the text.
        for (const TTextLink &link : FindTextLinks(text))
            setFormat(link.Start, link.Length, format_);
    }

private:
    QTextCharFormat format_;
};

}  // namespace

std::vector<TTextLink> FindTextLinks(const QString &line) {
    std::vector<TTextLink> links;
    const int n = static_cast<int>(line.size());
    int pos = 0;
    while (pos < n) {
        // A prefix counts only at a word start, so "xhttp:" or "awww." starts no link.
        const bool wordStart = pos == 0 || !line[pos - 1].isLetterOrNumber();
        const int prefix = wordStart ? LinkPrefixAt(line, pos) : 0;
        if (prefix == 0) {
            ++pos;
            continue;
        }
        int end = pos + prefix;
        // The address runs up to the first character that ends a link, or to the line end.
        while (end < n && !EndsLink(line[end]))
            ++end;
        int last = end;
        while (last > pos + prefix && TrailingPunctuation(line[last - 1]))
            --last;
        if (last > pos + prefix)
            links.push_back({pos, last - pos});
        // Scanning resumes after the address, so its inner parts are not read as links of their
        // own.
        pos = end;
    }
    return links;
}

platform::TColor RichEditHintColor(platform::TColor background) {
    // XOR with 0xFFFFFF inverts each channel, so white becomes black; the inverse is then
    // lightened in HLS.
    THls hls = ColorRGBToHLS(ColorToRGB(background) ^ 0xFFFFFF);
    hls.Lightness += 200;
    return ColorHLSToRGB(hls);
}

TRichEditWithLinks::TRichEditWithLinks(QWidget *parent) : QTextEdit(parent) {
    // The highlighter is parented to the document and goes with it.
    links_ = new LinkHighlighter(document());
    // Tab alone moves the focus; keyPressEvent turns Ctrl+Tab into a tab character.
    setTabChangesFocus(true);
    // Tracking delivers mouseMoveEvent without a pressed button, which the hand pointer needs.
    viewport()->setMouseTracking(true);
    connect(this, &QTextEdit::textChanged, this, &TRichEditWithLinks::TextChanged);
}

TRichEditWithLinks::~TRichEditWithLinks() = default;

void TRichEditWithLinks::SetEmptyHint(const QString &hint) {
    emptyHint_ = hint;
    viewport()->update();
}

void TRichEditWithLinks::SetBorderWidth(int width) {
    // Negative widths become 0. A positive width replaces the standard frame with margins, and
    // event() draws a line into them.
    borderWidth_ = std::max(0, width);
    if (borderWidth_ > 0) {
        setFrameStyle(QFrame::NoFrame);
        setViewportMargins(borderWidth_, borderWidth_, borderWidth_, borderWidth_);
    } else {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        setViewportMargins(0, 0, 0, 0);
    }
    update();
}

void TRichEditWithLinks::Clear() {
    clear();
    // A cleared edit is marked unmodified, so clearing does not count as a change.
    document()->setModified(false);
}

bool TRichEditWithLinks::LinkAt(QPoint viewportPos, int &cpMin, int &cpMax, QString &text) const {
    // Adding the scroll offsets turns viewport coordinates into the document coordinates hitTest
    // expects.
    const QPoint docPos = viewportPos + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // ExactHit gives -1 away from the text, so a point beyond a line's end is over no link.
    const int pos = document()->documentLayout()->hitTest(docPos, Qt::ExactHit);
    if (pos < 0)
        return false;
    const QTextBlock block = document()->findBlock(pos);
    if (!block.isValid())
        return false;
    const QString line = block.text();
    const int inBlock = pos - block.position();
    for (const TTextLink &link : FindTextLinks(line)) {
        // The position is relative to the block, and a link's end is exclusive.
        if (inBlock >= link.Start && inBlock < link.Start + link.Length) {
            cpMin = block.position() + link.Start;
            cpMax = cpMin + link.Length;
            text = line.mid(link.Start, link.Length);
            return true;
        }
    }
    return false;
}

platform::TColor TRichEditWithLinks::HintColor() const {
    const QColor base = viewport()->palette().color(viewport()->backgroundRole());
    return RichEditHintColor(platform::RGB(static_cast<std::uint8_t>(base.red()), static_cast<std::uint8_t>(base.green()),
                                           static_cast<std::uint8_t>(base.blue())));
}

void TRichEditWithLinks::TextChanged() {
    if (emptyHint_.isEmpty())
        return;
    const bool empty = toPlainText().trimmed().isEmpty();
    // hasText_ avoids a repaint on every keystroke once there is text; while the text is blank,
    // each change repaints.
    if (!empty && !hasText_) {
        hasText_ = true;
        viewport()->update();
    } else if (empty) {
        hasText_ = false;
        viewport()->update();
    }
}

bool TRichEditWithLinks::event(QEvent *event) {
    const bool handled = QTextEdit::event(event);
    // Drawn after the base class has handled the paint, on the widget itself around the viewport;
    // the -1 adjustment keeps the right and bottom lines inside the widget.
    if (event->type() == QEvent::Paint && borderWidth_ > 0) {
        QPainter painter(this);
        painter.setPen(ColorToQColor(kRichEditFrameColor));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    return handled;
}

void TRichEditWithLinks::paintEvent(QPaintEvent *event) {
    QTextEdit::paintEvent(event);
    // The hint is drawn only while the text is empty or whitespace.
    if (emptyHint_.isEmpty() || !toPlainText().trimmed().isEmpty())
        return;
    QPainter painter(viewport());
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(9);
    painter.setFont(font);
    painter.setPen(ColorToQColor(HintColor()));
    // The leading blank sets the hint off from the caret.
    const QString hint = QLatin1Char(' ') + emptyHint_;
    const QFontMetrics metrics(font);
    // A background rectangle the size of the hint keeps it legible.
    painter.fillRect(QRect(QPoint(2, 2), metrics.size(Qt::TextSingleLine, hint)),
                     viewport()->palette().color(viewport()->backgroundRole()));
    painter.drawText(QPoint(2, 2 + metrics.ascent()), hint);
}

void TRichEditWithLinks::keyPressEvent(QKeyEvent *event) {
    // When wantTabs_ is set, Ctrl+Tab goes to the base class instead.
    if (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ControlModifier) && !wantTabs_) {
        // Ctrl+Tab reaches the text; Tab alone moves the focus.
        if (!isReadOnly())
            insertPlainText(QStringLiteral("\t"));
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
    const int key = event->key();
    // Runs after the base class has handled the key, so the callback sees the moved view; only
    // Page Up, Page Down and End are reported.
    if (OnBlockKeyDown && (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_End))
        OnBlockKeyDown(key);
}

void TRichEditWithLinks::mouseMoveEvent(QMouseEvent *event) {
    QTextEdit::mouseMoveEvent(event);
    int cpMin = 0, cpMax = 0;
    QString text;
    const bool overLink = LinkAt(event->position().toPoint(), cpMin, cpMax, text);
    // handCursor_ holds the last state, so the pointer changes only on entering or leaving a link.
    if (overLink != handCursor_) {
        handCursor_ = overLink;
        if (overLink)
            viewport()->setCursor(Qt::PointingHandCursor);
        else
            viewport()->setCursor(isReadOnly() ? Qt::ArrowCursor : Qt::IBeamCursor);
    }
}

void TRichEditWithLinks::mouseReleaseEvent(QMouseEvent *event) {
    QTextEdit::mouseReleaseEvent(event);
    // A release that ends a drag selection is not a link click, and nothing happens without a
    // callback.
    if (event->button() != Qt::LeftButton || !OnHyperlinkClicked || textCursor().hasSelection())
        return;
    int cpMin = 0, cpMax = 0;
    QString text;
    // cpMin and cpMax are the link's document positions, with cpMax exclusive, and text holds its
    // characters.
    if (LinkAt(event->position().toPoint(), cpMin, cpMax, text))
        OnHyperlinkClicked(cpMin, cpMax, text);
}

}  // namespace ui

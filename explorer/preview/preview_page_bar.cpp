/*
 * Lays out the preview's page bar as one row and keeps it fitted to the bar's width. Update stores
 * the page count and the page shown, enables each control for them and then calls fit, which
 * resize and show events also call. fit hides yielding controls in a fixed order until the row's
 * width fits, and shows "»" whenever one was hidden. That menu is rebuilt each time it opens, from
 * the buttons hidden at that moment. The label's clicks and the page box's keys go through
 * eventFilter, and every page request leaves as pageAsked.
 */
#include "explorer/preview/preview_page_bar.h"

#include "explorer/preview/preview_buttons.h"
#include "ui/html_label.h"

#include <QHBoxLayout>
#include <QAction>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>
#include <array>

namespace explorer {

namespace {

// The label's fixed size; Update widens it only while the count is unknown.
constexpr int kLabelWidth = 80, kLabelHeight = 20;

// The width a layout gives the widget at the least: its size hint, within its own bounds. A
// control never shown yet has not taken the style sheet's padding: polished first, it has.
int wholeWidth(QWidget *widget)
{
    widget->ensurePolished();
    return widget->sizeHint()
        .expandedTo(widget->minimumSizeHint())
        .boundedTo(widget->maximumSize())
        .expandedTo(widget->minimumSize())
        .width();
}

}  // namespace

TPreviewPageBar::TPreviewPageBar(const QString &lastPageCaption, QWidget *parent) : QWidget(parent)
{
    outline_ = MakePreviewButton(this, QStringLiteral("☰"), QStringLiteral("Inhaltsverzeichnis (F4)"));
    outline_->setObjectName(QStringLiteral("FOUTLINE"));
    outline_->setCheckable(true);
    strip_ = MakePreviewButton(this, QStringLiteral("▤"), QStringLiteral("Seitenbilder (F12)"));
    strip_->setObjectName(QStringLiteral("FSTRIP"));
    strip_->setCheckable(true);
    continuous_ = MakePreviewButton(this, QStringLiteral("↕"), QStringLiteral("Seiten untereinander (F11)"));
    continuous_->setObjectName(QStringLiteral("FCONTINUOUS"));
    continuous_->setCheckable(true);
    rotate_ = MakePreviewButton(this, QStringLiteral("⟳"), QStringLiteral("Drehen"));
    flip_ = MakePreviewButton(this, QStringLiteral("⇅"), QStringLiteral("Tauschen"));
    actual_ = MakePreviewButton(this, QStringLiteral("1:1"), QStringLiteral("Standardgröße"));
    whole_ = MakePreviewButton(this, QStringLiteral("Ganze Seite"), QStringLiteral("Die ganze Seite zeigen"));
    whole_->setObjectName(QStringLiteral("FWHOLE"));
    whole_->setCheckable(true);
    label_ = new ui::TSBHTM(this);
    label_->setFixedSize(kLabelWidth, kLabelHeight);
    label_->setToolTip(QStringLiteral("Klicken, um eine Seitenzahl einzugeben"));
    page1_ = MakePreviewButton(this, QStringLiteral("1"), QString());
    prior_ = MakePreviewButton(this, QStringLiteral("◀"), QString());
    next_ = MakePreviewButton(this, QStringLiteral("▶"), QString());
    last_ = MakePreviewButton(this, lastPageCaption, QString());
    pageBox_ = new QLineEdit(this);
    pageBox_->setObjectName(QStringLiteral("PageBox"));
    // The validator accepts any number up to kLastPage; eventFilter clamps it to the real count
    // later.
    pageBox_->setValidator(new QIntValidator(0, kLastPage, pageBox_));
    pageBox_->hide();
    more_ = MakePreviewButton(this, QStringLiteral("»"), QStringLiteral("Weitere Knöpfe"));
    more_->setObjectName(QStringLiteral("FMORE"));
    more_->setPopupMode(QToolButton::InstantPopup);
    more_->setMenu(new QMenu(more_));
    // Filled when it opens, so the menu holds exactly what fit hid and each button's state at that
    // moment.
    connect(more_->menu(), &QMenu::aboutToShow, this, [this] { fillMoreMenu(); });
    more_->hide();
    // A control keeps its size; what does not fit goes into the "»" menu instead of being squeezed.
    for (QToolButton *b : {outline_, strip_, continuous_, rotate_, flip_, actual_, whole_, page1_, prior_, next_, last_, more_})
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // Picture buttons on the left, the page label and the page buttons on the right.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    for (QWidget *w : {static_cast<QWidget *>(outline_), static_cast<QWidget *>(strip_), static_cast<QWidget *>(continuous_), static_cast<QWidget *>(rotate_), static_cast<QWidget *>(flip_), static_cast<QWidget *>(actual_),
                       static_cast<QWidget *>(whole_)})
        layout->addWidget(w);
    layout->addStretch(1);
    for (QWidget *w : {static_cast<QWidget *>(label_), static_cast<QWidget *>(page1_), static_cast<QWidget *>(prior_),
                       static_cast<QWidget *>(next_), static_cast<QWidget *>(last_), static_cast<QWidget *>(more_)})
        layout->addWidget(w);

    label_->installEventFilter(this);
    pageBox_->installEventFilter(this);
    connect(pageBox_, &QLineEdit::editingFinished, pageBox_, &QWidget::hide);
    connect(page1_, &QToolButton::clicked, this, [this] { emit pageAsked(1); });
    connect(last_, &QToolButton::clicked, this, [this] { emit pageAsked(kLastPage); });
    // These use the page stored by the last Update; Update disables them at either end, so they
    // never step past page 1 or the count.
    connect(prior_, &QToolButton::clicked, this, [this] { emit pageAsked(currentPage_ - 1); });
    connect(next_, &QToolButton::clicked, this, [this] { emit pageAsked(currentPage_ + 1); });
}

void TPreviewPageBar::Update(int pageCount, int currentPage, bool countUnknown, bool picture)
{
    pageCount_ = pageCount;
    currentPage_ = currentPage;
    const int n = pageCount, c = currentPage;
    page1_->setEnabled(n >= 2 && c != 1);
    prior_->setEnabled(n > 1 && c > 1);
    next_->setEnabled(n > 1 && c < n);
    lastWanted_ = n > 1;
    // With one page or none the button is hidden, and its caption stays as it was.
    if (n > 1) last_->setText(QString::number(n));
    last_->setEnabled(n > 1 && c < n);
    const QString text = countUnknown ? QString::fromUtf8(kCountUnknown) : QStringLiteral("Seite <b>") + QString::number(c);
    label_->SetHTMLText(text);
    // An unknown count widens the label to the message's text plus 8 pixels, but never below 80.
    label_->setFixedWidth(countUnknown ? std::max(kLabelWidth, label_->fontMetrics().horizontalAdvance(text) + 8)
                                       : kLabelWidth);
    // With a single page and a known count there is nothing to go to, so the label leaves the row.
    labelWanted_ = n > 1 || countUnknown;
    label_->setEnabled(true);
    for (QToolButton *b : {actual_, rotate_, flip_, whole_}) b->setEnabled(picture);
    // An unknown count still allows the outline, since reading it does not need the page count.
    outline_->setEnabled(n >= 1 || countUnknown);
    // Both lay out every page, so they need the count.
    strip_->setEnabled(n >= 1 && !countUnknown);
    continuous_->setEnabled(n >= 1 && !countUnknown);
    fit();
}

void TPreviewPageBar::fit()
{
    // The row's controls, and those of them that give way when it is too narrow, in that order.
    const std::array<QWidget *, 12> row = {outline_, strip_, continuous_, rotate_, flip_, actual_, whole_, label_, page1_, prior_, next_, last_};
    // The order in which controls leave the row: flip first, "Ganze Seite" last. The outline, the
    // label and the page before and after are not in it and always stay.
    const std::array<QWidget *, 8> yielding = {flip_, rotate_, actual_, strip_, continuous_, page1_, last_, whole_};
    std::array<bool, row.size()> shown{};
    for (std::size_t i = 0; i < row.size(); ++i)
        shown[i] = row[i] == last_ ? lastWanted_ : row[i] == label_ ? labelWanted_ : true;
    bool more = false;
    // Not laid out yet while hidden: its width is not the bar's.
    if (isVisible()) {
        const auto *box = static_cast<QHBoxLayout *>(layout());
        const auto needed = [&] {
            // The row's width is the two margins, plus each shown control's width, plus "»" once
            // it is needed, plus one spacing between each pair. For example, margins 4+4, three
            // controls 24 wide and spacing 2 give 8+72+4 = 84.
            int width = box->contentsMargins().left() + box->contentsMargins().right(), count = 0;
            for (std::size_t i = 0; i < row.size(); ++i)
                if (shown[i]) {
                    width += wholeWidth(row[i]);
                    ++count;
                }
            if (more) {
                width += wholeWidth(more_);
                ++count;
            }
            return width + box->spacing() * std::max(0, count - 1);
        };
        for (QWidget *w : yielding) {
            // The width is checked before each control is hidden, so nothing is hidden once the
            // row fits.
            if (needed() <= width()) break;
            bool &wShown = shown[static_cast<std::size_t>(std::find(row.begin(), row.end(), w) - row.begin())];
            // A control already left out by the count (the last page's button) is skipped and does
            // not by itself bring up "»".
            if (!wShown) continue;
            wShown = false;
            more = true;
        }
    }
    // Only what changes, so that the bar is not laid out anew on every update.
    for (std::size_t i = 0; i < row.size(); ++i)
        if (row[i]->isHidden() == shown[i]) row[i]->setVisible(shown[i]);
    // isHidden() equal to the wanted state means the two differ, so setVisible runs only on a real
    // change.
    if (more_->isHidden() == more) more_->setVisible(more);
    // Usable while one of the controls it holds is.
    more_->setEnabled(std::any_of(yielding.begin(), yielding.end(), [](const QWidget *w) { return w->isHidden() && w->isEnabled(); }));
}

void TPreviewPageBar::fillMoreMenu()
{
    QMenu *menu = more_->menu();
    // Rebuilt on every opening, so actions from an earlier opening never pile up.
    menu->clear();
    const std::pair<QToolButton *, QString> entries[] = {
        {rotate_, QStringLiteral("Drehen")},
        {flip_, QStringLiteral("Tauschen")},
        {actual_, QStringLiteral("Standardgröße (1:1)")},
        {strip_, QStringLiteral("Seitenbilder (F12)")},
        {continuous_, QStringLiteral("Seiten untereinander (F11)")},
        {page1_, QStringLiteral("Erste Seite")},
        {last_, QStringLiteral("Letzte Seite (") + last_->text() + u')'},
        {whole_, QStringLiteral("Ganze Seite")},
    };
    for (const auto &[button, text] : entries) {
        // A button still in the row is skipped, and so is the last page's button when the count
        // left it out; only what fit hid appears.
        if (!button->isHidden() || (button == last_ && !lastWanted_)) continue;
        QAction *action = menu->addAction(text);
        action->setEnabled(button->isEnabled());
        action->setCheckable(button->isCheckable());
        action->setChecked(button->isChecked());
        // The action clicks the button itself, so its own clicked or toggled connections run just
        // as for a click in the row.
        connect(action, &QAction::triggered, button, &QToolButton::click);
    }
}

void TPreviewPageBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can make room for hidden controls or push more of them out.
    fit();
}

void TPreviewPageBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // fit skips measuring while the bar is hidden, so it runs again once the bar is visible.
    fit();
}

void TPreviewPageBar::Disable()
{
    for (QToolButton *b : {page1_, prior_, next_, last_, actual_, rotate_, flip_, whole_, more_, outline_, strip_, continuous_})
        b->setEnabled(false);
    label_->setEnabled(false);
    pageBox_->hide();
}

void TPreviewPageBar::HidePageBox() { pageBox_->hide(); }

void TPreviewPageBar::EditPageNumber()
{
    // With fewer than two pages there is nothing to type, and a disabled label (a folder row)
    // opens no box.
    if (pageCount_ < 2 || !label_->isEnabled()) return;
    pageBox_->setText(QString::number(currentPage_));
    // The box covers the label exactly, in the bar's coordinates, and raise keeps it above the
    // label.
    pageBox_->setGeometry(QRect(label_->mapTo(this, QPoint(0, 0)), label_->size()));
    pageBox_->show();
    pageBox_->raise();
    // Selecting all lets a typed number replace the current one.
    pageBox_->selectAll();
    pageBox_->setFocus();
}

bool TPreviewPageBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == label_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        EditPageNumber();
        // The release is consumed, so the label itself never sees the click.
        return true;
    }
    if (watched == pageBox_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (!enter && key != Qt::Key_Escape) return false;
        // Escape leaves the box, not the window; Return with no number just closes it.
        event->accept();
        if (event->type() == QEvent::ShortcutOverride) return true;
        bool number = false;
        const int page = pageBox_->text().toInt(&number);
        pageBox_->hide();
        // The box is hidden before the request is sent. Empty text fails toInt and only closes the
        // box. A typed 0 with 12 pages asks for page 1, and 99 asks for page 12.
        if (enter && number && pageCount_ > 0) emit pageAsked(std::clamp(page, 1, pageCount_));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace explorer

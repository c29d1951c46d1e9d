#include "explorer/preview_page_bar.h"

#include "explorer/preview_buttons.h"
#include "ui/html_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>

namespace explorer {

namespace {

constexpr int kLabelWidth = 80, kLabelHeight = 20;

QWidget *group(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (QWidget *w : widgets) {
        w->setParent(box);
        // A button never shrinks below its caption.
        w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addWidget(w);
    }
    return box;
}

}  // namespace

TPreviewPageBar::TPreviewPageBar(const QString &lastPageCaption, QWidget *parent) : QWidget(parent)
{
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
    pictures_ = group(this, {rotate_, flip_, actual_, whole_});
    pages_ = group(this, {label_, page1_, prior_, next_, last_});
    label_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pageBox_ = new QLineEdit(this);
    pageBox_->setObjectName(QStringLiteral("PageBox"));
    pageBox_->setValidator(new QIntValidator(0, kLastPage, pageBox_));
    pageBox_->hide();

    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(4, 2, 4, 2);
    grid_->setHorizontalSpacing(2);
    grid_->setVerticalSpacing(0);
    grid_->setColumnStretch(1, 1);
    place();

    label_->installEventFilter(this);
    pageBox_->installEventFilter(this);
    connect(pageBox_, &QLineEdit::editingFinished, pageBox_, &QWidget::hide);
    connect(page1_, &QToolButton::clicked, this, [this] { emit pageAsked(1); });
    connect(last_, &QToolButton::clicked, this, [this] { emit pageAsked(kLastPage); });
    connect(prior_, &QToolButton::clicked, this, [this] { emit pageAsked(currentPage_ - 1); });
    connect(next_, &QToolButton::clicked, this, [this] { emit pageAsked(currentPage_ + 1); });
}

void TPreviewPageBar::place()
{
    const QMargins margins = grid_->contentsMargins();
    const int oneRow = margins.left() + pictures_->sizeHint().width() + grid_->horizontalSpacing() +
                       pages_->sizeHint().width() + margins.right();
    const bool two = width() < oneRow;
    if (two == twoRows_ && grid_->count() > 0) return;
    twoRows_ = two;
    grid_->removeWidget(pictures_);
    grid_->removeWidget(pages_);
    grid_->addWidget(pictures_, 0, 0, Qt::AlignLeft);
    if (two)
        grid_->addWidget(pages_, 1, 0, 1, 2, Qt::AlignRight);
    else
        grid_->addWidget(pages_, 0, 2, Qt::AlignRight);
}

void TPreviewPageBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void TPreviewPageBar::Update(int pageCount, int currentPage, bool countUnknown, bool picture)
{
    pageCount_ = pageCount;
    currentPage_ = currentPage;
    const int n = pageCount, c = currentPage;
    page1_->setEnabled(n >= 2 && c != 1);
    prior_->setEnabled(n > 1 && c > 1);
    next_->setEnabled(n > 1 && c < n);
    last_->setVisible(n > 1);
    if (n > 1) last_->setText(QString::number(n));
    last_->setEnabled(n > 1 && c < n);
    const QString text = countUnknown ? QString::fromUtf8(kCountUnknown) : QStringLiteral("Seite <b>") + QString::number(c);
    label_->SetHTMLText(text);
    label_->setFixedWidth(countUnknown ? std::max(kLabelWidth, label_->fontMetrics().horizontalAdvance(text) + 8)
                                       : kLabelWidth);
    label_->setVisible(n > 1 || countUnknown);
    label_->setEnabled(true);
    for (QToolButton *b : {actual_, rotate_, flip_, whole_}) b->setEnabled(picture);
    place();
}

void TPreviewPageBar::Disable()
{
    for (QToolButton *b : {page1_, prior_, next_, last_, actual_, rotate_, flip_, whole_}) b->setEnabled(false);
    label_->setEnabled(false);
    pageBox_->hide();
}

void TPreviewPageBar::HidePageBox() { pageBox_->hide(); }

void TPreviewPageBar::EditPageNumber()
{
    if (pageCount_ < 2 || !label_->isEnabled()) return;
    pageBox_->setText(QString::number(currentPage_));
    pageBox_->setGeometry(QRect(label_->mapTo(this, QPoint(0, 0)), label_->size()));
    pageBox_->show();
    pageBox_->raise();
    pageBox_->selectAll();
    pageBox_->setFocus();
}

bool TPreviewPageBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == label_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        EditPageNumber();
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
        if (enter && number && pageCount_ > 0) emit pageAsked(std::clamp(page, 1, pageCount_));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace explorer

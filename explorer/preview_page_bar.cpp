#include "explorer/preview_page_bar.h"

#include "explorer/preview_buttons.h"
#include "ui/html_label.h"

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
    pageBox_ = new QLineEdit(this);
    pageBox_->setObjectName(QStringLiteral("PageBox"));
    pageBox_->setValidator(new QIntValidator(0, kLastPage, pageBox_));
    pageBox_->hide();

    // Picture buttons on the left, the page label and the page buttons on the right.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    for (QWidget *w : {static_cast<QWidget *>(rotate_), static_cast<QWidget *>(flip_), static_cast<QWidget *>(actual_),
                       static_cast<QWidget *>(whole_)})
        layout->addWidget(w);
    layout->addStretch(1);
    for (QWidget *w : {static_cast<QWidget *>(label_), static_cast<QWidget *>(page1_), static_cast<QWidget *>(prior_),
                       static_cast<QWidget *>(next_), static_cast<QWidget *>(last_)})
        layout->addWidget(w);

    label_->installEventFilter(this);
    pageBox_->installEventFilter(this);
    connect(pageBox_, &QLineEdit::editingFinished, pageBox_, &QWidget::hide);
    connect(page1_, &QToolButton::clicked, this, [this] { emit pageAsked(1); });
    connect(last_, &QToolButton::clicked, this, [this] { emit pageAsked(kLastPage); });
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

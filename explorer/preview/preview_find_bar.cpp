/*
 * The find bar: a line edit with its count label and buttons. Enter or F3 steps, with Shift
 * backwards; Alt+Enter lists all hits and Escape closes. Every step or list goes through
 * findBoxText, which first lets the host read a changed file anew and starts a new find only when
 * the folded box text differs from the running find. The label is redrawn on the find's changed
 * and on the document's forgotten; Mark starts a search's find without going to a hit.
 */
#include "explorer/preview/preview_find_bar.h"

#include "explorer/preview/preview_buttons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <utility>

namespace explorer {

TPreviewFindBar::TPreviewFindBar(TPreviewDocument &document, Host host, QWidget *parent)
    : QWidget(parent), document_(document), host_(std::move(host))
{
    setObjectName(QStringLiteral("FindBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    box_ = new QLineEdit(this);
    box_->setObjectName(QStringLiteral("FindBox"));
    box_->setPlaceholderText(QStringLiteral("Im Dokument suchen"));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("FindCount"));
    QToolButton *prior = MakePreviewButton(this, QStringLiteral("▲"), QStringLiteral("Vorheriger Treffer (Umschalt+F3)"));
    QToolButton *next = MakePreviewButton(this, QStringLiteral("▼"), QStringLiteral("Nächster Treffer (F3)"));
    QToolButton *close = MakePreviewButton(this, QStringLiteral("✕"), QStringLiteral("Schließen (Esc)"));
    all_ = MakePreviewButton(this, QStringLiteral("Alle"), QStringLiteral("Alle Treffer auflisten (Alt+Eingabe)"));
    all_->setObjectName(QStringLiteral("FindAll"));
    layout->addWidget(box_, 1);
    layout->addWidget(count_);
    for (QToolButton *b : {prior, next, all_, close}) layout->addWidget(b);
    // The bar stays hidden until Open or Mark.
    hide();
    connect(prior, &QToolButton::clicked, this, [this] { Next(true); });
    connect(next, &QToolButton::clicked, this, [this] { Next(false); });
    connect(close, &QToolButton::clicked, this, [this] { Close(); });
    connect(all_, &QToolButton::clicked, this, [this] { ListAll(); });
    // The filter sees the box's keys before the line edit does.
    box_->installEventFilter(this);
    connect(&document_.Find(), &TPreviewFind::changed, this, &TPreviewFindBar::showCount);
    connect(&document_, &TPreviewDocument::forgotten, this, &TPreviewFindBar::showCount);
}

bool TPreviewFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != box_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto &key = static_cast<QKeyEvent &>(*event);
    // Alt+Enter is checked first, because Enter alone steps below.
    if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && (key.modifiers() & Qt::AltModifier)) {
        ListAll();
        return true;
    }
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_F3) {
        Next(key.modifiers() & Qt::ShiftModifier);
        return true;
    }
    if (key.key() == Qt::Key_Escape) {
        Close();
        return true;
    }
    // Other keys return false, so typing reaches the line edit.
    return false;
}

void TPreviewFindBar::Open()
{
    show();
    box_->setFocus();
    box_->selectAll();
    emit used();
    emit shownChanged();
}

void TPreviewFindBar::Close()
{
    hide();
    if (host_.closed) host_.closed();
    emit shownChanged();
}

bool TPreviewFindBar::findBoxText(bool list)
{
    // Called first, so a file changed on disk is read anew before its pages are searched.
    if (host_.refresh) host_.refresh();
    const QString query = box_->text().simplified();
    // With no pages or an empty box, nothing is emitted and the caller gets false.
    if (document_.PageCount() < 1 || query.isEmpty()) return false;
    emit used();
    // listAll goes out before Start, so the list is ready when started and pageSearched arrive.
    if (list) emit listAll();
    // A box text whose folded form matches the running find keeps that find and its current hit; a
    // find that is not active always starts anew.
    if (FoldGerman(query) != document_.Find().Query().folded || !document_.Find().Active())
        document_.Find().Start(FindQueryOf(query));
    else if (list)
        document_.Find().Retell();  // the same find: what it found so far, told again for the list
    return true;
}

bool TPreviewFindBar::Next(bool backwards)
{
    if (!findBoxText(false)) return false;
    document_.Find().Step(backwards);
    showCount();
    return true;
}

bool TPreviewFindBar::ListAll()
{
    if (!findBoxText(true)) return false;
    showCount();
    return true;
}

void TPreviewFindBar::Mark(const TFindQuery &query)
{
    // Box text and query share the same folded text, so a later Enter continues this find instead
    // of parsing the box text again.
    box_->setText(query.shown);
    show();
    // No Step follows, so the hits are marked without any of them being current.
    document_.Find().Start(query);
    showCount();
    emit shownChanged();
}

QString TPreviewFindBar::Count() const { return document_.Find().Count(); }

void TPreviewFindBar::showCount() { count_->setText(Count()); }

}  // namespace explorer

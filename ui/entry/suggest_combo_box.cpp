/*
 * A search line edit whose drop-down list shows the history entries that begin with the typed
 * text. Typing, pasting and clearing all reach Change through textChanged; Change filters history_
 * into the QListWidget that DropDown creates and CloseUp deletes, so DroppedDown is simply whether
 * popup_ is set. keyPressEvent passes its intent to Change through the flags typed_,
 * replacingAll_, deletingAll_ and moving_, and ClearHistory silences Change with clearingHistory_.
 * The history is read lazily on the first drop-down, and SaveHistory writes it only when its entry
 * count differs from the one last loaded.
 */
#include "ui/entry/suggest_combo_box.h"

#include "foundation/folders.h"
#include "foundation/str_utils.h"
#include "platform/qt/qstr.h"
#include "ui/color.h"
#include "ui/entry/suggest_list_box.h"
#include "ui/entry/suggest_list_file.h"
#include "ui/handler_guard.h"
#include "ui/html_escape.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {
namespace {

// The popup's frame, counted twice in its height; the arrow button's width, also reserved as the
// right text margin; the magnifier's size, which sets the left text margin.
constexpr int kPopupBorder = 1;
constexpr int kButtonWidth = 18;
constexpr int kImageSize = 16;

// Shared by all boxes: each box enters the registry in its constructor and leaves it in its
// destructor. LoadHistory treats an empty prefix like a missing list id and forgets the history.
struct ComboModule {
    std::vector<TSuggestComboBox *> registry;
    QString prefix = QString::fromLatin1(kSearchHistoryFilePrefix);
};

// A function-local static, built on first use.
ComboModule &Module() {
    static ComboModule module;
    return module;
}

QFont BoldOf(QFont font) {
    font.setBold(true);
    return font;
}

// A grey (light grey when disabled) magnifier of 16 x 16 pixels.
void DrawMagnifier(QPainter &painter, QPoint at, bool enabled) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(enabled ? QColor(128, 128, 128) : QColor(192, 192, 192), 2));
    painter.drawEllipse(QRectF(at.x() + 2, at.y() + 2, 8, 8));
    painter.drawLine(QPointF(at.x() + 9, at.y() + 9), QPointF(at.x() + 14, at.y() + 14));
    painter.restore();
}

// One row: a grey line at its left; the typed part normal, the rest in bold.
class HistoryItemDelegate final : public QStyledItemDelegate {
public:
    // box_ gives each paint the current typed text and each size hint the row height.
    HistoryItemDelegate(TSuggestComboBox *box, QObject *parent) : QStyledItemDelegate(parent), box_(box) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const QRect r = option.rect;
        painter->save();
        // A 1-pixel grey line, then a 1-pixel gap before the row's fill begins at left + 2.
        painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), QColor(128, 128, 128));
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(QRect(r.left() + 2, r.top(), r.width() - 2, r.height()),
                          option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QString entry = index.data(Qt::DisplayRole).toString();
        const QString typed = box_->TypedText();
        QString head = entry, tail;
        // Only the first typed.size() characters of the entry are compared, through FoldForMatch;
        // typed "Ber" with "Berlin" gives head "Ber" and tail "lin". Without a match, or with
        // nothing typed, the whole entry is drawn in the normal font and the tail stays empty.
        if (!typed.isEmpty() && FoldForMatch(entry.left(typed.size())) == FoldForMatch(typed)) {
            head = entry.left(typed.size());
            tail = entry.mid(typed.size());
        }
        const QFont normal = option.font, bold = BoldOf(option.font);
        int x = r.left() + 4;
        painter->setFont(normal);
        painter->drawText(QRect(x, r.top(), std::max(0, r.right() - x), r.height()), Qt::AlignVCenter, head);
        // The bold tail starts right where the normal head ends.
        x += QFontMetrics(normal).horizontalAdvance(head);
        painter->setFont(bold);
        painter->drawText(QRect(x, r.top(), std::max(0, r.right() - x), r.height()), Qt::AlignVCenter, tail);
        painter->restore();
    }

    // rowHeight_ is set by DropDown before the popup shows, so every row has the height the
    // popup's geometry was computed from.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override {
        return QSize(option.rect.width(), box_->RowHeight());
    }

private:
    TSuggestComboBox *box_;
};

}  // namespace

TSuggestPopupMenu::TSuggestPopupMenu(TSuggestComboBox *owner) : TTextoxPopupMenu(owner), owner_(owner) {}

// The standard items are rebuilt on every call, so the clipboard item and the clear item are added
// to a fresh menu and never pile up.
void TSuggestPopupMenu::UpdateItems() {
    TTextoxPopupMenu::UpdateItems();
    RebuildStandardItems();
    SymbolItem()->setVisible(false);
    QFont font = Font();
    font.setPointSize(9);
    SetFont(font);
    const QString clip = QApplication::clipboard()->text();
    if (!clip.isEmpty()) {
        // The clipboard text is shortened to 40 before normalizing and HTML-quoting, so a long
        // clip stays one short line in the menu; the item goes at index 2.
        const QString shown =
            NormalizeSearchText(platform::toQString(foundation::ShortenString(platform::toStdString(clip), 40)));
        InsertItem(2,
                   QStringLiteral("<b>Einfügen & suchen nach <br></b><font color=\"clgray\">[") + HtmlQuote(shown) +
                       QStringLiteral("]"),
                   {}, -1, [this] { PasteAndSearchClick(); });
    }
    if (owner_->ShowClearCommand) {
        AddItem(QStringLiteral("-"), 0, {}, {});
        QAction *clear = AddItem(QStringLiteral("<b>Vorschläge</b> löschen"), 1, {}, [this] { ClearHistoryClick(); });
        // Without a list id there is no history file, so the clear item is shown but disabled.
        clear->setEnabled(owner_->ListId != -1);
    }
}

// selectAll makes the paste replace the whole text. The synthetic Return then goes through the
// box's own keyPressEvent, which closes an open drop-down accepting it and lets QLineEdit emit
// returnPressed.
void TSuggestPopupMenu::PasteAndSearchClick() {
    owner_->selectAll();
    owner_->PasteText();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(owner_, &enter);
}

// ClearHistory leaves loadedCount_ at 0, so SaveHistory's "unchanged" test (which needs at least
// 1) fails and the empty history is written.
void TSuggestPopupMenu::ClearHistoryClick() {
    owner_->ClearHistory();
    owner_->SaveHistory();
}

// The arrow button toggles the drop-down. The text margins keep typed text clear of the magnifier
// (16 + 4 = 20 pixels on the left) and of the 18-pixel button on the right.
TSuggestComboBox::TSuggestComboBox(QWidget *parent) : QLineEdit(parent) {
    button_ = new QToolButton(this);
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::ArrowCursor);
    connect(button_, &QToolButton::clicked, this, GuardedSlot([this] {
                if (DroppedDown())
                    CloseUp(false);
                else
                    DropDown();
            }));
    setTextMargins(kImageSize + 4, 0, kButtonWidth, 0);
    connect(this, &QLineEdit::textChanged, this, GuardedSlot([this] { Change(); }));
    menu_ = new TSuggestPopupMenu(this);
    Module().registry.push_back(this);
}

// popup_ is a QPointer, so data() is null once the popup is gone and the delete does nothing. The
// popup was created with window() rather than this as its first argument.
TSuggestComboBox::~TSuggestComboBox() {
    auto &registry = Module().registry;
    registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
    delete popup_.data();
}

// The file name comes from SuggestListFileName, with the history folder, the module's prefix and
// the list id; the folder is the one TEditList::GetListFolder names.
QString TSuggestComboBox::GetListFileName(int listId) const {
    // The user's history belongs to the client root, never beside the program.
    return SuggestListFileName(platform::toQString(foundation::GetClientRootFolder()) + QStringLiteral("Brenholt.HIS/"),
                               Module().prefix, listId);
}

// With loaded_ false, the next DropDown calls LoadHistory again.
void TSuggestComboBox::ForgetHistory() {
    history_.clear();
    lastMatches_.clear();
    loadedCount_ = 0;
    loaded_ = false;
}

void TSuggestComboBox::LoadHistory() {
    // Without a history file the history is empty; the text stays (it may just have been pasted).
    if (ListId == -1 || Module().prefix.isEmpty()) {
        ForgetHistory();
        return;
    }
    const QString fileName = GetListFileName(ListId);
    if (!foundation::SafeFileExists(platform::toStdString(fileName))) {
        ForgetHistory();
        return;
    }
    // The file is not read again when the history is already loaded, still holds the count it had
    // after loading, and is not empty. For example, 5 loaded entries with loadedCount_ 5 skip the
    // read, while 6 entries, or a first load, read the file and replace history_.
    if (!(loaded_ && static_cast<int>(history_.size()) == loadedCount_ && loadedCount_ != 0)) {
        QStringList lines;
        try {
            // A throwing read returns before history_, loaded_ or loadedCount_ change.
            lines = LoadListFile(fileName);
        } catch (...) {
            // No history for now; the file stays as it is.
            return;
        }
        history_.clear();
        // Keys are the lines' std::string form, so the map keeps byte order and emplace keeps only
        // the first of two equal lines.
        for (const QString &line : lines)
            history_.emplace(platform::toStdString(line), line);
    }
    loaded_ = true;
    // SaveHistory compares against this count to tell whether anything was added.
    loadedCount_ = static_cast<int>(history_.size());
}

void TSuggestComboBox::SaveHistory() {
    if (ListId == -1)
        return;
    // Nothing to write when the count still matches a non-empty load; an empty history
    // (loadedCount_ 0) is always written.
    if (static_cast<int>(history_.size()) == loadedCount_ && loadedCount_ >= 1)
        return;
    try {
        // A failed write drops the history in memory and marks it unloaded, so the next drop-down
        // reads the file again. An exception leaves the state as it was.
        if (!SaveListFile(GetListFileName(ListId), History())) {
            history_.clear();
            loaded_ = false;
        }
    } catch (...) {
    }
}

void TSuggestComboBox::ClearHistory() {
    // clear() below emits textChanged; the flag makes Change return at once and makes DropDown
    // refuse while the history is being emptied.
    clearingHistory_ = true;
    history_.clear();
    if (popup_)
        popup_->clear();
    lastMatches_.clear();
    loadedCount_ = 0;
    clear();
    loaded_ = false;
    clearingHistory_ = false;
}

// Map order, that is, ascending byte order of the keys.
QStringList TSuggestComboBox::History() const {
    QStringList out;
    for (const auto &[key, text] : history_)
        out << text;
    return out;
}

void TSuggestComboBox::AddHistoryMatch(const QString &text) {
    popup_->addItem(text);
    // popupWidth_ only grows: the widest bold entry plus 20, capped at 800. With a 200-pixel box,
    // a 250-pixel entry gives 270, and a 900-pixel entry gives min(800, 920) = 800.
    popupWidth_ = std::max(popupWidth_, std::min(800, QFontMetrics(BoldOf(popup_->font())).horizontalAdvance(text) + 20));
}

void TSuggestComboBox::Change() {
    if (clearingHistory_)
        return;
    deletingAll_ = false;
    // keyPressEvent sets replacingAll_ when a key arrives with the whole text selected. The first
    // change after that is skipped and the flag cleared.
    if (replacingAll_) {
        replacingAll_ = false;
        return;
    }
    // typedText_ follows the text only for typed or pasted changes, or when the text empties. Text
    // set by arrow navigation therefore keeps the typed prefix that the delegate splits rows on.
    if (typed_ || text().isEmpty())
        typedText_ = text();
    typed_ = false;
    if (text().isEmpty()) {
        CloseUp(false);
        return;
    }
    // moving_ is set while the arrow keys put a row's text into the box, so the list is not
    // filtered again under the current row.
    if (!popup_ || moving_)
        return;
    popup_->setUpdatesEnabled(false);
    popup_->clear();
    popupWidth_ = width();
    // An entry matches when FoldForMatch of its first key.size() characters equals the folded
    // text. Scanning stops after kSuggestMatchLimit matches, in the history's byte order.
    const QString key = FoldForMatch(text());
    int count = 0;
    for (const auto &[bytes, entry] : history_) {
        if (count >= kSuggestMatchLimit)
            break;
        if (FoldForMatch(entry.left(key.size())) == key) {
            AddHistoryMatch(entry);
            ++count;
        }
    }
    ResizePopup(popupWidth_);
    // A snapshot of this result that DropDown uses to refill an empty popup.
    lastMatches_.clear();
    for (int i = 0; i < popup_->count(); ++i)
        lastMatches_ << popup_->item(i)->text();
    popup_->show();
    popup_->raise();
    popup_->setUpdatesEnabled(true);
}

void TSuggestComboBox::ResizePopup(int width) {
    if (!popup_)
        return;
    const int n = popup_->count();
    // No matches still give one row; otherwise at least 3 and at most MaxRows. With MaxRows 15: 2
    // matches give 3 rows, 7 give 7 and 20 give 15.
    const int rows = n == 0 ? 1 : n > MaxRows ? MaxRows : std::max(3, n);
    // Directly below the box, in the window's coordinates.
    const QPoint at = mapTo(window(), QPoint(0, height()));
    // A width of 0 keeps the popup's current width.
    const QRect bounds(at, QSize(width != 0 ? width : popup_->width(), rows * rowHeight_ + 2 * kPopupBorder));
    popup_->setGeometry(bounds);
    if (OnDropDownBounds)
        OnDropDownBounds(bounds);
}

void TSuggestComboBox::DropDown() {
    // At most one popup at a time, and none while ClearHistory runs.
    if (clearingHistory_ || popup_)
        return;
    typedText_ = text();
    auto *popup = NewSuggestPopup(window(), QStringLiteral("SuggestDropDown"), font(), nullptr);
    popup->setItemDelegate(new HistoryItemDelegate(this, popup));
    rowHeight_ = SuggestRowHeight(popup->font());
    // It starts one row tall, at DropDownWidth, or at the box's width when that is 0.
    popup->resize(DropDownWidth != 0 ? DropDownWidth : width(), rowHeight_ + 2 * kPopupBorder);
    connect(popup, &QListWidget::itemClicked, this, GuardedSlot([this] { PopupClicked(); }));
    popup_ = popup;
    if (!loaded_)
        LoadHistory();
    // popup_ is a QPointer, so this returns if the popup was destroyed during LoadHistory.
    if (!popup_)
        return;
    // Reopened with text but no matches yet, it shows the last filter result again. This is
    // skipped after the whole text was deleted.
    if (popup_->count() == 0 && !text().isEmpty() && !deletingAll_) {
        popup_->addItems(lastMatches_);
        ResizePopup(popupWidth_);
    } else {
        ResizePopup(0);
    }
    popup_->show();
    popup_->raise();
}

void TSuggestComboBox::CloseUp(bool accept) {
    QString chosen = text();
    // The popup's entry wins only when its current row is also selected; otherwise the box's text
    // stays.
    if (accept && popup_ && popup_->currentItem() && popup_->currentItem()->isSelected())
        chosen = popup_->currentItem()->text();
    if (!accept)
        deselect();
    if (QListWidget *popup = popup_) {
        // popup_ is cleared before hiding, so DroppedDown is already false for anything hide
        // triggers. Deletion is left to the event loop because CloseUp can run from the popup's
        // own itemClicked handler.
        popup_ = nullptr;
        popup->hide();
        popup->deleteLater();
        if (OnDropDownBounds)
            OnDropDownBounds(QRect());
    }
    if (accept)
        SetTextAndSelect(chosen);
}

void TSuggestComboBox::SetTextAndSelect(const QString &value) {
    // Equal text is not set again, so no textChanged is emitted for it.
    if (value != text()) {
        setText(value);
        deselect();
    }
}

void TSuggestComboBox::PopupClicked() {
    // Read before CloseUp clears popup_.
    const bool hadItems = popup_ && popup_->count() > 0;
    CloseUp(true);
    if (hadItems) {
        // With the drop-down closed, this Return passes through keyPressEvent to QLineEdit, which
        // emits returnPressed; "\r" is below 32, so it does not open the drop-down again.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(this, &enter);
    }
}

void TSuggestComboBox::PasteText() {
    replacingAll_ = false;
    // Each Change resets typed_, and paste() and setText each run one, so typed_ is set again
    // before the final explicit Change. That Change filters the normalized text into the now-open
    // drop-down.
    typed_ = true;
    paste();
    const QString normal = NormalizeSearchText(text());
    if (normal != text())
        setText(normal);
    typed_ = true;
    if (!DroppedDown())
        DropDown();
    Change();
}

void TSuggestComboBox::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Paste)) {
        Guarded([this] { PasteText(); });
        return;
    }
    const int key = event->key();
    if (DroppedDown() && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // The owner still sees this Enter (returnPressed), as it saw the key going down.
        CloseUp(true);
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (DroppedDown() && key == Qt::Key_Escape) {
        CloseUp(false);
        return;
    }
    deletingAll_ = replacingAll_ = false;
    const QString c = event->text();
    const bool deleting = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    // Only characters 32 to 122 without Ctrl count as typing: space through 'z', so 'ä' or '{'
    // does not open the drop-down. Backspace and Delete count only on non-empty text.
    if ((!c.isEmpty() && c[0].unicode() >= 32 && c[0].unicode() <= 122 && !(event->modifiers() & Qt::ControlModifier)) ||
        (!text().isEmpty() && deleting)) {
        typed_ = true;
        // The whole text is selected, so this key replaces or deletes all of it. After a full
        // delete, DropDown does not restore the last matches.
        replacingAll_ = hasSelectedText() && selectedText().size() == text().size();
        deletingAll_ = replacingAll_ && deleting;
        if (!DroppedDown())
            Guarded([this] { DropDown(); });
    }
    if (DroppedDown() && (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down)) {
        moving_ = true;
        // The first navigation key just selects row 0, whatever its direction. Later keys move one
        // row, or a page of MaxRows - 1 rows (14 for 15), clamped to the list.
        if (popup_->count() > 0) {
            if (!popup_->currentItem() || !popup_->currentItem()->isSelected()) {
                popup_->setCurrentRow(0);
            } else {
                const int page = std::max(1, MaxRows - 1);
                const int step = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : key == Qt::Key_PageUp ? -page : page;
                popup_->setCurrentRow(std::clamp(popup_->currentRow() + step, 0, popup_->count() - 1));
            }
            SetTextAndSelect(popup_->currentItem()->text());
        }
        moving_ = false;
        // Navigation keys are consumed while the list is open, so the line edit's cursor does not
        // move.
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TSuggestComboBox::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    // The hint shows only while the box is unfocused; ShowsEmptyHint also needs empty text.
    showEmptyHint_ = false;
    update();
}

void TSuggestComboBox::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    showEmptyHint_ = true;
    update();
}

void TSuggestComboBox::mousePressEvent(QMouseEvent *event) {
    const bool wasFocused = hasFocus();
    QLineEdit::mousePressEvent(event);
    // The first click into an unfocused box selects the whole text, after the base class has
    // placed the cursor.
    if (!wasFocused)
        selectAll();
}

void TSuggestComboBox::wheelEvent(QWheelEvent *event) {
    // While the list is open, the wheel scrolls it instead of the box.
    if (popup_) {
        QApplication::sendEvent(popup_->viewport(), event);
        event->accept();
        return;
    }
    QLineEdit::wheelEvent(event);
}

void TSuggestComboBox::paintEvent(QPaintEvent *event) {
    QLineEdit::paintEvent(event);
    if (!ShowsEmptyHint())
        return;
    QPainter painter(this);
    QFont hintFont(QStringLiteral("Tahoma"));
    // 80 % of the box's point size, rounded down, never below 8: 10 pt gives 8, 12 pt gives 9. A
    // pixel-sized font reports -1 and so also gives 8.
    hintFont.setPointSize(std::max(8, static_cast<int>(std::floor(0.8 * font().pointSizeF()))));
    painter.setFont(hintFont);
    const QString hint = EmptyHint.isEmpty() ? QString::fromUtf8(kSearchEmptyHint) : EmptyHint;
    const QFontMetrics metrics(hintFont);
    const int y = (height() - metrics.height()) / 2 - 3;
    DrawMagnifier(painter, QPoint(2, std::max(0, (height() - kImageSize) / 2)), isEnabled());
    painter.setPen(ColorToQColor(platform::clGray));
    // The hint starts 10 pixels right of the magnifier, elided at the arrow button.
    const QRect area(kImageSize + 10, y, std::max(0, width() - kButtonWidth - kImageSize - 10), height() - y);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop, metrics.elidedText(hint, Qt::ElideRight, area.width()));
}

void TSuggestComboBox::resizeEvent(QResizeEvent *event) {
    QLineEdit::resizeEvent(event);
    // The button covers the right margin reserved in the constructor.
    button_->setGeometry(width() - kButtonWidth, 0, kButtonWidth, height());
}

void TSuggestComboBox::changeEvent(QEvent *event) {
    QLineEdit::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    QPalette palette = this->palette();
    // Re-applied on every enabled change, so the disabled background keeps this colour even after
    // the palette is set anew.
    palette.setColor(QPalette::Disabled, QPalette::Base, ColorToQColor(kSearchDisabledColor));
    setPalette(palette);
}

void TSuggestComboBox::contextMenuEvent(QContextMenuEvent *event) {
    // No context menu while the drop-down is open.
    if (DroppedDown())
        return;
    // The menu is told its target before each popup; UpdateItems then reads the owner's
    // ShowClearCommand and ListId.
    menu_->SetPopupComponent(this);
    menu_->Popup(event->globalPos().x(), event->globalPos().y());
}

}  // namespace ui

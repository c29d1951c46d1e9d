/*
 * Builds the type-ahead behaviour of an edit from one shared list file per list number. A
 * module-wide registry of every live TSuggestListBox and one list folder connect the boxes, so
 * when one box saves, every other loaded box rereads its file. Changes to a list run as lock,
 * forced reload, append, save, unlock and reload of the others, with a nested named mutex beside
 * the file. While typing, the event filter and the edit's change signal drive EditChanged, which
 * finds the word before the caret and fills a focus-less QListWidget with matching entries. Enter
 * or a click then puts the chosen entry in place of that word.
 */
#include "ui/entry/suggest_list_box.h"

#include "foundation/file_retry.h"
#include "foundation/folders.h"
#include "foundation/open_retry.h"
#include "platform/named_mutex.h"
#include "platform/qt/qstr.h"
#include "ui/color.h"
#include "ui/edit_adapter.h"
#include "ui/entry/suggest_list_file.h"
#include "ui/handler_guard.h"
#include "ui/menus/text_popup_menu.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace ui {
namespace {

constexpr int kPopupPageRows = 20;
constexpr int kPopupBorder = 1;

// Shared by every list box: the registry is filled by each constructor and emptied by each
// destructor, and folder is set by whichever SetEditList ran last.
struct ModuleState {
    std::vector<TSuggestListBox *> registry;
    QString prefix = QString::fromLatin1(kSuggestListFilePrefix);
    QString folder;
};

ModuleState &Module() {
    static ModuleState state;
    return state;
}

QFont PopupFont(bool bold) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(9);
    font.setBold(bold);
    return font;
}

// Entries store line breaks as "<br>"; rows show a single marker character instead, and AddItem
// measures the same replaced text.
QString ShownText(QString text) { return text.replace(QStringLiteral("<br>"), QString(QChar(0xAC))); }

// One row: a red line at the left, the entry with the part beyond the typed text in bold.
class SuggestItemDelegate final : public QStyledItemDelegate {
public:
    SuggestItemDelegate(TSuggestListBox *box, QObject *parent) : QStyledItemDelegate(parent), box_(box) {}

    // Draws a 2-pixel red bar, leaves a 1-pixel gap and fills the rest with a highlight colour
    // when selected, with the button face when the edit is read-only, and with the base colour
    // otherwise.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const QRect r = option.rect;
        painter->save();
        painter->fillRect(QRect(r.left(), r.top(), 2, r.height()), Qt::red);
        QColor back = option.palette.color(QPalette::Base);
        if (option.state & QStyle::State_Selected)
            back = QColor(255, 225, 121);
        else if (box_->Edit() && EditAdapter(box_->Edit()).IsReadOnly())
            back = ColorToQColor(platform::clBtnFace);
        painter->fillRect(QRect(r.left() + 3, r.top(), r.width() - 3, r.height()), back);

        const QString entry = index.data(Qt::DisplayRole).toString();
        const QString search = box_->SearchText();
        QString head = entry, tail;
        const auto n = search.size();
        // Only when the entry starts with the search text (case-folded) is it split: searching
        // "hau" in "Hausflur" draws "Haus" as "Hau" in normal weight and "sflur" in bold.
        // Otherwise the whole entry is drawn in normal weight.
        if (!search.isEmpty() && FoldForMatch(entry.left(n)) == FoldForMatch(search)) {
            head = entry.left(n);
            tail = entry.mid(n);
        }
        painter->setPen(Qt::black);
        const QFont normal = PopupFont(false), bold = PopupFont(true);
        int x = r.left() + 5;
        painter->setFont(normal);
        painter->drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::TextSingleLine,
                          ShownText(head));
        // The bold tail starts where the normal head ended, so both halves read as one word.
        x += QFontMetrics(normal).horizontalAdvance(ShownText(head));
        painter->setFont(bold);
        painter->drawText(QRect(x, r.top(), std::max(0, r.right() - x), r.height()),
                          Qt::AlignVCenter | Qt::TextSingleLine, ShownText(tail));
        painter->restore();
    }

    // Every row has the box's fixed height, which EnsurePopup sets from SuggestRowHeight; the
    // popup also uses uniform item sizes.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override {
        return QSize(option.rect.width(), box_->RowHeight());
    }

private:
    TSuggestListBox *box_;
};

bool IsLineEdit(const QWidget *edit) { return qobject_cast<const QLineEdit *>(edit) != nullptr; }

}  // namespace

QListWidget *NewSuggestPopup(QWidget *parent, const QString &name, const QFont &font, QAbstractItemDelegate *delegate) {
    auto *popup = new QListWidget(parent);
    popup->setObjectName(name);
    // Neither the list nor its viewport can take the focus, so keys keep going to the edit and
    // reach the event filter.
    popup->setFocusPolicy(Qt::NoFocus);
    popup->viewport()->setFocusPolicy(Qt::NoFocus);
    popup->setFrameStyle(QFrame::Box | QFrame::Plain);
    popup->setLineWidth(kPopupBorder);
    popup->setFont(font);
    popup->setUniformItemSizes(true);
    popup->setSelectionMode(QAbstractItemView::SingleSelection);
    popup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (delegate)
        popup->setItemDelegate(delegate);
    popup->hide();
    return popup;
}

int SuggestRowHeight(QFont font) {
    font.setBold(true);
    // With a bold font 14 pixels high, 1.3 × 14 = 18.2 gives rows of 18 pixels.
    return static_cast<int>(std::floor(1.3 * QFontMetrics(font).height()));
}

TSuggestListBox::TSuggestListBox(QObject *owner) : QObject(owner) { Module().registry.push_back(this); }

// Unregisters first, so no later ReloadOtherLists can reach this box. It removes the filters from
// both the edit and its viewport, which AttachEdit installed on both.
TSuggestListBox::~TSuggestListBox() {
    auto &registry = Module().registry;
    registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
    if (edit_) {
        edit_->removeEventFilter(this);
        if (auto *area = qobject_cast<QAbstractScrollArea *>(edit_.data()))
            area->viewport()->removeEventFilter(this);
    }
    delete popup_.data();
}

QString TSuggestListBox::ListFolder() { return Module().folder; }

void TSuggestListBox::ReloadOtherLists(TSuggestListBox *sender) {
    // Iterates over a copy of the registry, so changes to the registry during the loop leave the
    // iteration intact. Boxes that never loaded are skipped; they read the file when they first
    // need it.
    for (TSuggestListBox *box : std::vector<TSuggestListBox *>(Module().registry)) {
        if (box == sender || !box->loaded_)
            continue;
        // Forced: a box that counts as loaded would otherwise keep its old list and write it back.
        box->ForceReload();
        box->LoadList();
    }
}

void TSuggestListBox::SetEditList(std::unique_ptr<TAbstractEditList> editList) {
    editList_ = std::move(editList);
    if (!editList_)
        return;
    editList_->Owner = this;
    autoLearn_ = editList_->GetAutoLearn();
    listId_ = editList_->GetListId();
    // Overwrites the module-wide folder, which is also used by every other box's GetListFileName.
    Module().folder = editList_->GetListFolder();
    seedFile_ = editList_->GetSeedFile();
}

void TSuggestListBox::AttachEdit(QWidget *edit, TTextoxPopupMenu *menu) {
    edit_ = edit;
    menu_ = menu;
    if (!edit)
        return;
    // Scroll-area edits get their mouse events on the viewport and their key events on the widget
    // itself, so both need the filter.
    edit->installEventFilter(this);
    if (auto *area = qobject_cast<QAbstractScrollArea *>(edit))
        area->viewport()->installEventFilter(this);
    if (auto *line = qobject_cast<QLineEdit *>(edit))
        connect(line, &QLineEdit::textEdited, this, GuardedSlot([this] { EditChanged(); }));
    else if (auto *text = qobject_cast<QTextEdit *>(edit))
        connect(text, &QTextEdit::textChanged, this, GuardedSlot([this] { EditChanged(); }));
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(edit))
        connect(plain, &QPlainTextEdit::textChanged, this, GuardedSlot([this] { EditChanged(); }));

    if (!menu || !editList_)
        return;
    menu->AddItem(QStringLiteral("-"), 0, {}, {});
    menu->AddItem(QStringLiteral("Vorschläge manuell bearbeiten"), 0, {}, [this] { EditSuggestions(); });
    QAction *learn =
        menu->AddItem(QStringLiteral("Markierung als Vorschlag übernehmen"), 0, {}, [this] { AddSelectionClick(); });
    QPointer<QAction> learnItem(learn);
    // Chains with any previous popup handler. The learn command is enabled only while the edit has
    // a selection that is not blank. The QPointers turn the handler into a no-op once the box or
    // the action is gone.
    menu->OnPopup = [self = QPointer<TSuggestListBox>(this), learnItem, previous = menu->OnPopup] {
        if (self && learnItem && self->edit_)
            learnItem->setEnabled(!EditAdapter(self->edit_).SelText().trimmed().isEmpty());
        if (previous)
            previous();
    };
}

QString TSuggestListBox::GetListFileName(int listId) const {
    QString folder = Module().folder;
    if (folder.isEmpty())
        // Never the program folder: the lists are the user's data and belong to the client root.
        folder = platform::toQString(foundation::GetClientRootFolder()) + QStringLiteral("Brenholt.HIS/");
    // For example, list -30 with the default prefix resolves to
    // "<folder>SuggestFind/<prefix>.SFH-30.TXT".
    return SuggestListFileName(folder, Module().prefix, listId);
}

void TSuggestListBox::ForceReload() { loaded_ = false; }

void TSuggestListBox::LoadList() {
    // List number -1 means no list kind has been set; such a box stays empty and never touches a
    // file.
    if (listId_ == -1 || Module().prefix.isEmpty()) {
        ClearList();
        return;
    }
    const QString fileName = GetListFileName(listId_);
    const std::string name = platform::toStdString(fileName);
    const std::string seed = platform::toStdString(seedFile_);
    // The first time a list is used, the seed file is copied in as its start. A failed copy just
    // leaves the file missing and the list empty.
    if (!seed.empty() && !foundation::SafeFileExists(name) && foundation::SafeFileExists(seed)) {
        try {
            foundation::CopyFileRetry(seed, name);
        } catch (...) {
        }
    }
    if (!foundation::SafeFileExists(name)) {
        ClearList();
        unreadable_ = false;
        return;
    }
    // A reread is skipped only when the box is loaded, holds entries and nothing was appended
    // since the load. ForceReload clears loaded_ and so always forces the read.
    if (!(loaded_ && !entries_.isEmpty() && entries_.size() == loadedCount_)) {
        QStringList lines;
        try {
            lines = LoadListFile(fileName);
        } catch (...) {
            // An unreadable list gives no suggestions now and is never written over.
            unreadable_ = true;
            return;
        }
        unreadable_ = false;
        entries_.clear();
        keys_.clear();
        for (const QString &line : lines) {
            entries_ << line;
            keys_.insert(DuplicateKey(line));
        }
    }
    loaded_ = true;
    // loadedCount_ marks the count on disk; SaveList compares against it to tell whether anything
    // was appended.
    loadedCount_ = static_cast<int>(entries_.size());
}

void TSuggestListBox::SaveList() {
    if (listId_ == -1 || unreadable_)
        return;
    // Nothing appended since the load means nothing to write. After ClearList, loadedCount_ is 0,
    // so an empty list is still written; that is how ReplaceList empties the file.
    if (entries_.size() == loadedCount_ && loadedCount_ > 0)
        return;
    try {
        // A false result means the file grew past its size limit and was deleted. Clearing loaded_
        // makes the next use start again from the empty or seed state.
        if (!SaveListFile(GetListFileName(listId_), entries_)) {
            entries_.clear();
            keys_.clear();
            loaded_ = false;
        }
    } catch (...) {
    }
}

void TSuggestListBox::ClearList() {
    clearingList_ = true;
    entries_.clear();
    keys_.clear();
    if (popup_)
        popup_->clear();
    loadedCount_ = 0;
    loaded_ = false;
    clearingList_ = false;
}

void TSuggestListBox::LockList() {
    // Nested: the depth is counted even without a list, and only the outermost call tries for the
    // mutex. In ReplaceList the depth goes 1, 2 (BeginListUpdate), 1 and then 0.
    if (lockDepth_++ > 0 || listId_ == -1)
        return;
    try {
        const std::filesystem::path file = platform::toPath(GetListFileName(listId_));
        foundation::OpenRetry retry;
        for (;;) {
            // The mutex is named after the list file and placed in its folder, so every process
            // using the same list contends for the same one. The attempt is retried until the
            // OpenRetry gives up.
            platform::NamedMutex mutex = platform::NamedMutex::Create(file.parent_path(), file.filename().string(),
                                                                      platform::NamedMutex::Ownership::Owned);
            if (mutex.Held()) {
                lock_ = std::make_unique<platform::NamedMutex>(std::move(mutex));
                return;
            }
            if (!retry.pause())
                return;
        }
    } catch (...) {
        // Without the lock the list is still learned; only a concurrent learner may be missed.
    }
}

void TSuggestListBox::UnlockList() {
    // Only the call that brings the depth back to 0 releases the mutex.
    if (lockDepth_ > 0 && --lockDepth_ == 0)
        lock_.reset();
}

void TSuggestListBox::BeginListUpdate() {
    if (inUpdate_)
        return;
    LockList();
    // Reloads under the lock so the append works on what other boxes or processes last saved, not
    // on a stale copy.
    ForceReload();
    LoadList();
    inUpdate_ = true;
}

void TSuggestListBox::EndListUpdate() {
    if (!inUpdate_)
        return;
    SaveList();
    UnlockList();
    inUpdate_ = false;
    // Runs after the unlock, so the other boxes reread the file just written.
    ReloadOtherLists(this);
}

void TSuggestListBox::AppendEntries(int listId, bool batched, const QStringList &pending) {
    if (listId != listId_)
        return;
    // Inside a BeginListUpdate/EndListUpdate pair the outer pair does the locking, loading and
    // saving. Outside such a pair each call does all of that on its own.
    const bool alone = !(batched && inUpdate_);
    if (alone) {
        LockList();
        ForceReload();
        LoadList();
    }
    for (const QString &entry : pending) {
        // The length test is made before trimming, so "  ab" (4 characters) passes and is stored
        // as "ab".
        if (entry.size() <= 2)
            continue;
        const QString text = entry.trimmed();
        const QString key = DuplicateKey(text);
        // Duplicates are found by the uppercase key, so "haus" is dropped when "Haus" is already
        // in the list.
        if (keys_.contains(key))
            continue;
        entries_ << text;
        keys_.insert(key);
    }
    if (alone) {
        SaveList();
        UnlockList();
        ReloadOtherLists(this);
    }
}

void TSuggestListBox::AddSelectionClick() {
    if (!edit_)
        return;
    QString text = EditAdapter(edit_).SelText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Maps paragraph and line separators to newlines, as rich-text selections report them, so
    // AddTextToList splits on them.
    for (QChar &c : text)
        if (c == u'\r' || c == QChar(0x2029) || c == QChar(0x2028))
            c = u'\n';
    text = text.trimmed();
    if (!text.isEmpty())
        AddTextToList(text);
}

void TSuggestListBox::AddTextToList(const QString &text) {
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normal.split(QLatin1Char('\n'));
    if (lines.isEmpty())
        return;
    BeginListUpdate();
    QStringList pending;
    // Whole lines of at least 4 characters each become one entry.
    CollectEntries(lines, pending, true, 4);
    AppendEntries(listId_, true, pending);
    EndListUpdate();
}

void TSuggestListBox::ReplaceList(const QStringList &lines, bool clearFirst, int minLength, bool wholeLines) {
    // Left alone while the popup shows, because clearing the list would also empty the open popup.
    if (popupVisible_)
        return;
    LockList();
    if (clearFirst) {
        ClearList();
        // Saving right after the clear writes an empty file, so the lines that follow replace the
        // list rather than extend it.
        SaveList();
    }
    if (!lines.isEmpty()) {
        BeginListUpdate();
        QStringList pending;
        CollectEntries(lines, pending, wholeLines, minLength);
        AppendEntries(listId_, true, pending);
        EndListUpdate();
    }
    UnlockList();
}

void TSuggestListBox::EditSuggestions() {
    if (!editList_)
        return;
    if (!loaded_)
        LoadList();
    QStringList lines = entries_;
    bool autoLearn = autoLearn_;
    if (!editList_->EditList(this, lines, autoLearn, SingleLineEntries, ShowAutoLearnOption))
        return;
    autoLearn_ = autoLearn;
    // The new flag is also given to every other box of the same class, by class name.
    for (TSuggestListBox *box : Module().registry)
        if (box != this && std::strcmp(box->metaObject()->className(), metaObject()->className()) == 0)
            box->autoLearn_ = autoLearn;
    if (MinChars < 1)
        MinChars = 3;
    // Entries must be longer than the shortest search: with MinChars 3, lines under 4 characters
    // are dropped.
    ReplaceList(lines, true, MinChars + 1, true);
}

void TSuggestListBox::AcceptItem(QWidget *edit, const QString &text) {
    EditAdapter adapter(edit);
    if (!adapter.IsEdit() || adapter.IsReadOnly())
        return;
    // The selection that AcceptSelected set is replaced, and a blank is added so the user can type
    // the next word right away.
    adapter.ReplaceSel(text + QLatin1Char(' '));
}

void TSuggestListBox::EnsurePopup() {
    if (popup_ || !edit_)
        return;
    auto *popup = NewSuggestPopup(edit_->window(), QStringLiteral("SuggestPopup"), PopupFont(false), nullptr);
    // The delegate keeps a pointer to this box, and it belongs to the popup, so it goes when the
    // popup is deleted.
    popup->setItemDelegate(new SuggestItemDelegate(this, popup));
    rowHeight_ = SuggestRowHeight(PopupFont(false));
    popup->resize(edit_->width() / 3, rowHeight_ * 3 + 2 * kPopupBorder);
    connect(popup, &QListWidget::itemClicked, this, GuardedSlot([this] { AcceptSelected(); }));
    popup_ = popup;
}

void TSuggestListBox::AddItem(const QString &text) {
    if (text.isEmpty())
        return;
    if (popup_)
        popup_->addItem(text);
    // Grows to the widest entry in bold plus 20 pixels, but stays at most 60 % of the screen's
    // width, for example 1152 pixels on a 1920-pixel-wide screen.
    popupWidth_ = std::max(popupWidth_, QFontMetrics(PopupFont(true)).horizontalAdvance(ShownText(text)) + 20);
    const QScreen *screen = edit_ && edit_->screen() ? edit_->screen() : QGuiApplication::primaryScreen();
    if (screen)
        popupWidth_ = std::min(popupWidth_, static_cast<int>(std::lround(screen->geometry().width() * 0.6)));
}

void TSuggestListBox::Fill(const QString &search) {
    EnsurePopup();
    searchText_ = search;
    // Updates are held back while the popup is cleared and refilled, so it is redrawn once.
    popup_->setUpdatesEnabled(false);
    popup_->clear();
    popupWidth_ = 0;
    const QString key = FoldForMatch(search);
    // An empty search (from EditDblClick with ShowAllWhenEmpty) makes every entry match, up to the
    // limit.
    const auto n = key.size();
    int count = 0;
    for (const QString &entry : entries_) {
        if (count >= kSuggestMatchLimit)
            break;
        // The fold keeps the length, so prefixes line up; an entry shorter than the search cannot
        // match.
        if (FoldForMatch(entry.left(n)) == key) {
            AddItem(entry);
            ++count;
        }
    }
    // No row starts out selected; AcceptSelected then takes row 0 and MoveSelection starts at row
    // 0.
    popup_->setCurrentRow(-1);
    popup_->setUpdatesEnabled(true);
}

void TSuggestListBox::ShowPopup(bool selectAll) {
    if (!popup_ || !edit_)
        return;
    EditAdapter adapter(edit_);
    // For a line edit the whole text is selected, since EditDblClick uses the whole text as the
    // word to replace.
    if (selectAll && IsLineEdit(edit_))
        adapter.SelectAll();
    const QPoint p = edit_->mapTo(edit_->window(), adapter.CaretRect().topLeft());
    const int lineHeight = QFontMetrics(edit_->font()).height();
    const int n = popup_->count();
    // Rows: 1 for no entries, at least 3, and at most 20 before the list scrolls. For example 2
    // entries give 3 rows and 25 entries give 20.
    const int rows = n == 0 ? 1 : n > kPopupPageRows ? kPopupPageRows : std::max(3, n);
    const int width = popupWidth_ != 0 ? popupWidth_ : edit_->width() / 3;
    // Placed 5 pixels right of the caret and 1.5 lines below it, in the coordinates of the window
    // that is the popup's parent.
    popup_->setGeometry(p.x() + 5, p.y() + static_cast<int>(std::floor(1.5 * lineHeight)), width,
                        rowHeight_ * rows + 2 * kPopupBorder);
    popup_->show();
    popup_->raise();
    popupVisible_ = true;
}

void TSuggestListBox::ClosePopup() {
    popupVisible_ = false;
    if (QListWidget *popup = popup_) {
        // The pointer is cleared first, and the widget is deleted later because ClosePopup can run
        // from the popup's own itemClicked through AcceptSelected. EnsurePopup builds a new popup
        // the next time.
        popup_ = nullptr;
        popup->hide();
        popup->deleteLater();
    }
}

void TSuggestListBox::EditChanged() {
    if (!edit_)
        return;
    EditAdapter adapter(edit_);
    const QString text = adapter.Text();
    const int caret = adapter.CaretPos();
    // For "Hallo Wel" with the caret at 9 the word is "Wel": length 3, start 6.
    wordLength_ = WordLengthBeforeCaret(text, caret);
    const int minChars = MinChars < 1 ? 3 : MinChars;
    // MinChars below 1 counts as 3; shorter words close the popup.
    if (wordLength_ < minChars) {
        ClosePopup();
        return;
    }
    // With WholeText the whole text is searched. wordStart_ still marks only the word, so
    // accepting replaces just that word.
    const QString search = WholeText ? text : text.mid(caret - wordLength_, wordLength_);
    wordStart_ = caret - wordLength_;
    FillAndShow(search, false);
}

void TSuggestListBox::AcceptSelected() {
    if (!edit_)
        return;
    EditAdapter adapter(edit_);
    // Selects the typed word, for example characters 6–8 of "Hallo Wel", so accepting "Welt" gives
    // "Hallo Welt ".
    adapter.SetSel(wordStart_, wordLength_);
    if (popup_ && popup_->count() > 0) {
        const int row = popup_->currentRow() < 0 ? 0 : popup_->currentRow();
        QString text = popup_->item(row)->text();
        // A one-line edit cannot hold a line break.
        text.replace(QStringLiteral("<br>"), IsLineEdit(edit_) ? QStringLiteral(" ") : QStringLiteral("\n"));
        AcceptItem(edit_, text);
    }
    if (edit_ && edit_->focusPolicy() != Qt::NoFocus && edit_->isEnabled())
        edit_->setFocus();
    ClosePopup();
}

void TSuggestListBox::MoveSelection(int key) {
    if (!popup_ || popup_->count() == 0)
        return;
    const int last = popup_->count() - 1;
    const int current = popup_->currentRow();
    int next = 0;
    if (current >= 0) {
        switch (key) {
        // Up and Down wrap around the ends, page keys stop at them. With no current row any key
        // selects row 0.
        case Qt::Key_Up: next = current == 0 ? last : current - 1; break;
        case Qt::Key_Down: next = current == last ? 0 : current + 1; break;
        case Qt::Key_PageUp: next = std::max(0, current - kPopupPageRows); break;
        default: next = std::min(last, current + kPopupPageRows); break;
        }
    }
    popup_->setCurrentRow(next);
}

bool TSuggestListBox::EditKeyDown(int key) {
    if (!popupVisible_) {
        // F2 opens the full list only when no popup object exists, and then runs as a double click
        // would.
        if (key == Qt::Key_F2 && F2ShowsAll && !popup_) {
            EditDblClick();
            return true;
        }
        return false;
    }
    switch (key) {
    // These keys close the popup and still reach the edit, since false is returned.
    case Qt::Key_Backspace: case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Escape: case Qt::Key_Left:
    case Qt::Key_Right: case Qt::Key_Delete:
        ClosePopup();
        return false;
    case Qt::Key_Return: case Qt::Key_Enter:
        // Taken over here: this Enter never reaches the owner's Enter handling.
        AcceptSelected();
        return true;
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
        MoveSelection(key);
        return true;
    default:
        return false;
    }
}

void TSuggestListBox::EditDblClick() {
    if (!DblClickShowsAll || !edit_)
        return;
    EditAdapter adapter(edit_);
    QString search;
    // A line edit searches its whole text; other edits search the trimmed selection. The start and
    // length of the selection itself are still used, untrimmed, for the replacement.
    if (IsLineEdit(edit_)) {
        search = adapter.Text();
        wordStart_ = 0;
        wordLength_ = static_cast<int>(search.size());
    } else {
        search = adapter.SelText().trimmed();
        wordStart_ = adapter.SelStart();
        wordLength_ = adapter.SelLength();
    }
    if (search.isEmpty() && !ShowAllWhenEmpty) {
        ClosePopup();
        return;
    }
    FillAndShow(search, true);
}

void TSuggestListBox::FillAndShow(const QString &search, bool selectAll) {
    if (!loaded_)
        LoadList();
    Fill(search);
    // No match closes the popup, so an open popup always has at least one row.
    if (popup_->count() == 0)
        ClosePopup();
    else
        ShowPopup(selectAll);
}

bool TSuggestListBox::eventFilter(QObject *watched, QEvent *event) {
    if (!edit_)
        return false;
    const bool onEdit = watched == edit_;
    const auto *area = qobject_cast<QAbstractScrollArea *>(edit_.data());
    const bool onMouseTarget = area ? watched == area->viewport() : onEdit;
    bool eaten = false;
    if (onEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // A true result eats the key, so the edit never sees Enter or the arrow keys while the
        // popup shows.
        Guarded([&] { eaten = EditKeyDown(key); });
    } else if (onEdit && event->type() == QEvent::FocusOut) {
        // Losing the focus or any click in the edit closes the popup.
        ClosePopup();
    } else if (onMouseTarget && event->type() == QEvent::MouseButtonPress) {
        ClosePopup();
    } else if (onMouseTarget && event->type() == QEvent::MouseButtonDblClick) {
        Guarded([&] { EditDblClick(); });
    }
    return eaten;
}

}  // namespace ui

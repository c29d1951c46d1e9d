#pragma once

// TSuggestListBox gives an edit a type-ahead popup: the word before the caret is looked up in a
// learned list, the entries that begin with it are shown under the caret with the completion in
// bold, and Enter, a click or the arrow keys take one over. The user teaches the list through the
// edit's context menu ("Markierung als Vorschlag übernehmen") and edits it in the list editor
// ("Vorschläge manuell bearbeiten"). Every list box of one list number shares its file.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QSet>

#include <memory>
#include <optional>

#include <QListWidget>

namespace platform {
class NamedMutex;
}

namespace ui {

class TSuggestListBox;
class TTextoxPopupMenu;

// A kind of list: where its files live, its number, its seed file, its auto-learn flag and how the
// user edits it.
class TAbstractEditList {
public:
    virtual ~TAbstractEditList() = default;
    // Lets the user edit lines; true (and lines and autoLearn changed) when confirmed.
    virtual bool EditList(TSuggestListBox *sender, QStringList &lines, bool &autoLearn, bool singleLineEntries,
                          bool showAutoLearnOption) = 0;
    virtual bool GetAutoLearn() = 0;
    virtual int GetListId() = 0;
    virtual QString GetListFolder() = 0;
    virtual QString GetSeedFile() = 0;

    TSuggestListBox *Owner = nullptr;
};

// A drop-down list of suggestions as a child of parent (normally the window): it never takes the
// focus, so the edit keeps the keys; one-pixel frame, rows drawn by delegate. Hidden.
QListWidget *NewSuggestPopup(QWidget *parent, const QString &name, const QFont &font, QAbstractItemDelegate *delegate);
// Floor(1.3 x the height of the font in bold): the row height of the drop-down lists.
int SuggestRowHeight(QFont font);

// The prefix of the list boxes' files (set at start).
inline constexpr const char *kSuggestListFilePrefix = "E3626906-E8D1-47C5-BB95-EF9FF07F71DC";

class TSuggestListBox : public QObject {
    Q_OBJECT
public:
    explicit TSuggestListBox(QObject *owner = nullptr);
    ~TSuggestListBox() override;

    // Module-wide: the folder of the list files (the last list kind set wins).
    static QString ListFolder();
    // Reads the list of every other list box again (a list another box has just saved).
    static void ReloadOtherLists(TSuggestListBox *sender);

    // Takes the list kind: auto-learn flag, list number, folder and seed file come from it.
    void SetEditList(std::unique_ptr<TAbstractEditList> editList);
    TAbstractEditList *EditList() const { return editList_.get(); }
    // Attaches to a QLineEdit, QPlainTextEdit or QTextEdit; with a menu (and a list kind) the two
    // suggestion commands are appended to it.
    void AttachEdit(QWidget *edit, TTextoxPopupMenu *menu = nullptr);
    QWidget *Edit() const { return edit_; }

    // "Vorschläge manuell bearbeiten".
    void EditSuggestions();
    // "Markierung als Vorschlag übernehmen".
    void AddSelectionClick();
    // Learns text: one entry per line of at least 4 characters.
    void AddTextToList(const QString &text);
    // Replaces (with clearFirst) or extends the list with lines, within the rules of CollectEntries.
    void ReplaceList(const QStringList &lines, bool clearFirst, int minLength, bool wholeLines);

    QString GetListFileName(int listId) const;
    virtual void LoadList();
    virtual void SaveList();
    virtual void ClearList();
    // Replaces the edit's selection with text and one blank, unless the edit is read-only.
    virtual void AcceptItem(QWidget *edit, const QString &text);

    void BeginListUpdate();
    void EndListUpdate();
    // Appends the pending strings longer than 2 characters (trimmed) that the list lacks.
    void AppendEntries(int listId, bool batched, const QStringList &pending);

    const QStringList &Entries() const { return entries_; }
    bool Loaded() const { return loaded_; }
    int ListId() const { return listId_; }
    bool AutoLearn() const { return autoLearn_; }

    int MinChars = 3;
    bool WholeText = false;
    bool SingleLineEntries = false;
    bool ShowAutoLearnOption = false;
    bool DblClickShowsAll = false;
    bool F2ShowsAll = false;
    bool ShowAllWhenEmpty = false;

    // The popup and what it shows.
    QListWidget *Popup() const { return popup_; }
    bool PopupVisible() const { return popupVisible_; }
    QString SearchText() const { return searchText_; }
    int RowHeight() const { return rowHeight_; }
    void ClosePopup();
    // Takes the focused (else first) entry over into the edit in place of the typed word.
    void AcceptSelected();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void EditChanged();
    bool EditKeyDown(int key);
    void EditDblClick();
    void EnsurePopup();
    // Fills the popup with the matches of search and shows it, or closes it when none match.
    void FillAndShow(const QString &search, bool selectAll);
    void Fill(const QString &search);
    void AddItem(const QString &text);
    void ShowPopup(bool selectAll);
    void MoveSelection(int key);
    void LockList();
    void UnlockList();
    void ForceReload();
    bool unreadable_ = false;

    std::unique_ptr<TAbstractEditList> editList_;
    QPointer<QWidget> edit_;
    QPointer<TTextoxPopupMenu> menu_;
    QPointer<QListWidget> popup_;
    QString seedFile_;
    QStringList entries_;
    QSet<QString> keys_;
    QString searchText_;
    std::unique_ptr<platform::NamedMutex> lock_;
    int lockDepth_ = 0;
    int listId_ = -1;
    int wordStart_ = 0;
    int wordLength_ = 0;
    int popupWidth_ = 0;
    int rowHeight_ = 0;
    int loadedCount_ = 0;
    bool autoLearn_ = true;
    bool loaded_ = false;
    bool inUpdate_ = false;
    bool clearingList_ = false;
    bool popupVisible_ = false;
    bool skipMouseDown_ = false;
};

}  // namespace ui

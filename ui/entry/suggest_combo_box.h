#pragma once

// TSuggestComboBox: a search box whose drop-down lists the entries of a search history that
// begin with the typed text (the rest of each entry in bold). While it is empty and unfocused it
// shows a grey magnifier and "Suchbegriff [F3]". Its context menu TSuggestPopupMenu adds "paste
// and search" and "clear the history". The history is a sorted set kept in a list file of the
// scheme of the suggestion lists, with its own prefix.

#include "ui/menus/text_popup_menu.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <functional>
#include <map>
#include <string>

class QToolButton;

namespace ui {

class TSuggestComboBox;

inline constexpr const char *kSearchHistoryFilePrefix = "{9DD807DB-2E85-436C-A56F-90EFE7C429E4}";
inline constexpr const char *kSearchEmptyHint = "Suchbegriff [F3]";
// The colour of a disabled box: RGB 233, 231, 226.
inline constexpr platform::TColor kSearchDisabledColor = 14870505;

class TSuggestPopupMenu : public TTextoxPopupMenu {
    Q_OBJECT
public:
    explicit TSuggestPopupMenu(TSuggestComboBox *owner);
    // The standard items anew (without "Symbol einfügen"), "Einfügen & suchen nach" while the
    // clipboard holds text, and "Vorschläge löschen" when the owner offers it.
    void UpdateItems() override;
    void PasteAndSearchClick();
    void ClearHistoryClick();

private:
    TSuggestComboBox *owner_;
};

class TSuggestComboBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TSuggestComboBox(QWidget *parent = nullptr);
    ~TSuggestComboBox() override;


    int ListId = -1;
    int MaxRows = 15;
    int DropDownWidth = 0;
    bool ShowClearCommand = true;
    QString EmptyHint;
    // Told the drop-down's bounds after every resize, and an empty rectangle when it closes.
    std::function<void(const QRect &bounds)> OnDropDownBounds;

    QString GetListFileName(int listId) const;
    void LoadHistory();
    void SaveHistory();
    void ClearHistory();
    // The history in ascending byte order.
    QStringList History() const;

    void DropDown();
    // Closes the drop-down; with accept the selected entry (else the text) becomes the text.
    void CloseUp(bool accept);
    bool DroppedDown() const { return popup_ != nullptr; }
    QListWidget *Popup() const { return popup_; }
    QToolButton *Button() const { return button_; }
    QString TypedText() const { return typedText_; }
    int RowHeight() const { return rowHeight_; }
    bool ShowsEmptyHint() const { return showEmptyHint_ && text().isEmpty(); }
    TSuggestPopupMenu *Menu() const { return menu_; }

    // Pastes the clipboard (normalized to one line) and filters.
    void PasteText();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void Change();
    void ForgetHistory();
    void ResizePopup(int width);
    void SetTextAndSelect(const QString &text);
    void AddHistoryMatch(const QString &text);
    void PopupClicked();

    std::map<std::string, QString> history_;
    QStringList lastMatches_;
    QPointer<QListWidget> popup_;
    QToolButton *button_ = nullptr;
    TSuggestPopupMenu *menu_ = nullptr;
    QString typedText_;
    int rowHeight_ = 0;
    int popupWidth_ = 0;
    int loadedCount_ = 0;
    bool loaded_ = false;
    bool clearingHistory_ = false;
    bool replacingAll_ = false;
    bool deletingAll_ = false;
    bool typed_ = false;
    bool moving_ = false;
    bool showEmptyHint_ = true;
};

}  // namespace ui

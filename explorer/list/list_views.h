#pragma once

#include "explorer/list/details_columns.h"
#include "explorer/list/folder_list_model.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QBoxLayout;
class QLineEdit;
class QListView;
class QMenu;
class QToolButton;
class QTreeView;

namespace explorer {

class TFileListTree;
class TThumbnailSource;

// How the list shows its rows: the two-line list bound to the dataset (the default), a table of
// name, size, date and type, or icons with thumbnails.
enum class TListView { List = 0, Details = 1, Icons = 2 };

// The other views of the list and the filter field above it. The bound list stays the one the
// commands read: the others show the same rows in the same order and pass their current row and
// selection on to it, and take its own back.
class TListViews : public QObject {
    Q_OBJECT

public:
    // The views go into layout after the list (whose parent owns them); folder names the current
    // folder (ending in "/").
    TListViews(const TFolderRows &rows, TFileListTree &list, QBoxLayout &layout, std::function<QString()> folder);

    // The command bar's button that chooses the view.
    QToolButton *Button() const { return button_; }
    void SetView(TListView view);
    TListView View() const { return view_; }
    // The view's widget that shows the rows now.
    QWidget *Shown() const;
    // Whether a widget is one of the other views or their viewport.
    bool IsView(const QObject *widget) const;

    // Before the bound list reloads: the rows changed as a whole.
    void Reset();
    void SetThumbnailSource(TThumbnailSource *source);
    // Where the Details view's e-invoice kinds and checks come from; null: none.
    void SetInvoiceKinds(TInvoiceKinds *kinds);
    // Where the Details view's facts of the documents come from; null: none.
    void SetFolderFacts(TFolderFacts *facts);
    // The table of the "Details" view and its model, for what works on its cells.
    QTreeView *Details() const { return details_; }
    QListView *Icons() const { return icons_; }
    TFolderListModel *Model() const { return model_; }
    void SetSortIndicator(TSortOrder order);
    // The width the Details view needs for its columns to show whole (the name at its readable
    // width, the facts' columns where the folder's documents have facts), frame and scroll bar
    // included; 0 in the other views.
    int WantedWidth() const;

    // The filter field: shown and focused, or cleared and hidden (the list focused again).
    QLineEdit *FilterField() const { return filter_; }
    void OpenFilter();
    void CloseFilter();

    // The table's header as the settings keep it: column order, sort and widths as shown.
    QByteArray HeaderState() const;
    // The widths the user set by hand, by column ("0,90,0,140"; 0: none, the column takes its
    // contents' width, the name what the others leave), kept in the settings beside the header.
    QString KeptWidths() const;
    // The header and the kept widths of a former run. Without kept widths (settings written before
    // they were kept apart) the state's widths of size, date and type other than the header's
    // default count as set by hand. The columns are fitted to the pane whenever the table shows,
    // its rows change, the pane changes its width or the user lets go of a column's edge
    // (details_columns.h): a kept width is what a column wants, the fit what it gets.
    void RestoreHeaderState(const QByteArray &state, const QString &keptWidths = {});

    // The columns the user chose to show or hide from the header's menu ("type=0,sender=1"; a
    // column not named follows its default), kept in the settings. By default every column shows
    // but those of what the documents say of themselves, which show only where the folder's
    // documents have such facts and the pane has room for them beside the others once the name
    // has a readable width. The name always shows.
    QString ChosenColumns() const;
    void RestoreChosenColumns(const QString &chosen);
    // The header's menu: every column with a check, the name's fixed.
    void FillColumnsMenu(QMenu &menu);
    void ChooseColumn(int column, bool shown);

    // Before a view shows the rows (the sizes and dates it needs are read then); after the user
    // chose one.
    std::function<void(TListView)> OnViewChanging;
    std::function<void(TListView)> OnViewChosen;
    // The bound list shows again after another view: its rows were measured at the width it had
    // then, which the pane may have changed meanwhile.
    std::function<void()> OnListShownAgain;
    // The user chose a column to show or hide: the choice as ChosenColumns() gives it.
    std::function<void(const QString &)> OnColumnsChosen;
    // The Details view fitted its columns anew: the width it wants may have changed.
    std::function<void()> OnWidthWanted;
    std::function<void(TSortOrder)> OnSort;
    std::function<void(const QString &)> OnFilter;
    std::function<void()> OnOpen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The columns' widths as measured, and which of them the user keeps, with and without the
    // facts' columns.
    struct TMeasures {
        TDetailsWidths contents, wanted, least;
        int nameFloor = 0;  // the name's least beside the facts' columns
        std::array<bool, TFolderListModel::ColumnCount> kept{}, withFacts{};
    };
    TMeasures measure() const;
    // Fits the table's columns into its pane while it shows.
    void fitDetails();
    // Shows and hides the columns as chosen; the facts' ones by default where factsRoom.
    void showColumns(bool factsRoom);
    // The width a cell needs for the text, margins included.
    int cellWidth(const QString &text) const;
    // The width the cells of a column need, whether it shows or not.
    int cellsWidth(int column) const;
    // The width a column's caption needs, with room for the sort mark, whether it shows or not.
    int captionWidth(int column) const;
    // The least width of a column whose text is a number or a date (0 for the others): a drag
    // stops there.
    int floorOf(int column) const;
    // The width of the widest date text in its cell.
    int dateWidth() const;
    void followList();
    void passToList();
    void tellVisible();

    const TFolderRows &rows_;
    TFileListTree &list_;
    TFolderListModel *model_ = nullptr;
    QTreeView *details_ = nullptr;
    QListView *icons_ = nullptr;
    QToolButton *button_ = nullptr;
    QLineEdit *filter_ = nullptr;
    QAction *actions_[3] = {};
    TListView view_ = TListView::List;
    TSortOrder sort_;
    bool passing_ = false;  // a selection being passed on: the echo is not passed back
    std::array<int, TFolderListModel::ColumnCount> kept_{};  // by column, set by hand; 0: none
    std::array<std::optional<bool>, TFolderListModel::ColumnCount> chosen_{};  // shown or hidden by the user
    bool fitting_ = false;      // the widths are being set here, not by the user
    bool userResized_ = false;  // an edge dragged by hand: the columns fit again once it is let go
    QTimer visible_;        // the rows on screen, told once after a burst of scrolling
};

}  // namespace explorer

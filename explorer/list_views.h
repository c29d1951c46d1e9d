#pragma once

#include "explorer/folder_list_model.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>

class QAction;
class QBoxLayout;
class QLineEdit;
class QListView;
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
    void SetSortIndicator(TSortOrder order);

    // The filter field: shown and focused, or cleared and hidden (the list focused again).
    QLineEdit *FilterField() const { return filter_; }
    void OpenFilter();
    void CloseFilter();

    QByteArray HeaderState() const;
    void RestoreHeaderState(const QByteArray &state);

    // Before a view shows the rows (the sizes and dates it needs are read then); after the user
    // chose one.
    std::function<void(TListView)> OnViewChanging;
    std::function<void(TListView)> OnViewChosen;
    std::function<void(TSortOrder)> OnSort;
    std::function<void(const QString &)> OnFilter;
    std::function<void()> OnOpen;

private:
    // The first time Details shows without kept widths: the other columns take their content's
    // width and the name what is left (at least a short name's), so size and date show in the
    // narrow list pane.
    void FitDetailsColumns();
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
    bool columnsKept_ = false;  // widths restored from the settings, or fitted once already
    QTimer visible_;        // the rows on screen, told once after a burst of scrolling
};

}  // namespace explorer

/*
 * Restores the list's kept view, sort, hidden-name choice and Details header from the user
 * settings, and installs callbacks on the views that write each choice back as it is made. The
 * sort and filter callbacks also refill the list, keeping the focused file; the filter itself is
 * not kept between runs. The header state and widths are written only by Save.
 */
#include "explorer/app/view_choices.h"

#include "explorer/app/folder_list.h"
#include "explorer/list/list_views.h"
#include "foundation/user_mode.h"

#include <algorithm>

namespace explorer {

namespace {

// The list's view, its sort (column * 2 + 1 when descending), the details' header and the dot names.
const char *const kViewKey = "Orvik.View";
const char *const kSortKey = "Orvik.Sort";
const char *const kDetailsHeaderKey = "Orvik.DetailsHeader";
const char *const kDetailsWidthsKey = "Orvik.DetailsWidths";
const char *const kDetailsColumnsKey = "Orvik.DetailsColumns";
const char *const kShowHiddenKey = "Orvik.ShowHidden";

}  // namespace

TViewChoices::TViewChoices(TFolderList &list, TListViews &views) : list_(list), views_(views) {
    TFolderRows &rows = list_.Rows();
    views_.OnViewChosen = [](TListView view) { foundation::WriteUserModeInteger(kViewKey, static_cast<int>(view)); };
    // Kept at once: the choice is the user's, whatever becomes of this run.
    views_.OnColumnsChosen = [](const QString &chosen) {
        foundation::WriteUserModeString(kDetailsColumnsKey, chosen.toStdString());
    };
    views_.OnSort = [this, &rows](TSortOrder order) {
        // Encoded as column * 2, plus 1 for descending: column 3 descending is stored as 7, and
        // the constructor reads back 7 / 2 = 3 and 7 % 2 = 1.
        foundation::WriteUserModeInteger(kSortKey, static_cast<int>(order.Column) * 2 + (order.Descending ? 1 : 0));
        rows.SetSort(order);
        list_.Fill(list_.FocusedFileName());
    };
    views_.OnFilter = [this, &rows](const QString &text) {
        rows.SetFilter(text);
        list_.Fill(list_.FocusedFileName());
    };
    const int sort = foundation::ReadUserModeInteger(kSortKey, 0);
    // A stored value out of range is clamped to the columns from 0 through TSortColumn::Amount.
    const TSortOrder order{static_cast<TSortColumn>(std::clamp(sort / 2, 0, static_cast<int>(TSortColumn::Amount))), sort % 2 == 1};
    rows.SetSort(order);
    views_.SetSortIndicator(order);
    rows.SetShowHidden(foundation::ReadUserModeBool(kShowHiddenKey, false));
    // The header state is stored as Base64 text, so it is decoded before it is restored.
    views_.RestoreHeaderState(
        QByteArray::fromBase64(QByteArray::fromStdString(foundation::ReadUserModeString(kDetailsHeaderKey, ""))),
        QString::fromStdString(foundation::ReadUserModeString(kDetailsWidthsKey, "")));
    views_.RestoreChosenColumns(QString::fromStdString(foundation::ReadUserModeString(kDetailsColumnsKey, "")));
    // Done last, and clamped to the three views 0 to 2, after the rows' sort, the hidden choice
    // and the columns are set.
    views_.SetView(static_cast<TListView>(std::clamp(foundation::ReadUserModeInteger(kViewKey, 0), 0, 2)));
}

void TViewChoices::ToggleHiddenFiles() {
    TFolderRows &rows = list_.Rows();
    rows.SetShowHidden(!rows.ShowHidden());
    // The new value is written after the toggle, so the settings keep what the list now shows.
    foundation::WriteUserModeBool(kShowHiddenKey, rows.ShowHidden());
    list_.Fill(list_.FocusedFileName());
}

void TViewChoices::Save() const {
    foundation::WriteUserModeString(kDetailsHeaderKey, views_.HeaderState().toBase64().toStdString());
    foundation::WriteUserModeString(kDetailsWidthsKey, views_.KeptWidths().toStdString());
}

}  // namespace explorer

#include "explorer/app/doc_explorer.h"

#include "explorer/list/file_list_tree.h"
#include "explorer/list/invoice_sort.h"
#include "explorer/list/list_views.h"
#include "foundation/user_mode.h"
#include "ui/splitter_x.h"
#include "ui/tree/virtual_string_tree.h"
#include "ui/tree/vts_data_link.h"

#include <QBoxLayout>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

// The list's views ("Liste", "Details", "Symbole") beside the bound list, and the choices of them
// the settings keep.
namespace explorer {

namespace {

// The list's view, its sort (column * 2 + 1 when descending), the details' header and the dot names.
const char *const kViewKey = "Orvik.View";
const char *const kSortKey = "Orvik.Sort";
const char *const kDetailsHeaderKey = "Orvik.DetailsHeader";
const char *const kDetailsWidthsKey = "Orvik.DetailsWidths";
const char *const kDetailsColumnsKey = "Orvik.DetailsColumns";
const char *const kShowHiddenKey = "Orvik.ShowHidden";
// The list pane's width the user dragged the splitter to; 0 or missing: none, the pane fits.
const char *const kListWidthKey = "Orvik.ListWidth";
// The list pane's width of the form, and the share of the window the Details view may take for
// its columns (the preview keeps the rest).
constexpr int kListPaneWidth = 249;
constexpr int kListPaneMaxPercent = 60;

}  // namespace

void TDocExplorer::SetUpViews() {
    views_ = new TListViews(rows_, *form_.tree, *static_cast<QBoxLayout *>(form_.tree->parentWidget()->layout()),
                            [this] { return nav_.Current(); });
    views_->SetThumbnailSource(thumbnails_);
    views_->SetInvoiceKinds(invoiceKinds_);
    auto *bar = static_cast<QBoxLayout *>(form_.panel3->layout()->itemAt(0)->layout());
    bar->insertWidget(bar->count() - 1, views_->Button());
    views_->OnOpen = [this] { OpenFocusedEntry(); };
    views_->OnViewChanging = [this](TListView view) { rows_.SetStatsWanted(view != TListView::List); };
    views_->OnViewChosen = [](TListView view) { foundation::WriteUserModeInteger(kViewKey, static_cast<int>(view)); };
    // Kept at once: the choice is the user's, whatever becomes of this run.
    views_->OnColumnsChosen = [](const QString &chosen) {
        foundation::WriteUserModeString(kDetailsColumnsKey, chosen.toStdString());
    };
    // Measured again once the list has its width back (its rows' heights follow the width); a
    // resize alone would wait for a second one to measure them.
    views_->OnListShownAgain = [this] { QTimer::singleShot(0, this, [this] { link_->RemeasureRows(true); }); };
    new TInvoiceSort(rows_, invoiceKinds_, [this] { return nav_.Current(); }, [this] { FillList(FocusedFileName()); }, this);
    SetUpFacts();
    views_->OnSort = [this](TSortOrder order) {
        foundation::WriteUserModeInteger(kSortKey, static_cast<int>(order.Column) * 2 + (order.Descending ? 1 : 0));
        rows_.SetSort(order);
        FillList(FocusedFileName());
    };
    views_->OnFilter = [this](const QString &text) {
        rows_.SetFilter(text);
        FillList(FocusedFileName());
    };
    const int sort = foundation::ReadUserModeInteger(kSortKey, 0);
    const TSortOrder order{static_cast<TSortColumn>(std::clamp(sort / 2, 0, static_cast<int>(TSortColumn::Amount))), sort % 2 == 1};
    rows_.SetSort(order);
    views_->SetSortIndicator(order);
    rows_.SetShowHidden(foundation::ReadUserModeBool(kShowHiddenKey, false));
    views_->RestoreHeaderState(
        QByteArray::fromBase64(QByteArray::fromStdString(foundation::ReadUserModeString(kDetailsHeaderKey, ""))),
        QString::fromStdString(foundation::ReadUserModeString(kDetailsWidthsKey, "")));
    views_->RestoreChosenColumns(QString::fromStdString(foundation::ReadUserModeString(kDetailsColumnsKey, "")));
    // Once the splitter has laid its panes out (a width set by hand is seen whole).
    fitListPane_.setSingleShot(true);
    fitListPane_.setInterval(0);
    connect(&fitListPane_, &QTimer::timeout, this, &TDocExplorer::FitListPane);
    views_->OnWidthWanted = [this] { fitListPane_.start(); };
    if (const int kept = foundation::ReadUserModeInteger(kListWidthKey, 0); kept > 0) {
        listWidthByUser_ = true;
        form_.splitter->setSizes({kept, std::max(1, form_.splitter->width() - kept)});
    }
    form_.splitter->installEventFilter(this);
    connect(form_.splitter, &QSplitter::splitterMoved, this, [this] { listWidthByUser_ = true; });
    views_->SetView(static_cast<TListView>(std::clamp(foundation::ReadUserModeInteger(kViewKey, 0), 0, 2)));
}

void TDocExplorer::FitListPane() {
    const QList<int> sizes = form_.splitter->sizes();
    if (listWidthByUser_ || sizes.size() != 2)
        return;
    const int total = form_.splitter->width() - form_.splitter->handleWidth();
    // In a splitter of the same width, its panes laid out, a list width other than the one
    // fitted here is the user's: from then on it stays. (A resized window shares its change
    // between the panes.)
    if (fittedListWidth_ > 0 && total == fittedTotal_ && sizes[0] + sizes[1] == total && sizes[0] != fittedListWidth_) {
        listWidthByUser_ = true;
        return;
    }
    if (total <= 0)
        return;
    // The Details view takes what its columns need, up to its share; the others keep the form's.
    const int wanted = views_->WantedWidth();
    const int list = wanted > 0 ? std::max(kListPaneWidth, std::min(wanted, total * kListPaneMaxPercent / 100)) : kListPaneWidth;
    fittedListWidth_ = std::min(list, total);
    fittedTotal_ = total;
    if (sizes[0] != fittedListWidth_)
        form_.splitter->setSizes({fittedListWidth_, total - fittedListWidth_});
}

void TDocExplorer::SetThumbnailSource(TThumbnailSource *source) { views_->SetThumbnailSource(source); }

void TDocExplorer::OpenFilter() { views_->OpenFilter(); }

void TDocExplorer::ToggleHiddenFiles() {
    rows_.SetShowHidden(!rows_.ShowHidden());
    foundation::WriteUserModeBool(kShowHiddenKey, rows_.ShowHidden());
    FillList(FocusedFileName());
}

void TDocExplorer::SaveViewSettings() {
    if (listWidthByUser_ && !form_.splitter->sizes().isEmpty())
        foundation::WriteUserModeInteger(kListWidthKey, form_.splitter->sizes().front());
    foundation::WriteUserModeString(kDetailsHeaderKey, views_->HeaderState().toBase64().toStdString());
    foundation::WriteUserModeString(kDetailsWidthsKey, views_->KeptWidths().toStdString());
}

}  // namespace explorer

#include "explorer/app/doc_explorer.h"

#include "explorer/app/explorer_facts.h"
#include "explorer/app/folder_list.h"
#include "explorer/app/list_pane_fit.h"
#include "explorer/app/view_choices.h"
#include "explorer/list/file_list_tree.h"
#include "explorer/list/invoice_sort.h"
#include "explorer/list/list_views.h"
#include "ui/tree/vts_data_link.h"

#include <QBoxLayout>
#include <QTimer>
#include <QToolButton>

// The list's views ("Liste", "Details", "Symbole") beside the bound list, and what they are
// joined to: the invoices' sort, the documents' facts, the pane's width and the kept choices.
namespace explorer {

void TDocExplorer::SetUpViews() {
    TFolderRows &rows = list_->Rows();
    views_ = new TListViews(rows, *form_.tree, *static_cast<QBoxLayout *>(form_.tree->parentWidget()->layout()),
                            [this] { return nav_.Current(); });
    views_->SetThumbnailSource(thumbnails_);
    views_->SetInvoiceKinds(invoiceKinds_);
    auto *bar = static_cast<QBoxLayout *>(form_.panel3->layout()->itemAt(0)->layout());
    bar->insertWidget(bar->count() - 1, views_->Button());
    views_->OnOpen = [this] { OpenFocusedEntry(); };
    views_->OnViewChanging = [&rows](TListView view) { rows.SetStatsWanted(view != TListView::List); };
    // Measured again once the list has its width back (its rows' heights follow the width); a
    // resize alone would wait for a second one to measure them.
    views_->OnListShownAgain = [this] { QTimer::singleShot(0, this, [this] { list_->DataLink().RemeasureRows(true); }); };
    new TInvoiceSort(rows, invoiceKinds_, [this] { return nav_.Current(); }, [this] { list_->Fill(FocusedFileName()); }, this);
    facts_ = std::make_unique<TExplorerFacts>(*this, seams_);
    paneFit_ = std::make_unique<TListPaneFit>(*form_.splitter, *views_);
    viewChoices_ = std::make_unique<TViewChoices>(*list_, *views_);
}

}  // namespace explorer

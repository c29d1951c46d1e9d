#include "explorer/list/invoice_sort.h"

#include "explorer/invoice/invoice_kinds.h"

#include <utility>

namespace explorer {

namespace {

// Kinds that come within this time of one another are sorted in once.
constexpr int kResortDelayMs = 250;

int checkRank(TInvoiceVerdict verdict) {
    switch (verdict) {
    case TInvoiceVerdict::Valid: return 0;
    case TInvoiceVerdict::Warnings: return 1;
    case TInvoiceVerdict::NotChecked: return 2;
    case TInvoiceVerdict::Invalid: return 3;
    }
    return 3;
}

}  // namespace

TInvoiceSort::TInvoiceSort(TFolderRows &rows, TInvoiceKinds *kinds, std::function<QString()> folder,
                           std::function<void()> refill, QObject *parent)
    : QObject(parent), rows_(rows), kinds_(kinds), folder_(std::move(folder)), refill_(std::move(refill)) {
    resort_.setSingleShot(true);
    resort_.setInterval(kResortDelayMs);
    connect(&resort_, &QTimer::timeout, this, [this] {
        rows_.Resort();
        if (refill_)
            refill_();
    });
    if (!kinds_)
        return;
    // Asking is what starts a kind's reading: sorted by these columns, every file's is asked.
    // The source holds nothing of this object, which may go before the rows or after them.
    rows_.SetInvoiceSource([kinds = kinds_, folder = folder_](const TFolderRow &row) -> std::optional<TRowInvoice> {
        if (!kinds)
            return TRowInvoice{};
        const std::optional<TInvoiceKind> kind = kinds->Kind(folder() + row.Name, row.Size, row.Modified);
        if (!kind)
            return std::nullopt;
        return TRowInvoice{kind->kind, checkRank(kind->verdict)};
    });
    connect(kinds_, &TInvoiceKinds::kindReady, this, &TInvoiceSort::kindArrived);
}

void TInvoiceSort::kindArrived() {
    const TSortColumn column = rows_.Sort().Column;
    if ((column == TSortColumn::Type || column == TSortColumn::Check) && !resort_.isActive())
        resort_.start();
}

}  // namespace explorer

#pragma once

#include "explorer/list/folder_rows.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

// The list sorted by "Typ" or "Prüfung" sorts by what those columns show of an e-invoice: its kind,
// and its check from valid to invalid (not the words' alphabet). Kinds come one by one from their
// worker; the rows are sorted again once a burst of them has come, not for each.
namespace explorer {

class TInvoiceKinds;

class TInvoiceSort : public QObject {
    Q_OBJECT

public:
    // folder: the listed folder, ending in "/"; refill: shows the rows in their new order, keeping
    // the focused one.
    TInvoiceSort(TFolderRows &rows, TInvoiceKinds *kinds, std::function<QString()> folder, std::function<void()> refill,
                 QObject *parent = nullptr);

private:
    void kindArrived();

    TFolderRows &rows_;
    QPointer<TInvoiceKinds> kinds_;
    std::function<QString()> folder_;
    std::function<void()> refill_;
    QTimer resort_;
};

}  // namespace explorer

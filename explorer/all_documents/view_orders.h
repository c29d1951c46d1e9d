#pragma once

// The orders view: the all-documents view filled with the PDF files of the orders the host named,
// looked up in the host's order file-name list.

#include "explorer/all_documents/view_all.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace ui {
class TSBHTM;
}

namespace explorer {

// One row of the orders view: the PDF's name and its folder (ending in "/").
struct TOrderRow {
    QString FileName;
    QString CurrentDir;
};

// The rows of the orders: each ID (a decimal number; any other text counts as 0) looked up in the
// list file; orders without a path add nothing. Sorted by full path without regard to case. The
// process's order cache holds the list only while this runs.
std::vector<TOrderRow> OrderRows(const QStringList &orderIds, const QString &listFile);

// The orders view's title, and the link that explains an empty list and its text.
inline constexpr const char *kOrdersTitle = "PDF-Archiv Aufträge \t";
inline constexpr const char *kNoDataLink = "<A href=\"x\"><FONT color=\"#FF8000\">Keine Daten hier?</FONT></A>";
QString NoDataExplanation();

// The all-documents view over the PDF files of the orders: no locations, its own title and the
// link "Keine Daten hier?" in the header.
class TViewOrders : public TViewAll {
    Q_OBJECT
public:
    // orderIds: the order IDs the host handed over; listFile: the host's order file-name list.
    TViewOrders(QStringList orderIds, QString listFile, TViewAllOptions options = Options(), QWidget *parent = nullptr);

    // The view's options: those of the all-documents view with the orders title.
    static TViewAllOptions Options();

    // The link "Keine Daten hier?": explains in the message box why the list may be empty.
    void HLROOTAnchorClick();
    ui::TSBHTM *NoDataLabel() const { return hlroot_; }

protected:
    void FillList() override;

private:
    QStringList orderIds_;
    QString listFile_;
    TFileCommandDialogs *dialogs_;
    ui::TSBHTM *hlroot_ = nullptr;
};

// Opens the orders view modally over the dimmed main window and frees it afterwards; the modal
// result.
int ShowViewOrders(QWidget *owner, const QStringList &orderIds, const QString &listFile);

}  // namespace explorer

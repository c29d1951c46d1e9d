#pragma once

// The orders view: the all-documents view filled with the PDF files of the orders the host named,
// looked up in the host's order file-name list.

#include <QString>
#include <QStringList>

#include <vector>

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

}  // namespace explorer

/*
 * Shows Qt's print dialog with the page size option for a fresh printer object. When it is
 * accepted, returns the printer's name and its copy count, raised to at least one.
 */
#include "explorer/files/print_dialog.h"

#include "platform/qt/qstr.h"

#include <QPrintDialog>
#include <QPrinter>

namespace explorer {

std::optional<TPrintChoice> AskPrintDialog(QWidget *parent)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return TPrintChoice{platform::toStdString(printer.printerName()), std::max(printer.copyCount(), 1)};
}

}  // namespace explorer

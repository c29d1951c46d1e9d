#pragma once

#include "explorer/files/pdf_print.h"

class QWidget;

namespace explorer {

// The standard print dialog (CUPS printers): the chosen queue and copy count, nothing when
// cancelled.
std::optional<TPrintChoice> AskPrintDialog(QWidget *parent);

}  // namespace explorer

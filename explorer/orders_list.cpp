#include "explorer/orders_list.h"

#include "explorer/doc_explorer_folders.h"

namespace explorer {

// Reads the hand-over lines of the document root's ".ORDERS" entry into the list.
void TOrdersList::Load(const QString &documentRoot) { lines_ = TakeHandOverLines(documentRoot, QStringLiteral(".ORDERS")); }

}  // namespace explorer

/*
 * Fills the orders list from the document root's ".ORDERS" hand-over file, replacing any earlier
 * lines.
 */
#include "explorer/all_documents/orders_list.h"

#include "explorer/list/doc_explorer_folders.h"

namespace explorer {

void TOrdersList::Load(const QString &documentRoot) { lines_ = TakeHandOverLines(documentRoot, QStringLiteral(".ORDERS")); }

}  // namespace explorer

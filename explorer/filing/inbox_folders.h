#pragma once

#include <QString>
#include <QStringList>

// The folders the user marked as inboxes ("Als Eingang markieren"): a document lying in one gets
// the filing panel beside its preview. Kept in the user's settings as the folders' real paths
// (links resolved), separated by tabs as the index's left-out folders are.
namespace explorer {

inline constexpr const char *kInboxFoldersKey = "Orvik.InboxFolders";

// The marked folders' real paths, without a trailing "/".
QStringList InboxFolders();
// Whether folder (with or without its trailing "/") is marked; a folder that is gone is none.
bool IsInboxFolder(const QString &folder);
// Marks folder as an inbox or takes the mark away; a folder that is gone is left as it is.
void SetInboxFolder(const QString &folder, bool inbox);

}  // namespace explorer

#include "explorer/app/doc_explorer.h"

#include "explorer/app/folder_list.h"
#include "explorer/list/file_list_tree.h"
#include "platform/qt/qstr.h"
#include "ui/handler_guard.h"
#include "ui/tree/vts_data_link.h"

#include <string>
#include <vector>

// The window's file commands of the bar, the keys and the list's menu, and the files dropped or
// handed over into the current folder.
namespace explorer {

namespace {

std::vector<std::string> toStd(const QStringList &list) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const QString &item : list)
        out.push_back(platform::toStdString(item));
    return out;
}

}  // namespace

void TDocExplorer::ImportFiles(const QStringList &files) {
    if (files.isEmpty())
        return;
    ui::Guarded([&] { commands_->Import(toStd(files)); });
}

void TDocExplorer::MoveFiles(const QStringList &files) {
    if (files.isEmpty())
        return;
    ui::Guarded([&] { commands_->Move(toStd(files)); });
}

int TDocExplorer::TreeIncrementalSearch(const QString &text, int start) {
    return IncrementalSearchRow(list_->DataLink(), text, start);
}

// A command that fails shows why in the message box; the window runs on.
void TDocExplorer::FCOPYClick() { ui::Guarded([this] { commands_->Copy(); }); }
void TDocExplorer::FPASTEClick() { ui::Guarded([this] { commands_->Paste(); }); }
void TDocExplorer::FRENAMEClick() { ui::Guarded([this] { commands_->Rename(); }); }
void TDocExplorer::FDIRClick() { ui::Guarded([this] { commands_->ShowFolder(); }); }
void TDocExplorer::FPRINTClick() { ui::Guarded([this] { commands_->Print(); }); }
void TDocExplorer::FOPENClick() { ui::Guarded([this] { commands_->Open(); }); }
void TDocExplorer::UndoClick() { ui::Guarded([this] { commands_->Undo(); }); }
void TDocExplorer::FNEWFOLDERClick() { ui::Guarded([this] { commands_->NewFolder(); }); }
void TDocExplorer::MNU_DELETEClick() { ui::Guarded([this] { commands_->Delete(); }); }

}  // namespace explorer

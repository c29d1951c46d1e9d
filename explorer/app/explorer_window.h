#pragma once

#include "platform/qt/messages.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace ui {
class ToxMenuItem;
}  // namespace ui

namespace explorer {

struct TDocExplorerForm;
class TFolderNavigation;
class TPreviewPane;
class TFolderList;
class TListViews;
class TFileCommands;
class TExplorerSearch;
class TExplorerFacts;
class TInboxFiling;
class TListMenuCommands;

// What the main window's parts (its list, status line, search, facts, filing, menus and keys) ask
// of the window that holds them: its form, its folder and focused row, its other parts and its own
// commands. The parts see the window only through this, so none of them depends on the window's
// class or on the parts it makes, and each can be read and tested with a window of its own.
class TExplorerWindow {
public:
    virtual ~TExplorerWindow() = default;

    virtual QWidget &Widget() = 0;
    virtual platform::HWND Handle() const = 0;
    virtual const TDocExplorerForm &Form() const = 0;
    virtual TPreviewPane *Pane() const = 0;

    // The folder shown and its focused row.
    virtual TFolderNavigation &Navigation() = 0;
    virtual QString CurrentFolder() const = 0;
    virtual QString FocusedFileName() = 0;
    virtual bool FocusedIsFolder() = 0;
    virtual QString FocusedPath() = 0;

    // The other parts.
    virtual TFolderList &List() const = 0;
    virtual TListViews &Views() const = 0;
    virtual TFileCommands &Commands() = 0;
    virtual TExplorerSearch &Search() const = 0;
    virtual TExplorerFacts &Facts() const = 0;
    virtual TInboxFiling &Filing() const = 0;
    virtual TListMenuCommands &MenuCommands() const = 0;

    // The window's own operations.
    virtual void ListFolder(const QString &selectName) = 0;
    virtual void RefreshFolder() = 0;
    virtual void OpenFocusedEntry() = 0;
    virtual void PathsMenuItemClick(ui::ToxMenuItem *item) = 0;
    virtual void FNEWTASKFORClick() = 0;
    virtual void ImportFiles(const QStringList &files) = 0;
    virtual void MoveFiles(const QStringList &files) = 0;
    virtual void StartSummary() = 0;
    virtual void UpdateButtons() = 0;
    virtual void UpdateStatusLine() = 0;
    virtual void DataRecordChanged() = 0;
    virtual void FCOPYClick() = 0;
    virtual void FPASTEClick() = 0;
    virtual void FRENAMEClick() = 0;
    virtual void FDIRClick() = 0;
    virtual void FPRINTClick() = 0;
    virtual void FOPENClick() = 0;
    virtual void FSCANClick() = 0;
    virtual void FNEWFOLDERClick() = 0;
    virtual void UndoClick() = 0;
    virtual void MNU_DELETEClick() = 0;
};

}  // namespace explorer

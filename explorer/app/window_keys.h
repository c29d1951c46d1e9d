#pragma once

#include "explorer/app/doc_explorer_keys.h"

#include <QObject>

namespace explorer {

class TExplorerWindow;
class TFindKeys;
class TViewChoices;

// The main window's keys, taken for the whole program before the focused control sees them: the
// filter field's keys, the finds' Ctrl+F and F3, the preview's F4, F11 and F12, and the commands
// of doc_explorer_keys.h, each run on the window.
class TWindowKeys : public QObject {
public:
    TWindowKeys(TExplorerWindow &window, TFindKeys &findKeys, TViewChoices &viewChoices);
    ~TWindowKeys() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A key's command.
    void RunCommand(TExplorerCommand command);
    // Escape outside the preview while its find bar is open: the bar closes, the focus stays.
    void CloseFindBar();
    // Backspace, Alt+Up: the parent folder, the folder left focused; nothing at the root.
    void GoToParentFolder();

    TExplorerWindow &window_;
    TFindKeys &findKeys_;
    TViewChoices &viewChoices_;
};

}  // namespace explorer

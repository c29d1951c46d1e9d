#pragma once

// What the edit context menus call beyond the edit itself: copying and pasting file links and the
// symbol dialog. The text-entry module installs an implementation at start; while none is
// installed the symbol item stays disabled and the rich-edit menu copies and pastes plain text.

#include <QString>

#include <functional>

class QWidget;

namespace ui {

class EditMenuServices {
public:
    virtual ~EditMenuServices() = default;
    // The edit's selected text to the clipboard as file links (a plain copy when it holds none).
    virtual void CopyAsLinks(QWidget *edit) = 0;
    // Files on the clipboard inserted into the edit as links, otherwise the edit's own paste.
    virtual void PasteAsLinks(QWidget *edit) = 0;
    // Shows the symbol dialog modally; paste receives the characters the user chose.
    virtual void ShowSymbolDialog(QWidget *parent, const std::function<void(const QString &)> &paste) = 0;
};

// Not owned; nullptr uninstalls. The installer keeps the object alive while it is installed.
void InstallEditMenuServices(EditMenuServices *services);
EditMenuServices *InstalledEditMenuServices();

}  // namespace ui

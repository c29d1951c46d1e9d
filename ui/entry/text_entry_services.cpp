/*
 * Connects the edit menus to the text entry by forwarding link copy and paste to the internal-link
 * functions and running the symbol dialog modally. InstallTextEntryServices hands EditMenuServices
 * a function-local static, so the pointer stays valid for the rest of the program.
 */
#include "ui/entry/text_entry_services.h"

#include "ui/entry/internal_links.h"
#include "ui/entry/symbol_dialog.h"
#include "ui/menus/edit_menu_services.h"

namespace ui {
namespace {

class TextEntryServices final : public EditMenuServices {
public:
    void CopyAsLinks(QWidget *edit) override { ui::CopyAsLinks(edit); }
    void PasteAsLinks(QWidget *edit) override { ui::PasteAsLinks(edit); }
    void ShowSymbolDialog(QWidget *parent, const std::function<void(const QString &)> &paste) override {
        // The dialog is parented to the editor's top-level window. exec blocks until it closes,
        // and paste runs only when a symbol is chosen.
        TSymbolDlg dialog(parent ? parent->window() : nullptr);
        dialog.OnSymbolChosen = paste;
        dialog.exec();
    }
};

}  // namespace

void InstallTextEntryServices() {
    static TextEntryServices services;
    InstallEditMenuServices(&services);
}

}  // namespace ui

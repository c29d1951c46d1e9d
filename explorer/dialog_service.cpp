/*
 * Holds one process-wide, unowned pointer to an installed dialog service. Dialogs returns that
 * service, or falls back to a static implementation that forwards to the ui message-box functions.
 */
#include "explorer/dialog_service.h"

#include "ui/message_box.h"

namespace explorer {

namespace {

class MessageBoxDialogs final : public TDialogService {
public:
    bool AskQuestion(const QString &text) override { return ui::AskQuestionBox(text); }
    void ShowMessage(const QString &text) override { ui::ShowMessageBox(text); }
};

TDialogService *installed = nullptr;

}  // namespace

void InstallDialogService(TDialogService *service) { installed = service; }

TDialogService &Dialogs() {
    static MessageBoxDialogs messageBox;
    // The fallback is a function-local static, built on first use and living until the process
    // exits.
    return installed != nullptr ? *installed : messageBox;
}

}  // namespace explorer

#pragma once

#include <QString>

namespace explorer {

// The modal questions and messages of the explorer's windows. The program asks through the HTML
// message box; tests install their own answers so no modal box ever waits for a user.
class TDialogService {
public:
    virtual ~TDialogService() = default;
    // A yes/no question (mini-HTML); true for yes.
    virtual bool AskQuestion(const QString &text) = 0;
    // A message (mini-HTML) with a close button.
    virtual void ShowMessage(const QString &text) = 0;
};

// Not owned; nullptr goes back to the message box.
void InstallDialogService(TDialogService *service);
// The installed service, or the message box.
TDialogService &Dialogs();

}  // namespace explorer

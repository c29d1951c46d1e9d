#pragma once

// The controls carry the names tests look them up by: "FB_OK", "FB_BREAK1", "FB_BREAK2",
// "FBhelpQ", "FBhelpS", the labels "MessageLabel" and "HelpLabel", the panel "FP_help".
//
// The program's one message and question box: mini-HTML text in an HTML label, "Schließen" or
// "Ja"/"Nein", an optional help text shown under the message on "Hilfe". Long texts are cut to
// 21 lines; a clicked link closes the box after it was followed.

#include <QString>

namespace ui {

// Shows Text (mini-HTML) modally with a close button; "Hilfe" only with a help text; an empty
// caption means the application's name.
void ShowMessageBox(const QString &text, const QString &helpText = {}, const QString &caption = {});
// The same box as a yes/no question; true for "Ja".
bool AskQuestionBox(const QString &text, const QString &helpText = {}, const QString &caption = {});

// CR LF and "<BR>" both become line breaks; leading empty lines go; more than 21 lines keep the
// first 21, a dotted line and the last line. The lines come back joined with "<br>".
QString PrepareBoxText(const QString &text);
// What callers put before the text of an error they report.
QString PossibleErrorPrefix();

// Exceptions reaching a handler (ui/handler_guard.h) are shown in this box from now on.
void InstallMessageBoxForExceptions();

}  // namespace ui

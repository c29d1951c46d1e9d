#pragma once

#include <QString>

class QWidget;

// "Text erkennen": a PDF file's image-only pages get a text layer. The work runs in the program
// orvik-ocr (`--in-place --progress`), never in Orvik's process: its pages are rendered and
// recognised there, and Orvik shows the pages counted and offers Abbrechen.
namespace explorer {

struct TRecognitionOutcome {
    int ExitCode = -1;   // orvik-ocr's: 0 all pages, 3 some without text, 2 error; -1 did not run
    bool Cancelled = false;
    QString Messages;    // what orvik-ocr said on standard error, progress lines left out
};

// Runs program (orvik-ocr's file, FindHelperProgram; empty when there is none) on pdf under a
// progress dialog over parent; returns when it has ended.
TRecognitionOutcome RecogniseText(QWidget *parent, const QString &pdf, const QString &program);

// The message for the user ("" after a cancel).
QString RecognitionMessage(const TRecognitionOutcome &outcome);

}  // namespace explorer

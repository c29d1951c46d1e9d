#pragma once

#include <QString>

class QWidget;

// "Text erkennen": a PDF file's image-only pages get a text layer. The work runs in the program
// orvik-ocr (`--in-place --progress`), never in Orvik's process: its pages are rendered and
// recognised there, and Orvik shows the pages counted and offers Abbrechen.
namespace explorer {

// orvik-ocr's exit when the file may not be changed in place (another user's, signed, carrying an
// e-invoice, a link, read-only): nothing written, a copy may be.
inline constexpr int kRecognitionRefused = 4;

struct TRecognitionOutcome {
    int ExitCode = -1;   // orvik-ocr's: 0 all pages, 3 some without text, 2 error, 4 refused; -1 did not run
    bool Cancelled = false;
    QString Messages;    // what orvik-ocr said on standard error, progress lines left out
};

// Runs program (orvik-ocr's file, FindHelperProgram; empty when there is none) on pdf under a
// progress dialog over parent; returns when it has ended. The text layer goes into pdf itself, or
// into copy when one is named (replaced when it exists: the save dialog asked).
TRecognitionOutcome RecogniseText(QWidget *parent, const QString &pdf, const QString &program,
                                  const QString &copy = {});

// The message for the user ("" after a cancel); for a refusal, the question whether a copy should
// be written instead ("Ja" leads to "Speichern unter").
QString RecognitionMessage(const TRecognitionOutcome &outcome);

// The name offered for that copy: "NAME mit Text.pdf" beside pdf.
QString RecognitionCopyName(const QString &pdf);

}  // namespace explorer

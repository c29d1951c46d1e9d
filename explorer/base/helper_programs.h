#pragma once

#include <QString>

// The programs Orvik starts. Each is built with Orvik: the orvik target depends on every one
// (explorer/CMakeLists.txt), and a test checks that build against the names here.
namespace explorer {

enum class THelperProgram {
    RenderServer,     // pelmora: the page images, words, links and attachments of the preview
    Indexer,          // orvik-search: the full-text index over the document folders
    TextRecognition,  // orvik-ocr: "Text erkennen"
};

// The program's file name.
QString HelperProgramName(THelperProgram program);

// The program's file: chosen (another program a test or the environment names, by name or path)
// or else the program's own name, beside Orvik first, then on PATH. Empty when there is none.
QString FindHelperProgram(THelperProgram program, const QString &chosen = {});

// What the user reads when FindHelperProgram found nothing for the same arguments.
QString MissingProgramMessage(THelperProgram program, const QString &chosen = {});

}  // namespace explorer

/*
 * Maps each helper program to its file name and finds that file, letting a non-empty chosen name
 * or path stand in for the program's own name.
 */
#include "explorer/base/helper_programs.h"

#include "platform/process.h"
#include "platform/qt/qstr.h"

#include <array>
#include <utility>

namespace explorer {

namespace {

// One row per program Orvik starts; tests/helper_programs_built.cmake reads the names from here.
constexpr std::array kPrograms = {
    std::pair{THelperProgram::RenderServer, "pelmora"},
    std::pair{THelperProgram::Indexer, "orvik-search"},
    std::pair{THelperProgram::TextRecognition, "orvik-ocr"},
};

// FindHelperProgram and MissingProgramMessage both go through this, so the message names what was
// searched for.
QString nameOrChosen(THelperProgram program, const QString &chosen) {
    return chosen.isEmpty() ? HelperProgramName(program) : chosen;
}

}  // namespace

QString HelperProgramName(THelperProgram program) {
    for (const auto &[which, name] : kPrograms)
        if (which == program)
            return QString::fromLatin1(name);
    // A program with no row gets an empty name.
    return {};
}

QString FindHelperProgram(THelperProgram program, const QString &chosen) {
    return platform::toQString(platform::FindProgram(platform::toStdString(nameOrChosen(program, chosen))));
}

QString MissingProgramMessage(THelperProgram program, const QString &chosen) {
    return QStringLiteral("Das Programm %1 fehlt; bitte ./run.sh erneut ausführen.").arg(nameOrChosen(program, chosen));
}

}  // namespace explorer

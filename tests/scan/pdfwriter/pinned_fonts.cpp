/*
 * Pins the fonts the writer tests use by loading a fontconfig configuration generated in a
 * temporary folder, and checks a font program by running a Python script on it and returning the
 * script's output.
 */
#include "scan/pdfwriter/pinned_fonts.h"

#include <cstdio>
#include <memory>

#include "platform/fonts/installed_fonts.h"
#include "support/test_support.h"

namespace pdfwritertest {

bool PinWriterFonts() {
    // Static, so the configuration file and font cache stay on disk for the whole process after
    // loading.
    static testsupport::TempDir folder;
    // The lambda runs only on the first call; every later call returns that first result, even a
    // failure.
    static const bool pinned = [] {
        const std::string conf = "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                 "<dir>/usr/share/fonts/truetype/liberation2</dir>\n"
                                 "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                                 "<dir>/usr/share/fonts/opentype/ipafont-gothic</dir>\n"
                                 "<dir>/usr/share/wine/fonts</dir>\n"
                                 "<cachedir>" + (folder / "cache").string() + "</cachedir>\n</fontconfig>\n";
        testsupport::writeFile(folder / "fonts.conf", conf);
        return platform::SetFontConfiguration((folder / "fonts.conf").string());
    }();
    return pinned;
}

std::string CheckTrueType(const std::string &font) {
    testsupport::TempDir folder;
    testsupport::writeFile(folder / "font.ttf", font);
    const std::string command = "/usr/bin/python3 " + (testsupport::dataDir() / "pdfwriter/check_truetype.py").string() +
                                " " + (folder / "font.ttf").string() + " 2>&1";
    // If popen fails, the pipe is null, the loop never reads, and the result is empty.
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    // Trailing line breaks are dropped, so a script printing "OK\n" yields "OK".
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

}  // namespace pdfwritertest

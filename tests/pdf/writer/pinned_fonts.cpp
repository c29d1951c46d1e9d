/*
 * Points fontconfig at configurations written into temporary folders, so the writer tests see a
 * fixed set of fonts, and checks font programs with an external script. PinWriterFonts and
 * TScopedFontFolders share the file-level repin flag: a scoped configuration raises it, and the
 * next PinWriterFonts call, made at the latest by the scope's destructor, loads the writer
 * configuration again.
 */
#include "pdf/writer/pinned_fonts.h"

#include "platform/fonts/installed_fonts.h"
#include "support/test_support.h"
#include "writer_test_support.h"

namespace pdfwritertest {

namespace {

// Starts true so that the first PinWriterFonts call loads; it is cleared after each load.
bool repin = true;

// A fontconfig file of the folders in the temporary folder, its cache beside it.
std::string WriteConfiguration(const testsupport::TempDir &folder, std::initializer_list<const char *> folders) {
    std::string conf = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
    for (const char *dir : folders)
        conf += std::string("<dir>") + dir + "</dir>\n";
    conf += "<cachedir>" + (folder / "cache").string() + "</cachedir>\n</fontconfig>\n";
    testsupport::writeFile(folder / "fonts.conf", conf);
    return (folder / "fonts.conf").string();
}

}  // namespace

bool PinWriterFonts() {
    // Static, so the configuration is written once per process and its folder outlives every call.
    static testsupport::TempDir folder;
    static const std::string file =
        WriteConfiguration(folder, {"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/dejavu",
                                    "/usr/share/fonts/opentype/ipafont-gothic", "/usr/share/wine/fonts"});
    static bool pinned = false;
    if (repin) {
        // The result stays in pinned, so calls that do not reload return the last outcome.
        pinned = platform::SetFontConfiguration(file);
        repin = false;
    }
    return pinned;
}

TScopedFontFolders::TScopedFontFolders(std::initializer_list<const char *> folders) {
    static testsupport::TempDir folder;
    repin = true;
    loaded = platform::SetFontConfiguration(WriteConfiguration(folder, folders));
}

TScopedFontFolders::~TScopedFontFolders() { PinWriterFonts(); }

std::string CheckTrueType(const std::string &font) {
    testsupport::TempDir folder;
    testsupport::writeFile(folder / "font.ttf", font);
    std::string out = writertest::Capture("/usr/bin/python3 " +
                                          (testsupport::dataDir() / "pdfwriter/check_truetype.py").string() + " " +
                                          (folder / "font.ttf").string() + " 2>&1");
    // Trailing line ends are stripped so that a passing check compares equal to "OK".
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

}  // namespace pdfwritertest

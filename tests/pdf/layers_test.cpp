// The engine's folders form layers: a folder includes only folders below it, and no Qt header
// reaches the engine library or the PDF writer (only the QPainter canvas in picasso/ may use Qt). The same holds one
// level up: platform_base, foundation and pdf include nothing of the layers above them. The build
// runs this over the include lines of every source, so a wrong include fails the tests.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path RepoRoot() { return testsupport::dataDir().parent_path().parent_path(); }

bool IsQtInclude(const std::string &target) {
    return target.starts_with("Q") || target.starts_with("qt") || target.starts_with("platform/qt/");
}

// The path of an #include line, or "" for any other line.
std::string IncludedPath(const std::string &line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#')
        return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0)
        return {};
    const size_t open = line.find_first_of("<\"", i + 7);
    if (open == std::string::npos)
        return {};
    const size_t close = line.find_first_of(">\"", open + 1);
    return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

// Calls visit(file, folder below root, included path) for every #include of every .h/.cpp below root.
int ForEachInclude(const fs::path &root,
                   const std::function<void(const fs::path &, const std::string &, const std::string &)> &visit) {
    int files = 0;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        ++files;
        const std::string folder = fs::relative(entry.path(), root).begin()->string();
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            const std::string target = IncludedPath(line);
            if (!target.empty())
                visit(entry.path(), folder, target);
        }
    }
    return files;
}

// Lower numbers are lower layers; a folder may include its own headers and those of lower ranks.
// text/ makes a page's words and lines from the funnel's runs, reading the page through the
// document: the one place above the funnel where text is split and joined.
const std::map<std::string, int> kEngineRank = {
    {"base", 0},   {"filters", 1}, {"canvas", 1}, {"objects", 2},  {"crypt", 3},    {"reader", 4},
    {"images", 5}, {"fonts", 5},   {"render", 6}, {"document", 7}, {"picasso", 8}, {"writer", 8},
    {"text", 8},
};

}  // namespace

TEST(EngineLayers, IncludesPointOnlyDownwardAndNoQtInTheEngine) {
    const fs::path root = RepoRoot() / "pdf";
    ASSERT_TRUE(fs::is_directory(root)) << root;
    const int files = ForEachInclude(root, [](const fs::path &file, const std::string &folder, const std::string &target) {
        const auto own = kEngineRank.find(folder);
        ASSERT_NE(own, kEngineRank.end()) << "a new engine folder needs its layer here: " << folder;
        const std::string where = file.string() + ": " + target;
        if (folder != "picasso") {
            EXPECT_FALSE(IsQtInclude(target)) << where;
        }
        EXPECT_FALSE(target.starts_with("foundation/") || target.starts_with("ui/") ||
                     target.starts_with("renderserver/") || target.starts_with("explorer/") ||
                     target.starts_with("scan/") || target.starts_with("ocr/"))
            << "the engine includes a layer above it: " << where;
        if (!target.starts_with("pdf/"))
            return;
        const std::string other = target.substr(4, target.find('/', 4) - 4);
        const auto rank = kEngineRank.find(other);
        ASSERT_NE(rank, kEngineRank.end()) << where;
        EXPECT_TRUE(other == folder || rank->second < own->second) << "upward include " << where;
    });
    EXPECT_GT(files, 100);
}

namespace {

// pdf/render by role, one folder each. paint/ holds the paint calls an output receives and what
// turns a PDF description into paint (functions, shadings, colour spaces, stroke outlines);
// annotations/ builds missing appearances from objects alone; the interpreter stands on paint and
// makes no output of its own (an output hands out the sub-outputs of glyphs and pattern cells);
// the outputs stand on both, the targets on the outputs; the page renderer's door, the files at
// the top level, sees them all.
const std::map<std::string, int> kRenderRank = {
    {"annotations", 0}, {"paint", 0}, {"interpret", 1}, {"outputs", 2}, {"targets", 3}, {"", 4},
};

// The folder of pdf/render a file or an include path below it lies in; "" for the top level.
std::string RenderFolder(const std::string &below) {
    const size_t slash = below.find('/');
    return slash == std::string::npos ? std::string() : below.substr(0, slash);
}

}  // namespace

TEST(EngineLayers, RenderFoldersIncludeOnlyDownward) {
    const fs::path root = RepoRoot() / "pdf" / "render";
    const std::string prefix = "pdf/render/";
    int files = 0;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        ++files;
        const std::string folder = RenderFolder(fs::relative(entry.path(), root).generic_string());
        const auto own = kRenderRank.find(folder);
        ASSERT_NE(own, kRenderRank.end()) << "a new folder of pdf/render needs its rank here: " << folder;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            const std::string target = IncludedPath(line);
            if (!target.starts_with(prefix))
                continue;
            const std::string other = RenderFolder(target.substr(prefix.size()));
            const auto rank = kRenderRank.find(other);
            const std::string where = entry.path().string() + ": " + target;
            ASSERT_NE(rank, kRenderRank.end()) << where;
            EXPECT_TRUE(other == folder || rank->second < own->second) << "upward include " << where;
        }
    }
    EXPECT_GT(files, 50);
}

TEST(EngineLayers, PlatformAndFoundationIncludeNothingAboveThem) {
    const fs::path root = RepoRoot();
    const auto above = [](const std::string &target, std::initializer_list<const char *> layers) {
        for (const char *layer : layers)
            if (target.starts_with(std::string(layer) + "/"))
                return true;
        return false;
    };
    const int platformFiles = ForEachInclude(root / "platform", [&](const fs::path &file, const std::string &folder,
                                                                    const std::string &target) {
        const std::string where = file.string() + ": " + target;
        EXPECT_FALSE(above(target, {"foundation", "pdf", "ui", "renderserver", "explorer", "ocr"})) << where;
        // Only platform/qt (platform_qt) may see Qt; platform_base is plain C++.
        if (folder != "qt") {
            EXPECT_FALSE(IsQtInclude(target)) << where;
        }
    });
    const int foundationFiles = ForEachInclude(root / "foundation", [&](const fs::path &file, const std::string &,
                                                                        const std::string &target) {
        EXPECT_FALSE(above(target, {"pdf", "ui", "renderserver", "explorer", "ocr"})) << file.string() << ": " << target;
    });
    EXPECT_GT(platformFiles, 20);
    EXPECT_GT(foundationFiles, 20);
}

// Recognition sits on the writer and the platform layer, beside the scan road, which uses it: plain
// C++ without Qt, knowing neither the widgets nor the programs nor the scan road. Its program
// (ocr/tool/, `orvik-ocr`) renders pages with the QPainter canvas, as Pelmora does.
TEST(EngineLayers, OcrIsPlainCppBelowTheScanRoad) {
    const fs::path root = RepoRoot();
    const int files = ForEachInclude(root / "ocr", [](const fs::path &file, const std::string &folder,
                                                      const std::string &target) {
        if (folder == "tool")
            return;
        const std::string where = file.string() + ": " + target;
        EXPECT_FALSE(IsQtInclude(target)) << where;
        for (const char *above : {"foundation/", "ui/", "scan/", "explorer/", "renderserver/", "pdf/picasso/"})
            EXPECT_FALSE(target.starts_with(above)) << "ocr includes a layer above it: " << where;
    });
    EXPECT_GT(files, 5);
}

// The shared widgets serve both programs, so they know neither of them.
TEST(EngineLayers, UiIncludesNeitherProgram) {
    const fs::path root = RepoRoot();
    const int files = ForEachInclude(root / "ui", [](const fs::path &file, const std::string &, const std::string &target) {
        EXPECT_FALSE(target.starts_with("explorer/") || target.starts_with("renderserver/"))
            << "ui includes a program: " << file.string() << ": " << target;
    });
    EXPECT_GT(files, 20);
}

// Orvik and Pelmora are separate programs that meet only on the render server's socket, whose
// messages live in foundation: neither includes the other's code.
TEST(EngineLayers, TheTwoProgramsIncludeNothingOfEachOther) {
    const fs::path root = RepoRoot();
    const struct {
        const char *program;
        const char *other;
    } programs[] = {{"explorer", "renderserver"}, {"renderserver", "explorer"}};
    for (const auto &p : programs) {
        const std::string forbidden = std::string(p.other) + "/";
        const int files = ForEachInclude(root / p.program, [&](const fs::path &file, const std::string &,
                                                               const std::string &target) {
            EXPECT_FALSE(target.starts_with(forbidden)) << p.program << " includes " << p.other << ": "
                                                        << file.string() << ": " << target;
        });
        EXPECT_GT(files, 5) << p.program;
    }
}

namespace {

// The units (a header with its sources: pdf_page.h, pdf_page.cpp, ...) of each folder, at any depth,
// in a chain of includes that never comes back to where it started; "unit" -> "unit" per edge.
std::map<std::string, std::set<std::string>> UnitIncludes(const std::string &folder, int &files) {
    const fs::path root = RepoRoot() / folder;
    const std::string prefix = folder + "/";
    std::map<std::string, std::set<std::string>> edges;  // unit -> units it includes
    files = ForEachInclude(root, [&](const fs::path &file, const std::string &, const std::string &target) {
        const std::string unit = fs::relative(file, root).replace_extension().string();
        edges[unit];
        if (!target.starts_with(prefix))
            return;
        const std::string other = fs::path(target.substr(prefix.size())).replace_extension().string();
        if (other != unit)
            edges[unit].insert(other);
    });
    return edges;
}

// Depth-first search; a unit met again while still on the path closes a cycle.
void ExpectNoCycles(std::map<std::string, std::set<std::string>> &edges) {
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string &)> visit = [&](const std::string &unit) {
        state[unit] = 1;
        path.push_back(unit);
        for (const std::string &next : edges[unit]) {
            if (state[next] == 1) {
                std::string cycle;
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
                    cycle += *it + " -> ";
                ADD_FAILURE() << "include cycle: " << cycle << next;
            } else if (state[next] == 0) {
                visit(next);
            }
        }
        path.pop_back();
        state[unit] = 2;
    };
    std::vector<std::string> units;
    for (const auto &[unit, targets] : edges)
        units.push_back(unit);
    for (const std::string &unit : units)
        if (state[unit] == 0)
            visit(unit);
}

}  // namespace

// Inside the writer, the renderer and the fonts a unit includes only units below it. In the writer
// the document's hub header is not included by the parts it includes, which write through the
// object writer instead; the font loaders hand their fonts to a sink, not to the collection.
TEST(EngineLayers, UnitsOfAFolderIncludeEachOtherWithoutCycles) {
    const struct {
        const char *folder;
        int minFiles;
    } folders[] = {{"pdf/writer", 30}, {"pdf/render", 30}, {"pdf/fonts", 10}};
    for (const auto &f : folders) {
        SCOPED_TRACE(f.folder);
        int files = 0;
        std::map<std::string, std::set<std::string>> edges = UnitIncludes(f.folder, files);
        EXPECT_GT(files, f.minFiles);
        ExpectNoCycles(edges);
        if (std::string(f.folder) == "pdf/writer") {
            for (const std::string &part : edges["pdf_writer_document"])
                EXPECT_FALSE(edges[part].contains("pdf_writer_document")) << part << " includes the document header back";
        }
    }
}

// The full-text index sits below Qt, beside the engine: search/index (what Orvik links to read the
// index) knows no PDF code, so no PDF is parsed in Orvik's process; search/indexer reads files
// through the engine; only search/ui may see Qt, and nothing below it sees the programs.
TEST(EngineLayers, SearchBelowQtAndOrvikFreeOfTheParser) {
    const fs::path root = RepoRoot() / "search";
    const std::map<std::string, int> rank = {{"index", 0}, {"indexer", 1}, {"cli", 2}, {"ui", 2}};
    const int files = ForEachInclude(root, [&](const fs::path &file, const std::string &folder, const std::string &target) {
        const std::string where = file.string() + ": " + target;
        const auto own = rank.find(folder);
        ASSERT_NE(own, rank.end()) << "a new search folder needs its layer here: " << folder;
        if (folder != "ui") {
            EXPECT_FALSE(IsQtInclude(target)) << where;
        }
        EXPECT_FALSE(target.starts_with("foundation/") || target.starts_with("ui/") ||
                     target.starts_with("renderserver/") || target.starts_with("explorer/") || target.starts_with("scan/"))
            << "search includes a layer above it: " << where;
        if (folder == "index") {
            EXPECT_FALSE(target.starts_with("pdf/")) << "the index reader must not pull in the engine: " << where;
        }
        if (target.starts_with("search/")) {
            const std::string other = target.substr(7, target.find('/', 7) - 7);
            const auto r = rank.find(other);
            ASSERT_NE(r, rank.end()) << where;
            EXPECT_TRUE(other == folder || r->second < own->second) << "upward include " << where;
        }
    });
    EXPECT_GT(files, 10);
    // Orvik reads the index and starts the indexer as a program: none of the indexer's code is in it.
    const int orvik = ForEachInclude(RepoRoot() / "explorer", [](const fs::path &file, const std::string &, const std::string &target) {
        EXPECT_FALSE(target.starts_with("search/indexer/") || target.starts_with("search/cli/")) << file.string() << ": " << target;
    });
    EXPECT_GT(orvik, 10);
    // The engine and the layers under it know nothing of the index.
    for (const char *below : {"platform", "foundation", "pdf"})
        ForEachInclude(RepoRoot() / below, [&](const fs::path &file, const std::string &, const std::string &target) {
            EXPECT_FALSE(target.starts_with("search/")) << file.string() << ": " << target;
        });
}

// Orvik reads a PDF in its own process only to open it and count its pages (the preview's count and
// its password check); words, links, attachments, outlines, signatures and thumbnails it asks of the
// render server. So its own code reaches the engine through the facade's open and count alone (the
// scan road, scan/ and the PDF writer under it, is a program part of its own and not looked at here).
TEST(EngineLayers, OrvikReadsPdfOnlyThroughTheFacadesOpenAndCount) {
    const std::set<std::string> includes = {"pdf/document/tarnwell0716.h", "pdf/document/open_failure.h"};
    const std::set<std::string> names = {"TTarnwell0716", "TPDFHandle", "TOpenFailure"};
    const std::set<std::string> calls = {"OpenFileHandle", "GetPageCount", "LastOpenFailure", "LastEncryptionName"};
    // The facade's members, from its header: a call of any other reaches past open and count.
    std::set<std::string> members;
    {
        std::ifstream in(RepoRoot() / "pdf/document/tarnwell0716.h");
        const std::string header((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::regex member(R"(\b([A-Z][A-Za-z0-9_]*)\s*\()");
        for (auto it = std::sregex_iterator(header.begin(), header.end(), member); it != std::sregex_iterator(); ++it)
            if ((*it)[1] != "TTarnwell0716")
                members.insert((*it)[1]);
    }
    for (const std::string &call : calls)
        ASSERT_TRUE(members.count(call)) << "the facade has no " << call << " any more";
    ASSERT_GT(members.size(), calls.size() + 5);

    int files = 0;
    const std::regex qualified(R"(\bpdf::([A-Za-z_][A-Za-z0-9_]*))");
    const std::regex memberCall(R"((\.|->)\s*([A-Z][A-Za-z0-9_]*)\s*\()");
    for (const auto &entry : fs::recursive_directory_iterator(RepoRoot() / "explorer")) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        ++files;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string file = entry.path().string();
        std::istringstream lines(text);
        bool facade = false;
        for (std::string line; std::getline(lines, line);) {
            const std::string target = IncludedPath(line);
            if (!target.starts_with("pdf/"))
                continue;
            EXPECT_TRUE(includes.count(target)) << "Orvik reaches past the facade's open and count: " << file << ": "
                                                << target;
            facade = facade || target == "pdf/document/tarnwell0716.h";
        }
        for (auto it = std::sregex_iterator(text.begin(), text.end(), qualified); it != std::sregex_iterator(); ++it)
            EXPECT_TRUE(names.count((*it)[1])) << "Orvik uses the engine's " << (*it)[0] << " in " << file;
        if (!facade)
            continue;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), memberCall); it != std::sregex_iterator(); ++it) {
            const std::string name = (*it)[2];
            EXPECT_TRUE(!members.count(name) || calls.count(name))
                << "Orvik calls the facade's " << name << " in " << file << "; only its open and count are Orvik's";
        }
    }
    EXPECT_GT(files, 50);
}

// The e-invoice model, reader and rules sit above foundation and below search and Orvik: plain C++
// on libxml2 without Qt and without PDF code, so the indexer and Orvik can both read invoices.
// einvoice/embedded takes a PDF's embedded invoice through the engine's attachment reader (for the
// command line and the indexer, never for Orvik, which parses no PDF), einvoice/pdf writes the
// readable invoice with the PDF writer, and the command line (einvoice/cli) uses both.
TEST(EngineLayers, EInvoiceBelowSearchAndOrvikWithoutPdfOrQt) {
    const fs::path root = RepoRoot() / "einvoice";
    const int files = ForEachInclude(root, [](const fs::path &file, const std::string &folder, const std::string &target) {
        const std::string where = file.string() + ": " + target;
        EXPECT_FALSE(IsQtInclude(target)) << where;
        for (const char *above : {"ui/", "scan/", "ocr/", "search/", "explorer/", "renderserver/", "pdf/picasso/"})
            EXPECT_FALSE(target.starts_with(above)) << "einvoice includes a layer above it: " << where;
        // Its PDF folder writes the readable invoice with the PDF writer, and only with it.
        if (folder == "pdf")
            EXPECT_TRUE(!target.starts_with("pdf/") || target.starts_with("pdf/writer/")) << where;
        // The embedded invoice is read, never written.
        if (folder == "embedded")
            EXPECT_FALSE(target.starts_with("pdf/writer/") || target.starts_with("einvoice/pdf/")) << where;
        if (folder != "cli" && folder != "pdf" && folder != "embedded") {
            EXPECT_FALSE(target.starts_with("pdf/")) << "the e-invoice library holds no PDF code: " << where;
            EXPECT_FALSE(target.starts_with("einvoice/embedded/")) << where;
            EXPECT_FALSE(target.starts_with("einvoice/pdf/")) << where;
        }
        if (folder != "cli")
            EXPECT_FALSE(target.starts_with("einvoice/cli/")) << where;
    });
    EXPECT_GT(files, 10);
    for (const char *below : {"platform", "foundation", "pdf"})
        ForEachInclude(RepoRoot() / below, [&](const fs::path &file, const std::string &, const std::string &target) {
            EXPECT_FALSE(target.starts_with("einvoice/")) << file.string() << ": " << target;
        });
    // Orvik reads invoices from XML bytes; a PDF's attachments it asks of Pelmora.
    ForEachInclude(RepoRoot() / "explorer", [&](const fs::path &file, const std::string &, const std::string &target) {
        EXPECT_FALSE(target.starts_with("einvoice/embedded/") || target.starts_with("einvoice/cli/"))
            << file.string() << ": " << target;
    });
}

// The signature checks sit above the engine and below the programs: plain C++ on OpenSSL without
// Qt, so the render server and the command line share them and pdf_core stays free of OpenSSL
// (the engine reads the fields and ranges, signature/ does the cryptography). Nothing below them
// includes them.
TEST(EngineLayers, SignaturesAboveTheEngineWithoutQt) {
    const int files = ForEachInclude(RepoRoot() / "signature", [](const fs::path &file, const std::string &folder,
                                                                  const std::string &target) {
        const std::string where = file.string() + ": " + target;
        EXPECT_FALSE(IsQtInclude(target)) << where;
        for (const char *above : {"ui/", "scan/", "ocr/", "search/", "explorer/", "renderserver/", "einvoice/", "pdf/picasso/",
                                  "pdf/writer/", "foundation/"})
            EXPECT_FALSE(target.starts_with(above)) << "signature includes a layer above it: " << where;
        if (folder != "cli")
            EXPECT_FALSE(target.starts_with("signature/cli/")) << where;
    });
    EXPECT_GT(files, 5);
    for (const char *below : {"platform", "foundation", "pdf"})
        ForEachInclude(RepoRoot() / below, [&](const fs::path &file, const std::string &, const std::string &target) {
            EXPECT_FALSE(target.starts_with("signature/")) << file.string() << ": " << target;
        });
}

// The one tokenizer and folding sit on platform_base alone, below the index, the facts and Orvik,
// which all take words through them: plain C++ without Qt, and nothing below them includes them.
TEST(EngineLayers, TextBelowSearchFactsAndOrvikWithoutQt) {
    const int files = ForEachInclude(RepoRoot() / "text", [](const fs::path &file, const std::string &, const std::string &target) {
        const std::string where = file.string() + ": " + target;
        EXPECT_FALSE(IsQtInclude(target)) << where;
        const bool local = target.find('/') == std::string::npos;
        EXPECT_TRUE(local || target.starts_with("text/") || target.starts_with("platform/")) << "text includes a layer above it: " << where;
    });
    EXPECT_GT(files, 3);
    for (const char *below : {"platform", "foundation", "pdf", "einvoice"})
        ForEachInclude(RepoRoot() / below, [&](const fs::path &file, const std::string &, const std::string &target) {
            EXPECT_FALSE(target.starts_with("text/")) << file.string() << ": " << target;
        });
}

namespace {

// A document's facts sit above the e-invoice model and below the index and Orvik: plain C++ with
// no Qt and no PDF code, so the indexer reads them from the engine's words and Orvik shows them
// from the index alike. Nothing below them includes them.
TEST(EngineLayers, FactsBelowSearchAndOrvikWithoutPdfOrQt) {
    const int files = ForEachInclude(RepoRoot() / "facts", [](const fs::path &file, const std::string &, const std::string &target) {
        const std::string where = file.string() + ": " + target;
        EXPECT_FALSE(IsQtInclude(target)) << where;
        for (const char *above : {"ui/", "scan/", "ocr/", "search/", "explorer/", "renderserver/", "signature/", "pdf/",
                                  "foundation/", "einvoice/cli/", "einvoice/pdf/"})
            EXPECT_FALSE(target.starts_with(above)) << "facts includes a layer above it: " << where;
    });
    EXPECT_GT(files, 5);
    for (const char *below : {"platform", "foundation", "pdf", "einvoice"})
        ForEachInclude(RepoRoot() / below, [&](const fs::path &file, const std::string &, const std::string &target) {
            EXPECT_FALSE(target.starts_with("facts/")) << file.string() << ": " << target;
        });
}

}  // namespace

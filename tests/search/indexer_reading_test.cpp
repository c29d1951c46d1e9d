#include "search_fixture.h"

#include "search/indexer/text_extractor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

std::map<std::string, search::TFileFault> problemsByName(const search::TPassResult &pass) {
    std::map<std::string, search::TFileFault> out;
    for (const search::TIndexProblem &p : pass.problems)
        out[fs::path(p.path).filename().string()] = p.fault;
    return out;
}

// Between the list and the read, another user who can write the folder puts something else in a
// listed file's place: a link to a file of ours they cannot read, a FIFO (which would block a
// reader that waits for its writer), another file. None of them is read, the pass goes on, each is
// reported and none stored; a file left alone is read as ever.
TEST(SearchIndexer, ReadsOnlyTheFileItListed) {
    searchtest::IndexedFolder folder;
    testsupport::TempDir outside;
    testsupport::writeFile(outside / "privat.txt", "Privatwort");
    ::chmod((outside / "privat.txt").c_str(), 0600);
    folder.Write("link.txt", "Erstwort");
    folder.Write("fifo.txt", "Zweitwort");
    folder.Write("ersetzt.txt", "Altwort");
    folder.Write("gleich.txt", "Bleibwort");
    const search::TPassResult pass = folder.Index([&](search::TSearchIndexer &indexer) {
        indexer.BeforeOpen = [&](const std::string &path) {
            const fs::path file(path);
            const std::string name = file.filename().string();
            if (name == "link.txt") {
                fs::remove(file);
                fs::create_symlink(outside / "privat.txt", file);
            } else if (name == "fifo.txt") {
                fs::remove(file);
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
            } else if (name == "ersetzt.txt") {
                // Written beside and renamed over: another inode for certain.
                testsupport::writeFile(file.string() + ".neu", "Neuwort");
                fs::rename(file.string() + ".neu", file);
            }
        };
    });
    EXPECT_EQ(folder.Find("privatwort"), Names{});
    EXPECT_EQ(folder.Find("neuwort"), Names{});
    EXPECT_EQ(folder.Find("bleibwort"), Names{"gleich.txt"});
    const std::map<std::string, search::TFileFault> problems = problemsByName(pass);
    EXPECT_EQ(problems, (std::map<std::string, search::TFileFault>{{"link.txt", search::TFileFault::Replaced},
                                                                    {"fifo.txt", search::TFileFault::NotRegular},
                                                                    {"ersetzt.txt", search::TFileFault::Replaced}}));
    EXPECT_EQ(pass.read, 1u);
    EXPECT_EQ(folder.StoredFault("link.txt"), std::nullopt);
    EXPECT_EQ(folder.StoredFault("fifo.txt"), std::nullopt);
}

std::string pdfWithText(const std::string &kids, int count, const std::vector<std::string> &more = {}) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>"};
    objects.insert(objects.end(), more.begin(), more.end());
    return testsupport::pdfOfObjects(objects);
}

const std::string kContent = "BT /F1 12 Tf 40 200 Td (Seitenwort) Tj ET";
const std::string kContentObject =
    "<< /Length " + std::to_string(kContent.size()) + " >>\nstream\n" + kContent + "\nendstream";
const std::string kFontObject = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// Pages nodes whose kids name the next node twice, levels deep, down to one page: 2^levels pages
// in a few hundred bytes.
std::string pageTreeBomb(int levels) {
    std::vector<std::string> nodes;
    for (int level = 1; level < levels; ++level)
        nodes.push_back("<< /Type /Pages /Count " + std::to_string(std::int64_t{1} << (levels - level)) + " /Kids [" +
                        std::to_string(level + 3) + " 0 R " + std::to_string(level + 3) + " 0 R] >>");
    const int page = levels + 2;
    nodes.push_back("<< /Type /Page /Parent " + std::to_string(page - 1) + " 0 R /MediaBox [0 0 300 300] /Contents " +
                    std::to_string(page + 1) + " 0 R /Resources << /Font << /F1 " + std::to_string(page + 2) +
                    " 0 R >> >> >>");
    nodes.push_back(kContentObject);
    nodes.push_back(kFontObject);
    return pdfWithText("3 0 R 3 0 R", static_cast<int>(std::int64_t{1} << levels), nodes);
}

std::string threePages() {
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R"
                             " /Resources << /Font << /F1 5 0 R >> >> >>";
    return pdfWithText("3 0 R 3 0 R 3 0 R", 3, {page, kContentObject, kFontObject});
}

// Three pages, the third carrying an e-invoice as a file attachment annotation.
std::string invoiceOnPageThree() {
    const std::string xml = testsupport::readFile(testsupport::dataDir() / "einvoice" / "xrechnung-ubl.xml");
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 6 0 R"
                             " /Resources << /Font << /F1 7 0 R >> >>";
    return pdfWithText("3 0 R 4 0 R 5 0 R", 3,
                       {page + " >>", page + " >>", page + " /Annots [8 0 R] >>", kContentObject, kFontObject,
                        "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 10 10] /FS << /Type /Filespec"
                        " /F (factur-x.xml) /EF << /F 9 0 R >> >> >>",
                        "<< /Type /EmbeddedFile /Length " + std::to_string(xml.size()) + " >>\nstream\n" + xml +
                            "\nendstream"});
}

// A file that costs more than the budget per file is read up to it, keeps what was read, and says
// so with its stored code; within the budget nothing changes. Pages and text are counted, so the
// result does not depend on the machine's speed; the CPU time budget of 0 ends every PDF after
// its first page.
TEST(SearchIndexer, BudgetPerFile) {
    struct Case {
        const char *name;
        std::string bytes;
        search::TFileBudget budget;
        search::TFileFault fault;
        const char *unread = "";  // a word of the file past the budget
    };
    search::TFileBudget pages40;
    pages40.pages = 40;
    search::TFileBudget noCpu;
    noCpu.cpu = std::chrono::nanoseconds(0);
    search::TFileBudget pages2;
    pages2.pages = 2;
    search::TFileBudget text8;
    text8.textBytes = 10;  // "Seitenwort"
    const std::vector<Case> cases = {
        {"bombe.pdf", pageTreeBomb(26), pages40, search::TFileFault::OverBudget},  // 67 108 864 pages
        // Attachments are looked for on the pages the budget allows: on a tree of shared nodes each
        // page looked up costs a walk.
        {"anhang.pdf", invoiceOnPageThree(), pages2, search::TFileFault::OverBudget, "R-2026-0815"},
        {"drei.pdf", threePages(), pages40, search::TFileFault::None},
        {"zeit.pdf", threePages(), noCpu, search::TFileFault::OverBudget},
        {"lang.pdf", threePages(), text8, search::TFileFault::OverBudget},
        {"lang.txt", "Seitenwort und mehr", text8, search::TFileFault::OverBudget},
        {"kurz.txt", "Seitenwort", text8, search::TFileFault::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        searchtest::IndexedFolder folder;
        folder.Write(c.name, c.bytes);
        const search::TPassResult pass = folder.Index([&](search::TSearchIndexer &indexer) { indexer.Budget = c.budget; });
        EXPECT_EQ(folder.StoredFault(c.name), c.fault);
        if (c.fault != search::TFileFault::None)
            EXPECT_EQ(problemsByName(pass), (std::map<std::string, search::TFileFault>{{c.name, c.fault}}));
        // What was read before the budget ran out is found.
        EXPECT_EQ(folder.Find("seitenwort"), Names{c.name});
        if (*c.unread)
            EXPECT_EQ(folder.Find(c.unread), Names{});
    }
    // Within the budget the invoice on the last page is found.
    searchtest::IndexedFolder folder;
    folder.Write("rechnung.pdf", invoiceOnPageThree());
    folder.Index();
    EXPECT_EQ(folder.Find("R-2026-0815"), Names{"rechnung.pdf"});
}

// A damaged file of megabytes is read by a scan of all its bytes before its first page: the budget
// per file reaches into that scan, so a spent budget stops it and the file is refused with its code,
// where the same file within the budget is read.
TEST(SearchIndexer, BudgetStopsTheRepairScan) {
    std::string damaged = threePages();
    damaged.erase(damaged.rfind("xref"));  // no table, no startxref: the table is rebuilt by the scan
    damaged += "\n";
    for (int n = 6; damaged.size() < (std::size_t{3} << 20); ++n)
        damaged += std::to_string(n) + " 0 obj\n(filler)\nendobj\n";
    search::TFileBudget noCpu;
    noCpu.cpu = std::chrono::nanoseconds(0);
    for (const bool spent : {false, true}) {
        SCOPED_TRACE(spent ? "budget spent" : "within the budget");
        searchtest::IndexedFolder folder;
        folder.Write("kaputt.pdf", damaged);
        const search::TPassResult pass =
            folder.Index([&](search::TSearchIndexer &indexer) { indexer.Budget = spent ? noCpu : search::TFileBudget{}; });
        EXPECT_EQ(folder.StoredFault("kaputt.pdf"), spent ? search::TFileFault::OverBudget : search::TFileFault::None);
        EXPECT_EQ(folder.Find("seitenwort"), spent ? Names{} : Names{"kaputt.pdf"});
    }
}

}  // namespace

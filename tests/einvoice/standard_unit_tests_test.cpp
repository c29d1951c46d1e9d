// The standard's own unit tests, one table: every case of every file, the rule in scope fires or
// holds as the file says. A rule this checker leaves out is skipped by name from its one list; a
// rule neither built nor listed fails.
#include "einvoice_material.h"

#include "einvoice/invoice_reader.h"
#include "einvoice/rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <regex>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace einvoice;

// One case read from a test file. `file` is "folder/name" for messages, `number` counts from 1
// within its file, `rule` is the id the assertion names, and `mustFire` is true for an error or
// warning expectation and false for success.
struct UnitCase {
    std::string file;
    int number = 0;
    std::string rule;
    bool mustFire = false;
    std::string invoice;  // the fragment's bytes
};

// Returns the text between the first `open` at or after `from` and the next `close` after it. It
// gives an empty string when either is missing, so a missing pair and an empty one look the same.
// Example: Between("<a>x</a>", "<a>", "</a>") gives "x".
std::string Between(const std::string &text, const std::string &open, const std::string &close, size_t from = 0) {
    const size_t start = text.find(open, from);
    if (start == std::string::npos)
        return {};
    const size_t end = text.find(close, start + open.size());
    return end == std::string::npos ? std::string() : text.substr(start + open.size(), end - start - open.size());
}

// The cases of one test file: each <test> holds an <assert> and the invoice fragment after it.
std::vector<UnitCase> CasesOf(const fs::path &path) {
    const std::string text = einvoicetest::ReadFileBytes(path);
    std::vector<UnitCase> cases;
    size_t at = 0;
    // <test> or <test id="1">, never <testSet>.
    static const std::regex open("<test[ >]");
    // The iterator is rebuilt from `at` after each case, so the next search starts at the previous
    // case's closing tag and nothing inside a body already read is taken as a new case.
    for (std::sregex_iterator it(text.begin() + std::ptrdiff_t(at), text.end(), open), last; it != last;
         it = std::sregex_iterator(text.begin() + std::ptrdiff_t(at), text.end(), open)) {
        // position() counts from the iterator's own start, so `at` is added back to get an offset
        // into the whole text.
        const size_t start = at + size_t(it->position());
        const size_t bodyStart = text.find('>', start) + 1;
        // A test without its closing tag ends the reading; the cases read before it are kept.
        const size_t end = text.find("</test>", bodyStart);
        if (end == std::string::npos)
            break;
        const std::string body = text.substr(bodyStart, end - bodyStart);
        at = end;
        UnitCase c;
        c.file = path.parent_path().filename().string() + "/" + path.filename().string();
        // Numbers follow the order of the tests in the file, so a failure names the same case each
        // time the file is read.
        c.number = int(cases.size()) + 1;
        const std::string assertion = Between(body, "<assert>", "</assert>");
        // <error number="3">: how often it fires; here it is enough that it does.
        static const std::regex expectation("<(success|error|warning)(?: [^>]*)?>([^<]+)<");
        std::smatch m;
        // Only the first expectation in the assertion counts, and `[^<]+` takes the rule id up to
        // the next tag. With no match, mustFire stays false and the rule gets the placeholder
        // below, under which the case is then reported.
        if (std::regex_search(assertion, m, expectation)) {
            c.mustFire = m[1].str() != "success";
            c.rule = m[2].str();
        }
        // The fragment starts at the first element after the assertion (comments skipped).
        size_t fragment = body.find("</assert>") + 9;
        // 9 is the length of "</assert>". Each turn skips one comment. The loop ends at the first
        // '<' that opens no comment, or at npos when none is left; the invoice then stays empty.
        while ((fragment = body.find('<', fragment)) != std::string::npos && body.compare(fragment, 4, "<!--") == 0)
            fragment = body.find("-->", fragment) + 3;
        if (c.rule.empty())
            c.rule = "(no expectation read)";
        if (fragment != std::string::npos)
            c.invoice = body.substr(fragment);
        cases.push_back(std::move(c));
    }
    return cases;
}

// Groups rule ids for the tally by replacing the trailing number with a star: "BR-CO-15" gives
// "BR-CO-*", "UBL-CR-001" gives "UBL-CR-*" and "BR-05" gives "BR-*". An id of another shape, such
// as the placeholder, is its own family.
std::string FamilyOf(const std::string &rule) {
    static const std::regex family("^((?:BR|UBL|CII)-(?:[A-Z]+-)?)[0-9]+$");
    std::smatch m;
    return std::regex_match(rule, m, family) ? m[1].str() + "*" : rule;
}

TEST(StandardUnitTests, EveryCaseFiresOrHoldsAsTheFileSays) {
    const fs::path material = einvoicetest::StandardMaterial();
    // Without the material the test is skipped, not failed.
    if (material.empty())
        GTEST_SKIP() << "the standard's material (../shared/einvoice) is absent: its unit tests are not run";
    std::vector<fs::path> files;
    for (const char *folder : {"test/Invoice-unit-UBL", "test/CreditNote-unit-UBL", "test/cii"})
        for (const auto &entry : fs::directory_iterator(material / folder))
            if (entry.path().extension() == ".xml")
                files.push_back(entry.path());
    // Sorting makes the order of the reported failures independent of the directory's order.
    std::sort(files.begin(), files.end());
    // Fewer than 201 files fails before any case runs, so a wrong folder or empty material cannot
    // pass.
    ASSERT_GT(files.size(), 200u);

    struct Tally { int passed = 0, failed = 0, skipped = 0; };
    std::map<std::string, Tally> tally;
    std::set<std::string> skippedRules;
    std::vector<std::string> failures;
    for (const fs::path &file : files) {
        const std::vector<UnitCase> cases = CasesOf(file);
        // A file without any case is a failure of its own; the loop goes on with the next file.
        if (cases.empty())
            failures.push_back(file.string() + ": no test case read");
        for (const UnitCase &c : cases) {
            Tally &t = tally[FamilyOf(c.rule)];
            // Left-out rules are counted as skipped, named once in the summary and never run.
            if (IsRuleLeftOut(c.rule)) {
                ++t.skipped;
                skippedRules.insert(c.rule);
                continue;
            }
            const std::string where = c.file + " case " + std::to_string(c.number) + " (" + c.rule + ")";
            if (!FindRule(c.rule)) {
                ++t.failed;
                failures.push_back(where + ": the rule is neither built nor listed as left out");
                continue;
            }
            const ReadResult read = ReadInvoice(c.invoice);
            // A fragment the reader does not take as an invoice counts as failed, with the
            // reader's reason.
            if (read.status != ReadStatus::Invoice) {
                ++t.failed;
                failures.push_back(where + ": not read: " + read.reason);
                continue;
            }
            const auto findings = CheckInvoice(read.invoice);
            // Only whether some finding carries the rule's id is checked; other rules' findings
            // are ignored.
            const bool fired = std::any_of(findings.begin(), findings.end(), [&](const Finding &f) { return f.id == c.rule; });
            if (fired == c.mustFire) {
                ++t.passed;
            } else {
                ++t.failed;
                failures.push_back(where + (c.mustFire ? ": should fire, holds" : ": should hold, fires"));
            }
        }
    }
    // The per-family table is printed whatever the outcome. Failures are reported after it, one
    // ADD_FAILURE each, so every failing case shows instead of only the first.
    std::cout << "standard unit tests, per family (passed / failed / skipped):\n";
    for (const auto &[family, t] : tally)
        std::cout << "  " << family << ": " << t.passed << " / " << t.failed << " / " << t.skipped << "\n";
    if (!skippedRules.empty()) {
        std::cout << "  skipped by name (left out):";
        for (const std::string &rule : skippedRules)
            std::cout << ' ' << rule;
        std::cout << "\n";
    }
    for (const std::string &failure : failures)
        ADD_FAILURE() << failure;
}

}  // namespace

#include "pdf/document/file_budget.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "pdf/reader/xref_scan.h"
#include "platform/clock.h"
#include "platform/stream.h"

#include "support/pdf_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A damaged file of about size bytes: a catalog and a page first, then small objects, and no
// cross-reference data at all, so that opening it rebuilds the table by a scan of every byte.
std::string damagedFile(std::size_t size) {
    std::string bytes = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                        "2 0 obj\n<< /Type /Pages /Count 1 /Kids [3 0 R] >>\nendobj\n"
                        "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>\nendobj\n";
    for (int n = 4; bytes.size() < size; ++n)
        bytes += std::to_string(n) + " 0 obj\n(filler)\nendobj\n";
    return bytes;
}

}  // namespace

// The scan asks whoever reads the file whether to go on, between its blocks of a megabyte: a file
// of one block is always scanned whole, a longer one stops where the answer is no. It keeps at
// most kMaxObjects headers, so a file packed with tiny objects cannot make it take gigabytes.
TEST(RepairScan, StopsWhenToldAndKeepsABoundedNumberOfHeaders) {
    struct Case {
        const char *name;
        std::string bytes;
        int blocksAllowed;  // -1: no question asked
        bool stopped, tooMany;
    };
    std::string packed = "%PDF-1.4\n";
    for (std::size_t n = 0; n <= pdf::TXrefScan::kMaxObjects; ++n)
        packed += "1 0 obj\n";
    const Case cases[] = {
        {"three blocks, no question", damagedFile(3 << 20), -1, false, false},
        {"three blocks, always go on", damagedFile(3 << 20), 100, false, false},
        {"three blocks, stop after the first", damagedFile(3 << 20), 0, true, false},
        {"one block, stop at once", damagedFile(1 << 19), 0, false, false},
        {"more headers than kept", packed, -1, false, true},
    };
    for (const Case &c : cases) {
        platform::TMemoryStream stream(c.bytes);
        int asked = 0;
        std::function<bool()> keepGoing;
        if (c.blocksAllowed >= 0)
            keepGoing = [&] { return asked++ < c.blocksAllowed; };
        const pdf::TXrefScan scan = pdf::ScanObjectHeaders(stream, static_cast<std::int64_t>(c.bytes.size()), keepGoing);
        EXPECT_EQ(scan.stopped, c.stopped) << c.name;
        EXPECT_EQ(scan.tooMany, c.tooMany) << c.name;
        EXPECT_LE(scan.objects.size(), pdf::TXrefScan::kMaxObjects) << c.name;
        if (c.stopped)
            EXPECT_LT(scan.objects.back().offset, 1 << 20) << c.name;  // nothing past the first block
        else if (!c.tooMany)
            EXPECT_GT(scan.objects.back().offset, static_cast<std::int32_t>(c.bytes.size()) - 64) << c.name;
    }
}

// Opened on a budget that is already spent, a damaged file whose table must be rebuilt is refused
// with that reason, before the scan reads it all; within the budget it opens as before, and a sound
// file opens on any budget (it needs no scan).
TEST(RepairScan, ASpentBudgetRefusesTheFile) {
    platform::ManualClock manual;
    pdf::TFileBudget budget;
    const pdf::TFileClock spent(budget, manual);
    manual.spend(budget.cpu + std::chrono::seconds(1));
    const pdf::TFileClock fresh(budget, manual);
    const std::string damaged = damagedFile(3 << 20);
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Count 0 /Kids [] >>");
    b.finish(b.classicXref("/Size 3 /Root 1 0 R"));
    struct Case {
        const char *name;
        const std::string &bytes;
        const pdf::TFileClock *budget;
        pdf::TOpenFailure failure;
    };
    const Case cases[] = {
        {"damaged, budget spent", damaged, &spent, pdf::TOpenFailure::OverBudget},
        {"damaged, within the budget", damaged, &fresh, pdf::TOpenFailure::None},
        {"damaged, no budget", damaged, nullptr, pdf::TOpenFailure::None},
        {"sound, budget spent", b.bytes(), &spent, pdf::TOpenFailure::None},
    };
    for (const Case &c : cases) {
        platform::TMemoryStream stream(c.bytes);
        pdf::TSmartPDFLink link(stream, "", false, c.budget);
        EXPECT_EQ(link.Failure(), c.failure) << c.name;
        EXPECT_EQ(link.OK(), c.failure == pdf::TOpenFailure::None) << c.name;
        if (link.OK())
            EXPECT_EQ(link.Reader()->WasRepaired(), &c.bytes == &damaged) << c.name;
    }
}

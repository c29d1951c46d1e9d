// Where a document's facts were read is kept from the corner of the box the page shows, so that the
// preview marks them on the page as shown wherever that box lies in the page's own coordinates.
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "platform/stream.h"
#include "search/indexer/text_extractor.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char *kWrittenBox = "/MediaBox [0 0 1000 1000]";

// An invoice by the project's writer on a page of width x height points, its lines from (left, top)
// down, the page turned by rotate quarters.
std::string writtenInvoice(const fs::path &file, int width, int height, double left, double top, int rotate) {
    pdfwriter::TPDFWriterDocument writer;
    writer.SetFileName(file.string());
    writer.BeginDoc();
    pdfwriter::TPDFPage &page = *writer.CurrentPage();
    const double perPoint = page.DevGetWidth() / static_cast<double>(page.Width());
    page.DevSetWidth(static_cast<int>(std::lround(width * perPoint)));
    page.DevSetHeight(static_cast<int>(std::lround(height * perPoint)));
    page.SetRotate(rotate);
    page.SetActiveFont("Helvetica", 0, 11);
    double y = top;
    for (const char *line : {"Stadtwerke Musterstadt \xB7 Postfach 10 20 \xB7 12345 Musterstadt", "Frau Erika Mustermann",
                             "Hauptstr. 5, 54321 Irgendwo", "Rechnung Nr. 2026-0042", "Rechnungsdatum: 14.12.2026",
                             "Gesamtbetrag 357,00 \x80", "IBAN DE89 3704 0044 0532 0130 00"}) {
        page.TextOut(line, left, y, 0);
        y -= 18;
    }
    writer.EndDoc();
    return testsupport::readFile(writer.UsedFileName());
}

search::TExtractedText extracted(const std::string &bytes) {
    platform::TMemoryStream stream(bytes);
    return search::ExtractText(stream, "rechnung.pdf");
}

// The same invoice drawn 80 points right and 60 up on a page whose media box of the same size starts
// there (written in place of the writer's box, the same number of bytes, so the file stays whole),
// also turned: every fact is kept at the place it has on the plain page, measured from the box's
// corner and before the turn.
TEST(FactPlaces, MeasuredFromTheCornerOfTheShownBox) {
    testsupport::TempDir dir;
    const search::TExtractedText plain = extracted(writtenInvoice(dir / "plain.pdf", 600, 900, 56, 780, 0));
    ASSERT_TRUE(plain.facts.date && plain.facts.date->box);
    ASSERT_TRUE(plain.facts.amount && plain.facts.amount->box);
    ASSERT_TRUE(plain.facts.iban && plain.facts.iban->box);
    EXPECT_NEAR((plain.facts.date->box->bottom + plain.facts.date->box->top) / 2, 780 - 4 * 18, 9);

    for (const int rotate : {0, 1}) {
        SCOPED_TRACE(rotate * 90);
        std::string bytes = writtenInvoice(dir / ("offset" + std::to_string(rotate) + ".pdf"), 1000, 1000, 56 + 80, 780 + 60, rotate);
        const std::size_t at = bytes.find(kWrittenBox);
        ASSERT_NE(at, std::string::npos) << "the writer's page box";
        const std::string offset = "/MediaBox [80 60 680 960]";
        ASSERT_EQ(offset.size(), std::string(kWrittenBox).size());
        bytes.replace(at, offset.size(), offset);
        const search::TExtractedText moved = extracted(bytes);
        for (const facts::TField field : {facts::TField::Date, facts::TField::Amount, facts::TField::Iban}) {
            SCOPED_TRACE(facts::FieldKey(field));
            ASSERT_TRUE(moved.facts[field] && moved.facts[field]->box);
            EXPECT_EQ(moved.facts[field]->value, plain.facts[field]->value);
            const facts::TFactBox &box = *moved.facts[field]->box, &want = *plain.facts[field]->box;
            EXPECT_NEAR(box.left, want.left, 0.01);
            EXPECT_NEAR(box.bottom, want.bottom, 0.01);
            EXPECT_NEAR(box.right, want.right, 0.01);
            EXPECT_NEAR(box.top, want.top, 0.01);
        }
    }
}

}  // namespace

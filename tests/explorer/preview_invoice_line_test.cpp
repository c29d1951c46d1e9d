#include "explorer/preview/preview_invoice_line.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>

namespace {

using explorer::TPreviewInvoiceLine;

const QByteArray kRoot = R"(<?xml version="1.0"?>
<ubl:Invoice xmlns:ubl="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
    xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">)";

QByteArray invoiceNumbered(const char *number) { return kRoot + "<cbc:ID>" + number + "</cbc:ID></ubl:Invoice>"; }

class PreviewInvoiceLine : public testing::Test {
protected:
    std::string file(const QByteArray &bytes)
    {
        const std::string name = (dir / std::to_string(files++)).string();
        testsupport::writeFile(name, bytes.toStdString());
        return name;
    }
    testsupport::TempDir dir;
    int files = 0;
    TPreviewInvoiceLine line{nullptr};
};

// The XML is read on the line's worker: ShowFrom returns before anything is shown, the file may
// go at once, and the invoice shows once its reading comes back.
TEST_F(PreviewInvoiceLine, TheInvoiceIsReadOffTheWindowsThreadAndShownWhenItArrives)
{
    const std::string bytes = file(invoiceNumbered("RE-1"));
    line.ShowFrom(bytes);
    EXPECT_TRUE(line.isHidden()) << "read on the window's thread";
    std::filesystem::remove(bytes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !line.isHidden(); }, 60000));
    EXPECT_EQ(line.text(), QStringLiteral("Rechnung RE-1"));
    // One invoice shown stays; the next file's reading starts only after Clear.
    line.ShowFrom(file(invoiceNumbered("RE-2")));
    line.Clear();
    EXPECT_TRUE(line.isHidden());
}

// A file left behind (Clear while its invoice is read) never shows; neither does a hostile XML
// hold up the invoice after it.
TEST_F(PreviewInvoiceLine, AnInvoiceOfTheFileBeforeIsDroppedAndAHostileOneHoldsNothingUp)
{
    line.ShowFrom(file(invoiceNumbered("RE-alt")));
    line.Clear();
    line.ShowFrom(file(kRoot + QByteArray(730 * 1024 / 3, 'x').replace("xxx", "<a>")));
    line.ShowFrom(file("kein XML"));
    line.ShowFrom(file(invoiceNumbered("RE-neu")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !line.isHidden(); }, 60000));
    EXPECT_EQ(line.text(), QStringLiteral("Rechnung RE-neu"));
}

}  // namespace

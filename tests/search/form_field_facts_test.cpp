// What someone typed onto a document (a filled form field, a typewriter or comment box) is found by
// the search like the page's own text, but it is not what the document says of itself: its facts
// are read from the printed page alone.
#include "platform/stream.h"
#include "search/indexer/text_extractor.h"
#include "support/stream_object.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::streamObject;

// Something typed onto the form: the annotation's dictionary, where "%AP%" stands for its normal
// appearance when it has one of its own (the appearance stream's object, made from appearance).
struct TTypedIn {
    std::string annotation;
    std::string appearance;  // the content of its appearance; empty: none
};

// Objects 1 to 5 of the form: the catalog, the page tree, the page, its content and its font
// (Helvetica, which the appearances use as /Helv); annotations from 6 on, their appearances after.
constexpr int kFirstAnnotation = 6;

// A one-page application form of a utility: its letterhead and printed lines with empty labels,
// and over them what was typed in.
std::string filledForm(const std::string &printedDate, const std::vector<TTypedIn> &typed, const std::string &acroForm = "") {
    std::string content;
    double y = 780;
    for (const std::string &line : {std::string("Stadtwerke Musterstadt GmbH \267 Postfach 10 20 \267 12345 Musterstadt"),
                                    std::string("Antrag auf Ratenzahlung"), printedDate,
                                    std::string("Kundennummer: 4711"), std::string("Betrag:"), std::string("IBAN:"),
                                    std::string("Datum:")}) {
        if (!line.empty())
            content += "BT /F1 11 Tf 56 " + std::to_string(y) + " Td (" + line + ") Tj ET\n";
        y -= 40;
    }
    std::string annots;
    for (std::size_t i = 0; i < typed.size(); ++i)
        annots += std::to_string(kFirstAnnotation + i) + " 0 R ";
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R " + (acroForm.empty() ? "" : "/AcroForm " + acroForm) + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >>"
        " /Annots [" + annots + "] >>",
        streamObject("", content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    std::vector<std::string> appearances;
    for (const TTypedIn &t : typed) {
        std::string annotation = t.annotation;
        if (const std::size_t at = annotation.find("%AP%"); at != std::string::npos) {
            const std::size_t number = kFirstAnnotation + typed.size() + appearances.size();
            annotation.replace(at, 4, "<< /N " + std::to_string(number) + " 0 R >>");
            appearances.push_back(streamObject(
                "/Type /XObject /Subtype /Form /BBox [0 0 280 16] /Resources << /Font << /Helv 5 0 R >> >>", t.appearance));
        }
        objects.push_back(annotation);
    }
    objects.insert(objects.end(), appearances.begin(), appearances.end());
    return testsupport::pdfOfObjects(objects);
}

// A text field filled in on the line of its printed label (y), with the appearance a filling
// program writes.
TTypedIn filledField(const std::string &name, const std::string &value, int y) {
    return {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + name + ") /V (" + value + ") /Rect [120 " +
                std::to_string(y - 4) + " 400 " + std::to_string(y + 12) + "] /F 4 /AP %AP% >>",
            "/Tx BMC BT /Helv 11 Tf 2 4 Td (" + value + ") Tj ET EMC"};
}

search::TExtractedText extracted(const std::string &bytes) {
    platform::TMemoryStream file(bytes);
    return search::ExtractText(file, "antrag.pdf");
}

std::string indexedText(const search::TExtractedText &text) {
    std::string all;
    for (const search::TPageText &page : text.pages)
        all += page.text + "\n";
    return all;
}

TEST(FormFieldFacts, WhatWasTypedOntoTheFormIsNoFactOfTheDocument) {
    // The labels' lines: amount at y 620, IBAN at 580, date at 540.
    const struct {
        const char *name;
        std::vector<TTypedIn> typed;
        std::string acroForm;
    } cases[] = {
        {"fields filled with their own appearances",
         {filledField("Datum", "03.01.2025", 540), filledField("Betrag", "500,00 EUR", 620),
          filledField("IBAN", "DE89 3704 0044 0532 0130 00", 580)},
         ""},
        // A field that only holds its value is drawn from the form's default appearance.
        {"a field drawn from its value",
         {{"<< /Type /Annot /Subtype /Widget /FT /Tx /T (Datum) /V (03.01.2025) /Rect [120 536 400 552] /F 4"
           " /DA (/Helv 11 Tf 0 g) >>",
           ""}},
         "<< /Fields [6 0 R] /NeedAppearances true /DA (/Helv 11 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >>"},
        // A form without fields, filled in with a typewriter box.
        {"a typewriter box",
         {{"<< /Type /Annot /Subtype /FreeText /IT /FreeTextTypeWriter /Rect [120 536 400 552] /F 4 /Contents (03.01.2025)"
           " /DA (/Helv 11 Tf 0 g) /AP %AP% >>",
           "BT /Helv 11 Tf 2 4 Td (03.01.2025) Tj ET"}},
         ""},
        {"a comment box drawn from its text",
         {{"<< /Type /Annot /Subtype /FreeText /Rect [120 536 400 552] /F 4 /Contents (03.01.2025)"
           " /DA (/Helv 11 Tf 0 g) >>",
           ""}},
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool withPrintedDate : {true, false}) {
            SCOPED_TRACE(withPrintedDate ? "beside a printed date" : "the only date typed");
            const search::TExtractedText text =
                extracted(filledForm(withPrintedDate ? "Musterstadt, 14.11.2024" : "", c.typed, c.acroForm));
            // Found by what was typed...
            EXPECT_NE(indexedText(text).find("03.01.2025"), std::string::npos) << indexedText(text);
            // ...but the document's date is the printed one, or none.
            if (withPrintedDate) {
                ASSERT_TRUE(text.facts.date);
                EXPECT_EQ(text.facts.date->value, "2024-11-14");
            } else {
                EXPECT_FALSE(text.facts.date) << text.facts.date->value;
            }
            EXPECT_FALSE(text.facts.amount) << text.facts.amount->value;
            EXPECT_FALSE(text.facts.iban) << text.facts.iban->value;
            ASSERT_TRUE(text.facts.sender);
            EXPECT_EQ(text.facts.sender->value, "Stadtwerke Musterstadt GmbH");
        }
    }
}

// The page's own words and their facts are the same with and without what was typed over them.
TEST(FormFieldFacts, ThePrintedTextStaysAsItWasUnderTypedFields) {
    const search::TExtractedText empty = extracted(filledForm("Musterstadt, 14.11.2024", {}));
    const search::TExtractedText filled =
        extracted(filledForm("Musterstadt, 14.11.2024", {filledField("Betrag", "500,00 EUR", 620)}));
    ASSERT_EQ(empty.pages.size(), 1u);
    ASSERT_EQ(filled.pages.size(), 1u);
    EXPECT_EQ(filled.pages[0].text, empty.pages[0].text + "\n500,00 EUR");
    ASSERT_TRUE(filled.facts.date);
    EXPECT_EQ(filled.facts.date->value, empty.facts.date->value);
}

}  // namespace

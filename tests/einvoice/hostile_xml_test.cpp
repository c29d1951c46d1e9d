// Hostile XML is refused with a reason before anything of it is read; the limits hold at their edge.
#include "einvoice/invoice_reader.h"
#include "einvoice/xml_document.h"

#include <gtest/gtest.h>

namespace {

using namespace einvoice;

// The UBL root with its three namespaces, left open: each case appends children and the closing
// tag itself.
const std::string kUblOpen = R"(<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" )"
                             R"(xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2" )"
                             R"(xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2">)";

// Nested(n) gives n levels of <a>, so Nested(64) sits at the depth limit and Nested(65) one past
// it.
std::string Nested(int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<a>";
    for (int i = 0; i < depth; ++i)
        xml += "</a>";
    return xml;
}

TEST(HostileXml, RefusedWithAReason) {
    // Each entity repeats the one before ten times: a is 10 characters, b 100, c 1000. The
    // expected reason names the DOCTYPE, so it is refused before any expansion.
    const std::string laughs = R"(<?xml version="1.0"?><!DOCTYPE Invoice [<!ENTITY a "aaaaaaaaaa">)"
                               R"(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>)" +
                               kUblOpen + "<cbc:ID>&c;</cbc:ID></Invoice>";
    const struct {
        const char *name;
        std::string xml;
        const char *reason;
    } cases[] = {
        {"internal entities", laughs, "Dokumenttypdeklaration"},
        {"external entity", R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY x SYSTEM "file:///etc/passwd">]><r>&x;</r>)",
         "Dokumenttypdeklaration"},
        {"external DTD", R"(<?xml version="1.0"?><!DOCTYPE r SYSTEM "http://example.invalid/r.dtd"><r/>)",
         "Dokumenttypdeklaration"},
        {"undeclared entity", kUblOpen + "<cbc:ID>&x;</cbc:ID></Invoice>", "Entität"},
        {"65 levels", Nested(65), "Ebenen"},
        {"20-digit amount", kUblOpen + "<cac:LegalMonetaryTotal><cbc:PayableAmount currencyID=\"EUR\">"
                                       "12345678901234567890</cbc:PayableAmount></cac:LegalMonetaryTotal></Invoice>",
         "19 Stellen"},
        {"20 decimal places", kUblOpen + "<cac:InvoiceLine><cbc:InvoicedQuantity unitCode=\"C62\">"
                                         "0.00000000000000000001</cbc:InvoicedQuantity></cac:InvoiceLine></Invoice>",
         "19 Stellen"},
        {"not a number", kUblOpen + "<cac:LegalMonetaryTotal><cbc:PayableAmount>1e5</cbc:PayableAmount>"
                                    "</cac:LegalMonetaryTotal></Invoice>",
         "keine Zahl"},
        {"not well-formed", kUblOpen + "<cbc:ID>1</cbc:ID>", "wohlgeformt"},
        {"over 16 MB", std::string(kMaxXmlBytes + 1, ' '), "16 MB"},
    };
    // Every case must be Refused, not NotInvoice. "65 levels" has root <a> and still counts as
    // refused, so the limits apply before the root is judged.
    for (const auto &c : cases) {
        const ReadResult result = ReadInvoice(c.xml);
        EXPECT_EQ(result.status, ReadStatus::Refused) << c.name;
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << c.name << ": " << result.reason;
    }
}

TEST(HostileXml, LimitsHoldAtTheirEdge) {
    std::string reason;
    EXPECT_TRUE(XmlDocument::Parse(Nested(64), &reason)) << reason;
    // 18 digits before the point and one after make 19, the most allowed. ToString gives them back
    // unchanged.
    const ReadResult nineteen = ReadInvoice(kUblOpen + "<cac:LegalMonetaryTotal><cbc:PayableAmount currencyID=\"EUR\">"
                                                       "123456789012345678.9</cbc:PayableAmount></cac:LegalMonetaryTotal></Invoice>");
    ASSERT_EQ(nineteen.status, ReadStatus::Invoice) << nineteen.reason;
    EXPECT_EQ(nineteen.invoice.totals->amountDue->value.ToString(), "123456789012345678.9");
    // The predefined entities and character references are plain text, not entities to refuse.
    const ReadResult predefined = ReadInvoice(kUblOpen + "<cbc:ID>A&amp;B&#x20;&lt;1&gt;</cbc:ID></Invoice>");
    ASSERT_EQ(predefined.status, ReadStatus::Invoice) << predefined.reason;
    EXPECT_EQ(predefined.invoice.number, "A&B <1>");
}

// An element of n attributes, each a namespace declaration when ns.
std::string WithAttributes(size_t n, bool ns) {
    // The default namespace counts among the n: the loop adds n-1 more. WithAttributes(256, false)
    // has exactly 256 attributes, and WithAttributes(64, true) has 64 namespace declarations.
    std::string xml = "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"";
    for (size_t i = 1; i < n; ++i)
        xml += (ns ? " xmlns:p" : " a") + std::to_string(i) + "=\"urn:x:" + std::to_string(i) + "\"";
    return xml + "/>";
}

// What libxml2 spends quadratic or unbounded time and memory on is refused before it parses:
// attributes and namespace declarations of one element, nodes, depth. Each bound holds at its edge.
TEST(HostileXml, CostBoundedBeforeTheParserSeesIt) {
    // 2,000,000 empty elements plus the root exceed two million nodes, while the text stays near 8
    // MB, under the 16 MB limit.
    std::string manyNodes = kUblOpen;
    for (int i = 0; i < 2'000'000; ++i)
        manyNodes += "<a/>";
    manyNodes += "</Invoice>";
    const struct {
        const char *name;
        std::string xml;
        // Position 8 is right after "<Invoice". The 257th attribute's value holds "/>", so a count
        // that stopped at the first '>' would come out short.
        const char *reason;  // nullptr: read
    } cases[] = {
        {"256 attributes", WithAttributes(256, false), nullptr},
        {"257 attributes", WithAttributes(257, false), "mehr als 256 Attribute an einem Element"},
        {"257 attributes, a value holding '>'", WithAttributes(256, false).insert(8, " q=\"a/>b\""),
         "mehr als 256 Attribute an einem Element"},
        {"64 namespace declarations", WithAttributes(64, true), nullptr},
        {"65 namespace declarations", WithAttributes(65, true), "mehr als 64 Namensraumdeklarationen an einem Element"},
        {"2 million nodes and more", manyNodes, "mehr als 2 Millionen Knoten"},
        {"65 levels", Nested(65), "mehr als 64 Ebenen"},
        {"65 levels in comments", "<r><!--" + Nested(65) + "--></r>", nullptr},
    };
    for (const auto &c : cases) {
        std::string reason;
        const bool read = XmlDocument::Parse(c.xml, &reason).has_value();
        // A null reason means the document must parse, with the reason shown if it does not.
        if (!c.reason) {
            EXPECT_TRUE(read) << c.name << ": " << reason;
            continue;
        }
        EXPECT_FALSE(read) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    }
}

// Our tree gives the text, the attributes and the string value as libxml2 read them.
TEST(HostileXml, TheTreeKeepsTextAttributesAndOrder) {
    std::string reason;
    const auto document = XmlDocument::Parse(
        "<r xmlns:p=\"urn:p\" a=\"x&amp;y&#38;z\"><p:c>1<d>2</d>3</p:c><c><![CDATA[<4>]]></c><e/></r>", &reason);
    ASSERT_TRUE(document) << reason;
    const XmlElement root = document->Root();
    EXPECT_EQ(root.Attribute("a"), "x&y&z");
    const XmlElement first = root.Child("c");
    EXPECT_EQ(first.QualifiedName(), "p:c");
    EXPECT_EQ(first.Namespace(), "urn:p");
    EXPECT_EQ(first.Text(), "13");
    EXPECT_EQ(first.StringValue(), "123");
    // CDATA content stays raw. Children() counts only the three elements, and an empty <e/> is
    // still a present child.
    EXPECT_EQ(root.Children("c").at(1).Text(), "<4>");
    EXPECT_EQ(root.Children().size(), 3u);
    EXPECT_FALSE(root.Child("e").Attribute("a").has_value());
    EXPECT_TRUE(root.Child("e"));
    EXPECT_FALSE(root.Child("f"));
}

// Indentation between tags is not kept (a third of a pretty-printed invoice's text runs); white
// space of a leaf and beside other text is, and a string value it would be part of is not claimed.
TEST(HostileXml, IndentationIsLeftOutTextIsNot) {
    std::string reason;
    // root and <t> hold only indentation, so root's Text is empty and <t>'s string value is
    // absent. <u>, written without it, gives "VAT". <a> holds a lone space as a leaf and keeps it.
    const auto document = XmlDocument::Parse("<r>\n  <a> </a>\n  <b>x &amp; y</b>\n  <c>&amp; &amp;</c>\n  <t>\n    <v>VAT</v>\n  </t><u><v>VAT</v></u>\n</r>",
                                             &reason);
    ASSERT_TRUE(document) << reason;
    const XmlElement root = document->Root();
    EXPECT_EQ(root.Text(), "");
    EXPECT_EQ(root.Child("a").Text(), " ");
    EXPECT_EQ(root.Child("b").Text(), "x & y");
    EXPECT_EQ(root.Child("c").Text(), "& &");
    EXPECT_EQ(root.Child("t").StringValue(), std::nullopt);
    EXPECT_EQ(root.Child("u").StringValue(), "VAT");
    EXPECT_EQ(root.Child("a").StringValue(), " ");
}

// Well-formed documents whose root is not an invoice in its namespace are NotInvoice, not Refused.
// Even the right local name without the namespace is turned away.
TEST(HostileXml, OtherXmlIsNoInvoice) {
    const struct {
        const char *xml;
    } cases[] = {
        {"<Invoice/>"},  // the right name without the namespace
        {R"(<CrossIndustryInvoice xmlns="urn:example"/>)"},
        {R"(<html xmlns="http://www.w3.org/1999/xhtml"/>)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadInvoice(c.xml).status, ReadStatus::NotInvoice) << c.xml;
}

}  // namespace

// A valid CII example broken in one place per rule family: the rule in question fires. The CII
// unit tests are few and the decimal rules have none, so these stand in for them.
#include "einvoice_material.h"

#include "einvoice/invoice_reader.h"
#include "einvoice/rules.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace einvoice;

// Keeps only the ids of findings flagged Fatal. The read status is checked with EXPECT rather than
// ASSERT because gtest's ASSERT macros can only be used in functions returning void, and this
// helper returns the ids.
std::vector<std::string> FatalIds(const std::string &xml) {
    const ReadResult read = ReadInvoice(xml);
    EXPECT_EQ(read.status, ReadStatus::Invoice) << read.reason;
    std::vector<std::string> ids;
    for (const Finding &f : CheckInvoice(read.invoice))
        if (f.flag == Flag::Fatal)
            ids.push_back(f.id);
    return ids;
}

TEST(MutatedExamples, EachBreaksItsRule) {
    const auto material = einvoicetest::StandardMaterial();
    if (material.empty())
        GTEST_SKIP() << "the standard's material (../shared/einvoice) is absent";
    const std::string original = einvoicetest::ReadFileBytes(material / "cii/examples/CII_example2.xml");
    // The unchanged example must carry no fatal finding, so any fatal id seen after a mutation
    // comes from that one change.
    ASSERT_TRUE(FatalIds(original).empty());
    const struct {
        const char *from;
        const char *to;
        const char *rule;
    } cases[] = {
        {"<ram:DuePayableAmount>801.78<", "<ram:DuePayableAmount>801.785<", "BR-DEC-18"},
        {"<ram:DuePayableAmount>801.78<", "<ram:DuePayableAmount>801.79<", "BR-CO-16"},
        {"<ram:LineTotalAmount>1273<", "<ram:LineTotalAmount>1274<", "BR-CO-10"},
        {"<ram:RateApplicablePercent>25<", "<ram:RateApplicablePercent>0<", "BR-S-05"},
        {"<ram:CategoryCode>E<", "<ram:CategoryCode>Z<", "BR-Z-01"},
        // Split payment among Norwegian addresses and beside the standard rate.
        {"<ram:CategoryCode>E<", "<ram:CategoryCode>B<", "BR-B-01"},
        {"<ram:CategoryCode>E<", "<ram:CategoryCode>B<", "BR-B-02"},
        {"<ram:CategoryCode>E<", "<ram:CategoryCode>X<", "BR-CL-18"},
        {"<ram:InvoiceCurrencyCode>NOK</ram:InvoiceCurrencyCode>", "", "BR-05"},
        {"<ram:TaxTotalAmount currencyID=\"NOK\">365.28<", "<ram:TaxTotalAmount currencyID=\"NOK\">365.29<", "BR-CO-14"},
    };
    // Each case works on a fresh copy and replaces only the first occurrence of its text. The
    // check is that the rule is among the fatal ids, not that it is the only one: the two
    // CategoryCode B cases make the same change and each look for a different rule.
    for (const auto &c : cases) {
        std::string mutated = original;
        const size_t at = mutated.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        // An empty replacement deletes the text, as in the BR-05 case, where the invoice currency
        // code element is removed.
        mutated.replace(at, std::string(c.from).size(), c.to);
        const auto ids = FatalIds(mutated);
        EXPECT_NE(std::find(ids.begin(), ids.end(), c.rule), ids.end()) << c.rule << " after " << c.from << " -> " << c.to;
    }
}

TEST(MutatedExamples, MinimumAndBasicWlAreToldApartFromFullInvoices) {
    const auto material = einvoicetest::StandardMaterial();
    if (material.empty())
        GTEST_SKIP() << "the standard's material (../shared/einvoice) is absent";
    std::string xml = einvoicetest::ReadFileBytes(material / "cii/examples/CII_example2.xml");
    const std::string id = "urn:cen.eu:en16931:2017";
    // The surrounding '>' and '<' match the identifier only as a whole element text, not as the
    // start of a longer value. at points at the '>', hence at + 1 below.
    const size_t at = xml.find(">" + id + "<");
    ASSERT_NE(at, std::string::npos);
    const struct {
        const char *id;
        const char *profile;
        bool complete;
    } cases[] = {
        {"urn:factur-x.eu:1p0:minimum", "MINIMUM", false},
        {"urn:factur-x.eu:1p0:basicwl", "BASIC WL", false},
        {"urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic", "BASIC", true},
    };
    for (const auto &c : cases) {
        std::string mutated = xml;
        // Each case replaces the same id.size() characters in a fresh copy, so the offset found
        // once in xml stays valid whatever length the new identifier has.
        mutated.replace(at + 1, id.size(), c.id);
        const ReadResult read = ReadInvoice(mutated);
        ASSERT_EQ(read.status, ReadStatus::Invoice) << read.reason;
        // MINIMUM and BASIC WL read as incomplete, while BASIC, whose identifier states EN 16931
        // compliance, reads as complete.
        EXPECT_EQ(read.profile.profile, c.profile);
        EXPECT_EQ(read.profile.complete, c.complete) << c.id;
    }
}

}  // namespace

// Profiles below a full invoice, on a CII example whose specification identifier is changed. (The
// examples broken per rule family are compared with the oracle in standard_examples_test.cpp.)
#include "einvoice_material.h"

#include "einvoice/invoice_reader.h"

#include <gtest/gtest.h>


namespace {

using namespace einvoice;

TEST(IncompleteProfiles, MinimumAndBasicWlAreToldApartFromFullInvoices) {
    const auto material = einvoicetest::StandardMaterial();
    if (material.empty())
        GTEST_SKIP() << "the standard's material (../shared/einvoice) is absent";
    std::string xml = einvoicetest::ReadFileBytes(material / "cii/examples/CII_example2.xml");
    const std::string id = "urn:cen.eu:en16931:2017";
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
        mutated.replace(at + 1, id.size(), c.id);
        const ReadResult read = ReadInvoice(mutated);
        ASSERT_EQ(read.status, ReadStatus::Invoice) << read.reason;
        EXPECT_EQ(read.profile.profile, c.profile);
        EXPECT_EQ(read.profile.complete, c.complete) << c.id;
    }
}

}  // namespace

// The standard's whole example invoices, and CII examples broken in one place per rule family
// (tests/data/einvoice/mutations.tsv): our set of fatal rule ids against the one the CEN artefacts
// give (Saxon's verdicts, kept as a fixture by scripts/make-einvoice-oracle.py). Rules left out are
// taken out of both sides by name.
#include "einvoice_material.h"

#include "einvoice/invoice_reader.h"
#include "einvoice/rules.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace einvoice;

std::set<std::string> Split(const std::string &ids) {
    std::set<std::string> out;
    std::stringstream in(ids);
    std::string id;
    while (std::getline(in, id, ','))
        if (!id.empty())
            out.insert(id);
    return out;
}

// The business rules of the standard and of XRechnung that this checker builds: the syntax rules
// and the left-out ones aside.
bool Compared(const std::string &id) { return id.starts_with("BR-") && !IsRuleLeftOut(id); }

std::vector<std::string> Fields(const std::string &row) {
    std::vector<std::string> fields;
    std::stringstream in(row);
    std::string field;
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    if (!row.empty() && row.back() == '\t')
        fields.emplace_back();
    return fields;
}

// The bytes of a fixture row's file: an example, an example named XRechnung, or a mutation.
std::string InvoiceOf(const fs::path &material, const std::string &name) {
    const std::string folder = name.substr(0, name.find('/'));
    const std::string file = name.substr(name.find('/') + 1);
    if (folder == "mutated") {
        for (const auto &row : einvoicetest::MutationRows())
            if (row.at(0) == file) {
                std::string xml = einvoicetest::Mutated(row, material);
                EXPECT_FALSE(xml.empty()) << name << ": a text to replace is not in its base";
                return xml;
            }
        ADD_FAILURE() << name << " not in mutations.tsv";
        return {};
    }
    if (folder.starts_with("xr-"))
        return einvoicetest::NamedXRechnung(einvoicetest::ReadFileBytes(material / folder.substr(3) / "examples" / file));
    return einvoicetest::ReadFileBytes(material / folder / "examples" / file);
}

std::string Join(const std::set<std::string> &ids) {
    std::string out;
    for (const std::string &id : ids)
        out += (out.empty() ? "" : ",") + id;
    return out.empty() ? "(keine)" : out;
}

TEST(StandardExamples, FatalRulesAgreeWithTheOracle) {
    const fs::path material = einvoicetest::StandardMaterial();
    if (material.empty())
        GTEST_SKIP() << "the standard's material (../shared/einvoice) is absent: its examples are not checked";
    std::ifstream fixture(testsupport::dataDir() / "einvoice" / "oracle-verdicts.tsv");
    ASSERT_TRUE(fixture) << "tests/data/einvoice/oracle-verdicts.tsv missing: scripts/make-einvoice-oracle.py makes it";
    std::string row;
    int files = 0;
    int agreeing = 0;
    int refused = 0;
    while (std::getline(fixture, row)) {
        const auto fields = Fields(row);
        ASSERT_GE(fields.size(), 2u) << row;
        const std::string &name = fields[0];
        ++files;
        const ReadResult read = ReadInvoice(InvoiceOf(material, name));
        if (read.status != ReadStatus::Invoice) {
            ++refused;
            ADD_FAILURE() << name << ": " << read.reason;
            continue;
        }
        std::set<std::string> expected;
        for (const std::string &id : Split(fields[1]))
            if (Compared(id))
                expected.insert(id);
        std::set<std::string> ours;
        for (const Finding &finding : CheckInvoice(read.invoice))
            if (finding.flag == Flag::Fatal && Compared(finding.id))
                ours.insert(finding.id);
        if (ours == expected)
            ++agreeing;
        EXPECT_EQ(Join(ours), Join(expected)) << name;
    }
    std::cout << "invoices (examples, named XRechnung, broken) agreeing with the validators: " << agreeing << " of " << files
              << ", refused " << refused << "\n";
    EXPECT_GT(files, 120);
}

// A mutation that breaks nothing would check nothing: each changes a verdict or is named as
// one that must hold (a right form beside its fault).
TEST(StandardExamples, EveryMutationIsInTheFixture) {
    std::ifstream fixture(testsupport::dataDir() / "einvoice" / "oracle-verdicts.tsv");
    std::set<std::string> names;
    std::string row;
    while (std::getline(fixture, row))
        names.insert(row.substr(0, row.find('\t')));
    for (const auto &mutation : einvoicetest::MutationRows())
        EXPECT_TRUE(names.count("mutated/" + mutation.at(0))) << mutation.at(0) << ": scripts/make-einvoice-oracle.py";
}

}  // namespace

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

// The standard's BR-* rules that this checker builds: the syntax rules and the left-out ones aside.
bool Compared(const std::string &id) { return id.starts_with("BR-") && !id.starts_with("BR-DE-") && !IsRuleLeftOut(id); }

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

// The bytes of a fixture row's file: an example, or a CII example with its mutation applied.
std::string InvoiceOf(const fs::path &material, const std::string &name) {
    const std::string folder = name.substr(0, name.find('/'));
    const std::string file = name.substr(name.find('/') + 1);
    if (folder != "cii-mutated")
        return einvoicetest::ReadFileBytes(material / folder / "examples" / file);
    std::ifstream table(testsupport::dataDir() / "einvoice" / "mutations.tsv");
    std::string row;
    while (std::getline(table, row)) {
        const auto f = Fields(row);
        if (row.starts_with("#") || f.size() != 4 || f[0] != file)
            continue;
        std::string xml = einvoicetest::ReadFileBytes(material / "cii" / "examples" / f[1]);
        const size_t at = xml.find(f[2]);
        EXPECT_NE(at, std::string::npos) << name;
        if (at != std::string::npos)
            xml.replace(at, f[2].size(), f[3]);
        return xml;
    }
    ADD_FAILURE() << name << " not in mutations.tsv";
    return {};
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
    int examples = 0;
    int agreeing = 0;
    while (std::getline(fixture, row)) {
        const auto fields = Fields(row);
        ASSERT_GE(fields.size(), 2u) << row;
        const std::string &name = fields[0];
        const std::string &fatal = fields[1];
        ++examples;
        // A mutation that breaks nothing would check nothing.
        if (name.starts_with("cii-mutated/")) {
            EXPECT_FALSE(fatal.empty()) << name;
        }
        const ReadResult read = ReadInvoice(InvoiceOf(material, name));
        ASSERT_EQ(read.status, ReadStatus::Invoice) << name << ": " << read.reason;
        std::set<std::string> expected;
        for (const std::string &id : Split(fatal))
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
    std::cout << "examples (whole and broken) agreeing with the oracle: " << agreeing << " of " << examples << "\n";
    EXPECT_GT(examples, 40);
}

}  // namespace

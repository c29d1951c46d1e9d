// The standard's whole example invoices: our set of fatal rule ids against the one the CEN
// artefacts give (Saxon's verdicts, kept as a fixture by scripts/make-einvoice-oracle.py). Rules left
// out are taken out of both sides by name.
#include "einvoice_material.h"

#include "einvoice/invoice_reader.h"
#include "einvoice/rules.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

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
        std::stringstream fields(row);
        std::string name, fatal;
        std::getline(fields, name, '\t');
        std::getline(fields, fatal, '\t');
        const fs::path file = material / (name.substr(0, name.find('/'))) / "examples" / name.substr(name.find('/') + 1);
        ++examples;
        const ReadResult read = ReadInvoice(einvoicetest::ReadFileBytes(file));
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
    std::cout << "examples agreeing with the oracle: " << agreeing << " of " << examples << "\n";
    EXPECT_GT(examples, 20);
}

}  // namespace

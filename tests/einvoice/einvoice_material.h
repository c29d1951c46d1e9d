#pragma once
// The standard's public material (unit tests, examples) beside the project, read at test time.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace einvoicetest {

// ../shared/einvoice/en16931 beside the project (also from a worktree further down), or
// $ORVIK_EINVOICE_DIR/en16931; empty when absent.
std::filesystem::path StandardMaterial();
std::string ReadFileBytes(const std::filesystem::path &path);
// xml with the first occurrence of from replaced; a from that is not there fails the test.
std::string Changed(std::string xml, std::string_view from, std::string_view to);

// What scripts/einvoice_material.py makes, made the same way here.
// The invoice with BT-24 naming XRechnung 3.0: UBL's text after the first "CustomizationID>", CII's
// after the first "ID>" behind "GuidelineSpecifiedDocumentContextParameter>", each up to the next "<".
std::string NamedXRechnung(std::string xml);
// The rows of tests/data/einvoice/mutations.tsv: name, base, then pairs of text replaced and replacement.
std::vector<std::vector<std::string>> MutationRows();
// A row's base (material: StandardMaterial()) with each replacement made; empty when a text is not
// found (the test fails then).
std::string Mutated(const std::vector<std::string> &row, const std::filesystem::path &material);

}  // namespace einvoicetest

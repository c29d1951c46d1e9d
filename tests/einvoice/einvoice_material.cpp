/*
 * Locates the standard's example and test material on disk and builds test inputs from it by plain
 * text substitution, never by parsing. StandardMaterial finds the directory and ReadFileBytes
 * loads a file byte for byte. Changed, NamedXRechnung and Mutated then rewrite that text.
 * MutationRows reads the tab-separated table, and Mutated applies one of its rows to a file found
 * under the material directory or the project's test data.
 */
#include "einvoice_material.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace einvoicetest {

std::filesystem::path StandardMaterial() {
    namespace fs = std::filesystem;
    // When the variable is set it decides alone: without an en16931 folder inside it the result is
    // empty, and the source tree is not searched.
    if (const char *dir = std::getenv("ORVIK_EINVOICE_DIR"))
        return fs::is_directory(fs::path(dir) / "en16931") ? fs::path(dir) / "en16931" : fs::path();
    // Climbs from the source directory one parent at a time and tries each ancestor's sibling
    // "shared" folder. At the filesystem root the path has no relative part left, so the loop ends
    // there.
    for (fs::path folder = fs::path(ORVIK_SOURCE_DIR); folder.has_relative_path(); folder = folder.parent_path()) {
        const fs::path candidate = folder.parent_path() / "shared" / "einvoice" / "en16931";
        if (fs::is_directory(candidate))
            return candidate;
    }
    return {};
}

std::string ReadFileBytes(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Changed(std::string xml, std::string_view from, std::string_view to) {
    const size_t at = xml.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        xml.replace(at, from.size(), to);
    return xml;
}

std::string NamedXRechnung(std::string xml) {
    constexpr std::string_view kXRechnung = "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0";
    size_t start;
    // Only the first 4096 bytes are searched for the CII root name, so a later mention of it does
    // not switch the branch. The +3 and +16 skip the matched "ID>" or "CustomizationID>" to land
    // on the element text.
    if (xml.substr(0, 4096).find("CrossIndustryInvoice") != std::string::npos)
        start = xml.find("ID>", xml.find("GuidelineSpecifiedDocumentContextParameter>")) + 3;
    else
        start = xml.find("CustomizationID>") + 16;
    const size_t end = xml.find('<', start);
    return xml.replace(start, end - start, kXRechnung);
}

std::vector<std::vector<std::string>> MutationRows() {
    std::ifstream table(std::filesystem::path(ORVIK_SOURCE_DIR) / "tests" / "data" / "einvoice" / "mutations.tsv");
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(table, line)) {
        if (line.empty() || line.starts_with('#'))
            continue;
        std::vector<std::string> fields;
        for (size_t start = 0;;) {
            // When no tab follows, tab is npos and substr takes the rest of the line. "a\tb\t"
            // gives the fields "a", "b" and an empty last field.
            const size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

std::string Mutated(const std::vector<std::string> &row, const std::filesystem::path &material) {
    const std::string &base = row.at(1);
    std::filesystem::path path;
    if (base.starts_with("ubl:"))
        path = material / "ubl" / "examples" / base.substr(4);
    else if (base.starts_with("data:"))
        path = std::filesystem::path(ORVIK_SOURCE_DIR) / "tests" / "data" / "einvoice" / base.substr(5);
    else
        path = material / "cii" / "examples" / base;
    std::string xml = ReadFileBytes(path);
    // Table cells write a line break as the two characters backslash and n. Each is turned into a
    // real newline before searching, so a cell can match text spread over lines.
    const auto decoded = [](std::string text) {
        for (size_t at = 0; (at = text.find("\\n", at)) != std::string::npos;)
            text.replace(at, 2, "\n");
        return text;
    };
    // Cells from index 2 on are taken in pairs, and a lone last cell is ignored. Replacements run
    // in order on the text left by the one before, so a later pair can match what an earlier one
    // inserted.
    for (size_t i = 2; i + 1 < row.size(); i += 2) {
        const std::string from = decoded(row[i]);
        const size_t at = xml.find(from);
        if (at == std::string::npos)
            return {};
        xml.replace(at, from.size(), decoded(row[i + 1]));
    }
    return xml;
}

}  // namespace einvoicetest

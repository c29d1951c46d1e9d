// The sources stay readable: no function longer than kMaxFunctionLines and no file longer than
// kMaxFileLines in any folder of the programs and libraries (tests and benches are exempt). A
// function is counted from the line of its opening brace to its closing brace at column 0, as the
// code is formatted.
#include "source/source_tree.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kMaxFunctionLines = 150;
constexpr int kMaxFileLines = 800;

// Functions known to be longer, by file (below the repository) and name, each to be split: an
// entry that has become short fails too, so that the list only shrinks.
const std::set<std::pair<std::string, std::string>> kKnownLong = {
};

// Files known to be longer, each to be split; the list only shrinks, as above.
const std::set<std::string> kKnownLongFiles = {
};

using sourcetree::ReadLines;
using sourcetree::RepoRoot;

struct TFunction {
    std::string name;  // the qualified name before its parameters
    int line = 0;      // 1-based line of its opening brace
    int lines = 0;     // from its opening brace to its closing one
};

bool StartsDeclaration(const std::string &line) {
    if (line.empty() || !(std::isalpha(static_cast<unsigned char>(line[0])) || line[0] == '_' || line[0] == '~'))
        return false;
    for (const char *word : {"namespace", "struct ", "class ", "enum ", "union ", "template", "using ", "typedef ",
                             "extern ", "static_assert", "public:", "private:", "protected:"})
        if (line.starts_with(word))
            return false;
    return true;
}

std::string TrimmedEnd(const std::string &line) { return line.substr(0, line.find_last_not_of(" \t") + 1); }

// The functions defined at column 0 in the lines of one file.
std::vector<TFunction> FunctionsOf(const std::vector<std::string> &lines) {
    std::vector<TFunction> functions;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!StartsDeclaration(lines[i]))
            continue;
        // The declaration runs to the line that ends it: ';' declares, "{" opens a body (or a
        // table's initializer after '='), '}' closes a function on its own line.
        std::string text;
        std::size_t end = i;
        for (; end < lines.size(); ++end) {
            const std::string line = TrimmedEnd(lines[end]);
            text += line + ' ';
            if (line.ends_with(';') || line.ends_with('}') || line.ends_with('{'))
                break;
        }
        if (end >= lines.size())
            break;
        const std::string last = TrimmedEnd(lines[end]);
        const std::size_t paren = text.find('(');
        if (!last.ends_with('{') || last.ends_with("= {") || paren == std::string::npos) {
            i = end;
            continue;
        }
        std::size_t close = end + 1;
        while (close < lines.size() && !lines[close].starts_with('}'))
            ++close;
        std::string name = text.substr(0, paren);
        name = name.substr(name.find_last_of(" *&") == std::string::npos ? 0 : name.find_last_of(" *&") + 1);
        functions.push_back({name, static_cast<int>(end) + 1, static_cast<int>(close - end) + 1});
        i = close;
    }
    return functions;
}

// The long functions of a file that are not known to be long, and the known ones it no longer has.
void CheckFunctions(const fs::path &file, std::set<std::pair<std::string, std::string>> &unseen) {
    const std::string relative = fs::relative(file, RepoRoot()).generic_string();
    for (const TFunction &f : FunctionsOf(ReadLines(file))) {
        if (f.lines <= kMaxFunctionLines)
            continue;
        if (unseen.erase({relative, f.name}) == 0)
            ADD_FAILURE() << relative << ":" << f.line << ": " << f.name << " has " << f.lines << " lines, more than "
                          << kMaxFunctionLines << ": split it by what its parts do";
    }
}

}  // namespace

TEST(SourceSize, FunctionCountsBraceToBraceAndSkipsDeclarationsAndTables) {
    const std::vector<std::string> lines = {
        "int Declared(int x);",
        "constexpr std::pair<int, void (*)(int)> kTable[] = {",
        "    {1, nullptr},",
        "};",
        "double Short(int x) { return x; }",
        "void TWriter::Long(int a,",
        "                   int b) const {",
        "    if (a) {",
        "    }",
        "}",
        "namespace {",
        "TThing::TThing(int a)",
        "    : a_(a) {}",
        "}  // namespace",
    };
    const std::vector<TFunction> found = FunctionsOf(lines);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "TWriter::Long");
    EXPECT_EQ(found[0].line, 7);
    EXPECT_EQ(found[0].lines, 4);
}

TEST(SourceSize, FunctionsAndFilesStaySmallInEveryFolder) {
    std::set<std::pair<std::string, std::string>> unseen = kKnownLong;
    std::set<std::string> unseenFiles = kKnownLongFiles;
    int files = 0;
    for (const std::string &relative : sourcetree::ProgramSources()) {
        ++files;
        const std::size_t count = ReadLines(RepoRoot() / relative).size();
        if (count > static_cast<std::size_t>(kMaxFileLines) && unseenFiles.erase(relative) == 0)
            ADD_FAILURE() << relative << " has " << count << " lines, more than " << kMaxFileLines
                          << ": split it by what it holds";
        CheckFunctions(RepoRoot() / relative, unseen);
    }
    EXPECT_GT(files, 500);
    for (const auto &[file, name] : unseen)
        ADD_FAILURE() << name << " in " << file << " is no longer over " << kMaxFunctionLines
                      << " lines: remove it from kKnownLong";
    for (const auto &file : unseenFiles)
        ADD_FAILURE() << file << " is no longer over " << kMaxFileLines << " lines: remove it from kKnownLongFiles";
}

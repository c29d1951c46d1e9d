#include "source/source_tree.h"

#include "support/test_support.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>

namespace sourcetree {

namespace fs = std::filesystem;

namespace {

// The folders below the repository that hold no program or library code.
const std::set<std::string> kExempt = {"build", "tests", "bench", "fuzz", "scripts", "cmake", ".git", ".ci"};

// Only folders directly under the root are walked, so files lying in the root itself are never
// listed. Folders starting with "build" or "." are always skipped; kExempt ones only when
// programsOnly.
std::vector<std::string> SourcesBelow(bool programsOnly) {
    std::vector<std::string> sources;
    for (const auto &top : fs::directory_iterator(RepoRoot())) {
        const std::string folder = top.path().filename().string();
        if (!top.is_directory() || folder.starts_with("build") || folder.starts_with('.') ||
            (programsOnly && kExempt.contains(folder)))
            continue;
        for (const auto &entry : fs::recursive_directory_iterator(top.path())) {
            const auto ext = entry.path().extension();
            if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp"))
                sources.push_back(fs::relative(entry.path(), RepoRoot()).generic_string());
        }
    }
    // Sorting makes the order independent of how the file system happens to iterate.
    std::sort(sources.begin(), sources.end());
    return sources;
}

}  // namespace

// The root is taken as two levels above the test data folder.
fs::path RepoRoot() { return testsupport::dataDir().parent_path().parent_path(); }

std::vector<std::string> ProgramSources() { return SourcesBelow(true); }

std::vector<std::string> AllSources() { return SourcesBelow(false); }

std::vector<std::string> ReadLines(const fs::path &file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string ReadText(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Spaces may stand before and after '#': "  # include \"a/b.h\"" gives "a/b.h". Angle-bracket
// includes and a quote left unclosed both give "".
std::string QuotedInclude(const std::string &line) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#')
        return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0)
        return {};
    const std::size_t open = line.find_first_not_of(" \t", i + 7);
    if (open == std::string::npos || line[open] != '"')
        return {};
    const std::size_t close = line.find('"', open + 1);
    return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

// Expects i < text.size(), since text[i] is read unguarded.
std::size_t LiteralEnd(const std::string &text, std::size_t i) {
    const std::size_t n = text.size();
    const char c = text[i];
    const bool afterWord = i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_');
    // The afterWord test keeps an identifier ending in R followed by a quote from being read as a
    // raw string.
    if (c == 'R' && i + 1 < n && text[i + 1] == '"' && !afterWord) {
        // A raw string runs to ")delimiter\"".
        const std::size_t paren = text.find('(', i + 2);
        if (paren == std::string::npos)
            return n;
        // For R"xy(...)xy" the delimiter is "xy", so the search is for ")xy\"". An unclosed raw
        // string runs to the end of the text.
        const std::string close = ")" + text.substr(i + 2, paren - i - 2) + "\"";
        const std::size_t end = text.find(close, paren);
        return end == std::string::npos ? n : end + close.size();
    }
    // A quote after a digit or letter separates digits (1'000); u8"..", L'..' are literals all the same.
    if (c == '"' || (c == '\'' && !(afterWord && std::isdigit(static_cast<unsigned char>(text[i - 1]))))) {
        std::size_t k = i + 1;
        while (k < n && text[k] != c && text[k] != '\n')
            k += text[k] == '\\' ? 2 : 1;
        return std::min(k + 1, n);
    }
    return i;
}

std::string WithoutComments(const std::string &text) {
    std::string out = text;
    const std::size_t n = text.size();
    std::size_t i = 0;
    // Line breaks are kept inside blanked comments, so line numbers still match the source.
    const auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < n; ++k)
            if (out[k] != '\n')
                out[k] = ' ';
    };
    while (i < n) {
        const char c = text[i];
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            const std::size_t end = text.find('\n', i);
            blank(i, end == std::string::npos ? n : end);
            // The scan resumes at the line break itself, which is then kept as ordinary text.
            i = end == std::string::npos ? n : end;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const std::size_t end = text.find("*/", i + 2);
            // An unclosed block comment is blanked to the end of the text.
            const std::size_t stop = end == std::string::npos ? n : end + 2;
            blank(i, stop);
            i = stop;
        } else if (const std::size_t end = LiteralEnd(text, i); end != i) {
            i = end;
        } else {
            ++i;
        }
    }
    return out;
}

}  // namespace sourcetree

#pragma once

// The repository's own sources, for the checks over the tree itself: where they lie, their lines,
// their includes and their code without comments.

#include <filesystem>
#include <string>
#include <vector>

namespace sourcetree {

std::filesystem::path RepoRoot();

// Every .h and .cpp of the programs and libraries (tests, benches, fuzz targets, scripts and
// builds are exempt), as paths below the repository ("pdf/base/worker_pool.h"), in order.
std::vector<std::string> ProgramSources();

// Every .h and .cpp of the repository, tests, benches and fuzz targets included, builds not.
std::vector<std::string> AllSources();

std::vector<std::string> ReadLines(const std::filesystem::path &file);
std::string ReadText(const std::filesystem::path &file);

// The path of a quoted #include line ("pdf/base/worker_pool.h"), or "" for any other line.
std::string QuotedInclude(const std::string &line);

// Where the string or character literal starting at i ends (the index after it); i itself when
// none starts there.
std::size_t LiteralEnd(const std::string &text, std::size_t i);

// The text with its comments blanked out (line breaks kept, so lines keep their numbers); string
// and character literals are kept as they are.
std::string WithoutComments(const std::string &text);

}  // namespace sourcetree

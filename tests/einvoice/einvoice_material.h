#pragma once
// The standard's public material (unit tests, examples) beside the project, read at test time.
#include <filesystem>
#include <string>

namespace einvoicetest {

// ../shared/einvoice/en16931 beside the project (also from a worktree further down), or
// $ORVIK_EINVOICE_DIR/en16931; empty when absent.
std::filesystem::path StandardMaterial();
std::string ReadFileBytes(const std::filesystem::path &path);

}  // namespace einvoicetest

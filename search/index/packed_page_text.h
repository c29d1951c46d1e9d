#pragma once

#include <optional>
#include <string>

// A page's text as the embedded index stored it for snippets before it kept runs of pages
// (page_runs.h): deflated (half the index's size otherwise) behind its length (4 bytes,
// little-endian). A run's bytes take the same form.
namespace search {

std::string PackPageText(const std::string &text);

// The text back; nullopt when the bytes are not what PackPageText wrote (a damaged database).
std::optional<std::string> UnpackPageText(const std::string &packed);

}  // namespace search

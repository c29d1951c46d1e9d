#pragma once

#include <optional>
#include <string>
#include <vector>

// The document's outline (its bookmarks) as the render server reads it for the explorer: a flat
// list in the tree's order, each entry with its depth, so that the reply stays small and the
// explorer rebuilds the tree without trusting the file's links between items.
namespace foundation {

// The outline is cut past these: a file may hold any number of items, nested any deep, with any
// long titles. The reason travels with the reply and the explorer shows it.
inline constexpr int MaxOutlineEntries = 20000;
inline constexpr int MaxOutlineDepth = 32;
inline constexpr int MaxOutlineTitle = 500;  // characters (code points)

struct OutlineEntry {
    std::string title;  // UTF-8, blanks and line breaks as one blank
    int depth = 0;      // 0: top level; an entry's children follow it with depth + 1
    // Its children are shown: the file's Count is positive (or it has none).
    bool open = false;
    // 1-based; 0 when the entry leads to no page of the document; -1 while its target is not read
    // (an entry inside a closed branch, read when the branch is opened).
    int page = 0;
    // The place on the page in points from its top as shown (turned by its Rotate); -1: the page's top.
    double top = -1;
    bool operator==(const OutlineEntry &) const = default;
};

struct DocumentOutline {
    std::vector<OutlineEntry> entries;
    // Why the outline is not whole (German, for the user); empty when nothing was cut.
    std::string cut;
    bool operator==(const DocumentOutline &) const = default;
};

// The reply file: UTF-8 JSON. Read gives nothing for bytes that are no such reply, and drops
// nothing silently: an entry whose depth jumps by more than one, or passes the caps, fails it.
std::string WriteDocumentOutline(const DocumentOutline &outline);
std::optional<DocumentOutline> ReadDocumentOutline(const std::string &bytes);

}  // namespace foundation

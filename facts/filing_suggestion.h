#pragma once

#include "facts/folder_model.h"

#include <string>
#include <string_view>
#include <vector>

// Where to file a document and under which name: the model's best folder (never the one it lies
// in) with the two next, and the template's name, free in that folder.
namespace facts {

struct TFilingSuggestion {
    std::string folder;             // empty: the model knows no other folder
    std::string name;               // free in folder; the file's own name when the template gives none
    std::vector<std::string> next;  // the next best folders, at most two
};

// alsoLeaveOut: folders never suggested besides the file's own (the other inboxes).
TFilingSuggestion SuggestFiling(const TFolderModel &model, const std::string &path, const TFilingFeatures &features,
                                const TDocumentFacts &facts, std::string_view nameTemplate,
                                const std::vector<std::string> &alsoLeaveOut = {});

}  // namespace facts

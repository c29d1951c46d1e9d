#pragma once

#include "facts/folder_model.h"
#include "search/index/search_index.h"

#include <filesystem>
#include <string>
#include <vector>

// The filing model learned from the index: each recorded file teaches its folder, from the text
// and facts the index holds for it, so no document is read again to learn.
namespace search {

// filing.model in the index's folder.
std::filesystem::path FilingModelBeside(const std::filesystem::path &indexFile);

// What the model sees of a recorded file: its pages' text and its stored facts; nullopt when the
// index does not hold it.
std::optional<facts::TFilingFeatures> RecordedFeatures(TSearchIndex &index, const std::string &path);

// A digest of the files recorded below folders (their paths and stamps): it changes when a file
// is filed, moved, changed or removed.
std::string IndexDigest(const std::vector<TFileEntry> &files);

// The files recorded below folders, in path order.
std::vector<TFileEntry> RecordedFiles(TSearchIndex &index, const std::vector<std::string> &folders);

// A model trained from every recorded file with something to learn from, its folder its class;
// its stamp the files' digest.
facts::TFolderModel TrainFolderModel(TSearchIndex &index, const std::vector<TFileEntry> &files);

// The model in modelFile when its stamp still matches the index, else one trained anew and
// written there (0600, through a file renamed in place). A damaged file is trained over. Raises
// std::runtime_error when the model file is refused (not the user's own, open to others) or
// cannot be written.
facts::TFolderModel UpToDateFolderModel(TSearchIndex &index, const std::vector<std::string> &folders,
                                        const std::filesystem::path &modelFile);

// Writes model to modelFile (0600, through a file renamed in place), as UpToDateFolderModel does:
// a model that learned a filing is read back until the index changes. Raises std::runtime_error
// as UpToDateFolderModel does.
void WriteFolderModel(const facts::TFolderModel &model, const std::filesystem::path &modelFile);

}  // namespace search

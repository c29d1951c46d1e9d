#pragma once

#include "facts/document_facts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Where a document belongs, learned from where the user's documents already lie: a multinomial
// naive Bayes over a document's words and its sender and kind, one class per folder. Counts only,
// so that a document filed or moved is learned (or forgotten) at once, without a new training.
namespace facts {

// What the model sees of a document: its distinct words and its facts as words of their own.
struct TFilingFeatures {
    std::vector<std::string> words;  // distinct, folded as the index folds them, no digits
    std::vector<std::string> facts;  // "sender:…", "kind:…"
};

// The words of text (the index's page texts) and the sender and kind of facts, at most 4 KB of
// them: a document adds no more than that to the saved model.
TFilingFeatures FilingFeatures(std::string_view text, const TDocumentFacts &facts);

struct TFolderGuess {
    std::string folder;
    double probability = 0;  // among the folders known, 0..1
};

class TFolderModel {
public:
    void Add(const std::string &folder, const TFilingFeatures &document);
    // Forgets a document learned in folder (a file moved away or deleted); one never learned
    // there changes nothing (false).
    bool Remove(const std::string &folder, const TFilingFeatures &document);

    // The count best folders for the document, best first; folders listed in leaveOut (the one it
    // lies in) are never suggested. Empty when the model knows no other folder.
    std::vector<TFolderGuess> Suggest(const TFilingFeatures &document, std::size_t count,
                                      const std::vector<std::string> &leaveOut = {}) const;

    std::size_t Documents() const;
    std::size_t Folders() const;

    // What the model was trained from (a digest of the index's files), to see it is out of date.
    std::string stamp;

    // A compact text form: words seen in one document only are left out, they tell no folder
    // apart from the others yet.
    std::string Save() const;
    // nullopt for anything Save did not write (a damaged or foreign file).
    static std::optional<TFolderModel> Load(std::string_view bytes);

private:
    struct TFolder {
        std::string name;
        std::uint32_t documents = 0;
        std::uint64_t tokens = 0;  // words counted over its documents, facts by their weight
    };
    // A word's count per folder, by the folder's place in folders_.
    using TPostings = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

    std::uint32_t FolderOf(const std::string &name);
    void Count(std::uint32_t folder, const std::string &word, std::int64_t by);

    std::vector<TFolder> folders_;
    std::unordered_map<std::string, std::uint32_t> folderIndex_;
    std::unordered_map<std::string, TPostings> words_;
};

}  // namespace facts

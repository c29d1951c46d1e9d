#pragma once

#include "facts/document_facts.h"
#include "facts/folder_model.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Where a document of an inbox goes and under which name: the folder model learned from the
// documents below the document folders, asked for one file the index knows. Reading the index and
// the model file takes its time: an advisor is used on a worker thread, one call after another.
namespace search {
class TSearchIndex;
}

namespace explorer {

struct TFilingProposal {
    QString path;         // the file
    QString folder;       // the best folder (a real path)
    QStringList next;     // the next best, at most two
    QString name;         // the template's name, free in folder
    QStringList folders;  // every folder below the document folders, to choose from
    facts::TDocumentFacts facts;  // what the name is made of, the user's corrections laid over
};

class TFilingAdvisor {
public:
    // indexFile: the index to read; empty: the one the settings name. The model lives beside it.
    explicit TFilingAdvisor(std::filesystem::path indexFile);

    // nullopt when the index does not know the file, or the model knows no folder for it (the
    // file's own and those in leaveOut, the inboxes, are never offered). roots: the document
    // folders.
    std::optional<TFilingProposal> Propose(const std::string &path, const std::vector<std::string> &roots,
                                           const std::vector<std::string> &leaveOut, const std::string &nameTemplate);
    // The file that lay at from now lies in folder: the model forgets it where it was and learns
    // it there, at once and in its file, so the next suggestion knows (the index follows later).
    void Learn(const std::string &from, const std::string &folder, const std::vector<std::string> &roots);
    // The filing of the file that lay at from into folder taken back, when it was the last one
    // learned: the model forgets it in folder and learns it where it lay again, as it was before
    // (only where it had been learned there), and is written back.
    void Unlearn(const std::string &from, const std::string &folder, const std::vector<std::string> &roots);

private:
    // The model as the index now stands, trained anew only when the index changed; false when
    // there is none (no index, a model file refused).
    bool upToDate(search::TSearchIndex &index, const std::vector<std::string> &roots);

    std::filesystem::path indexFile_, modelFile_;
    std::optional<facts::TFolderModel> model_;
    // The features of the file proposed last: the index still holds them under its old path
    // after a filing, but need not be read again.
    std::string featuresOf_;
    std::optional<facts::TFilingFeatures> features_;
    // What the last filing taught, to be taken back with it.
    struct TLearnedFiling {
        std::string shownFrom, from, folder;
        bool forgotten = false;  // it was learned where it lay, and forgotten there
        facts::TFilingFeatures features;
    };
    std::optional<TLearnedFiling> learned_;
};

// The real paths of the folders below roots, the roots included, sorted; hidden folders and
// links left out, at most kMostFilingFolders of them.
inline constexpr int kMostFilingFolders = 5000;
QStringList FilingFolders(const std::vector<std::string> &roots);

}  // namespace explorer

#include "explorer/filing/filing_advisor.h"

#include "facts/fact_corrections.h"
#include "facts/filing_suggestion.h"
#include "platform/qt/qstr.h"
#include "search/index/filing_training.h"
#include "search/index/index_location.h"
#include "search/index/index_opener.h"

#include <algorithm>
#include <exception>

namespace explorer {

namespace {

namespace fs = std::filesystem;

// The worker waits this long for a database the indexer keeps busy.
constexpr int kBusyWaitMs = 2000;

std::string folderOf(const std::string &path) { return fs::path(path).parent_path().string(); }

// As the index names files: links resolved (a file filed already is gone, its folder is not).
std::string indexPath(const std::string &path) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(path, ec);
    return ec ? path : real.string();
}

}  // namespace

TFilingAdvisor::TFilingAdvisor(fs::path indexFile)
    : indexFile_(std::move(indexFile)),
      modelFile_(search::FilingModelBeside(indexFile_.empty() ? search::DefaultIndexFile() : indexFile_)) {}

bool TFilingAdvisor::upToDate(search::TSearchIndex &index, const std::vector<std::string> &roots) {
    const std::string digest = search::IndexDigest(search::RecordedFiles(index, roots));
    if (model_ && model_->stamp == digest)
        return true;
    try {
        // The model goes where the index's own files go, into a folder checked as the index's is.
        search::PrepareIndexFolder(modelFile_);
        const search::TIndexFolder checked(modelFile_);
        model_ = search::UpToDateFolderModel(index, roots, modelFile_);
    } catch (const std::exception &) {
        model_.reset();
    }
    return model_.has_value();
}

std::optional<TFilingProposal> TFilingAdvisor::Propose(const std::string &shownPath, const std::vector<std::string> &roots,
                                                       const std::vector<std::string> &leaveOut, const std::string &nameTemplate) {
    const std::string path = indexPath(shownPath);
    try {
        const std::unique_ptr<search::TSearchIndex> index = search::OpenIndexForReading(indexFile_, kBusyWaitMs);
        std::optional<facts::TFilingFeatures> features = search::RecordedFeatures(*index, path);
        if (!features || !upToDate(*index, roots))
            return std::nullopt;
        facts::TDocumentFacts shown = index->FactsOf(path).value_or(facts::TDocumentFacts{});
        if (const std::optional<facts::TFileIdentity> id = facts::IdentityOf(path))
            shown = facts::TFactCorrections(search::CorrectionsFileOf(indexFile_)).Apply(*id, std::move(shown));
        const facts::TFilingSuggestion s = facts::SuggestFiling(*model_, path, *features, shown, nameTemplate, leaveOut);
        if (s.folder.empty())
            return std::nullopt;
        featuresOf_ = path;
        features_ = std::move(features);
        TFilingProposal out;
        out.path = platform::toQString(shownPath);
        out.folder = platform::toQString(s.folder);
        for (const std::string &folder : s.next)
            out.next << platform::toQString(folder);
        out.name = platform::toQString(s.name);
        out.folders = FilingFolders(roots);
        out.facts = std::move(shown);
        return out;
    } catch (const std::exception &) {
        // No index, a damaged one, a store refused: nothing to suggest, the panel stays away.
        return std::nullopt;
    }
}

void TFilingAdvisor::Learn(const std::string &shownFrom, const std::string &folder, const std::vector<std::string> &roots) {
    const std::string from = indexPath(shownFrom);
    learned_.reset();
    try {
        const std::unique_ptr<search::TSearchIndex> index = search::OpenIndexForReading(indexFile_, kBusyWaitMs);
        if (featuresOf_ != from || !features_)
            features_ = search::RecordedFeatures(*index, from);
        featuresOf_ = from;
        if (!features_ || !upToDate(*index, roots))
            return;
        const bool forgotten = model_->Remove(folderOf(from), *features_);
        model_->Add(folder, *features_);
        search::WriteFolderModel(*model_, modelFile_);
        learned_ = TLearnedFiling{shownFrom, from, folder, forgotten, *features_};
    } catch (const std::exception &) {
        // Not learned now, learned from the index once it has seen the move.
    }
}

void TFilingAdvisor::Unlearn(const std::string &shownFrom, const std::string &folder, const std::vector<std::string> &roots) {
    // Only what was learned is taken back: a filing the model never heard of changes nothing.
    if (!learned_ || learned_->shownFrom != shownFrom || learned_->folder != folder)
        return;
    const TLearnedFiling filing = std::move(*learned_);
    learned_.reset();
    try {
        const std::unique_ptr<search::TSearchIndex> index = search::OpenIndexForReading(indexFile_, kBusyWaitMs);
        // Trained anew when the index has seen the filing meanwhile: the file is in folder there.
        if (!upToDate(*index, roots))
            return;
        model_->Remove(filing.folder, filing.features);
        if (filing.forgotten)
            model_->Add(folderOf(filing.from), filing.features);
        search::WriteFolderModel(*model_, modelFile_);
    } catch (const std::exception &) {
        // Not taken back now; the index trains the model anew once it has seen the file back.
    }
}

QStringList FilingFolders(const std::vector<std::string> &roots) {
    QStringList out;
    for (const std::string &root : roots) {
        std::error_code ec;
        const fs::path real = fs::canonical(root, ec);
        if (ec || !fs::is_directory(real, ec))
            continue;
        out << platform::toQString(real.string());
        for (fs::recursive_directory_iterator it(real, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end && out.size() < kMostFilingFolders; it.increment(ec)) {
            const fs::directory_entry &entry = *it;
            const bool hidden = entry.path().filename().string().starts_with('.');
            if (entry.is_symlink(ec) || !entry.is_directory(ec) || hidden) {
                if (entry.is_directory(ec))
                    it.disable_recursion_pending();
                continue;
            }
            out << platform::toQString(entry.path().string());
        }
    }
    out.removeDuplicates();
    out.sort();
    return out;
}

}  // namespace explorer

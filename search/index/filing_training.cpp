#include "search/index/filing_training.h"

#include "facts/private_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace search {

namespace {

constexpr const char *kModelName = "Ablagemodell";

// FNV-1a over the bytes given, in order.
class TDigest {
public:
    void Add(std::string_view bytes) {
        for (const char c : bytes)
            hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        hash_ = (hash_ ^ 0xFF) * 1099511628211ull;  // ends a field: "ab","c" differs from "a","bc"
    }
    std::string Text() const {
        char buffer[17];
        std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash_));
        return buffer;
    }

private:
    std::uint64_t hash_ = 14695981039346656037ull;
};

std::string folderOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::filesystem::path FilingModelBeside(const std::filesystem::path &indexFile) { return indexFile.parent_path() / "filing.model"; }

std::optional<facts::TFilingFeatures> RecordedFeatures(TSearchIndex &index, const std::string &path) {
    const std::optional<std::vector<TPageText>> pages = index.PagesOf(path);
    if (!pages)
        return std::nullopt;
    std::string text;
    for (const TPageText &page : *pages)
        (text += page.text) += '\n';
    return facts::FilingFeatures(text, index.FactsOf(path).value_or(facts::TDocumentFacts{}));
}

std::string IndexDigest(const std::vector<TFileEntry> &files) {
    TDigest digest;
    for (const TFileEntry &f : files) {
        digest.Add(f.path);
        digest.Add(std::to_string(f.stamp.size) + ' ' + std::to_string(f.stamp.mtimeNs));
    }
    return std::to_string(files.size()) + '-' + digest.Text();
}

std::vector<TFileEntry> RecordedFiles(TSearchIndex &index, const std::vector<std::string> &folders) {
    std::vector<TFileEntry> files;
    for (const std::string &folder : folders)
        for (TFileEntry &f : index.FilesUnder(folder))
            files.push_back(std::move(f));
    std::sort(files.begin(), files.end(), [](const TFileEntry &a, const TFileEntry &b) { return a.path < b.path; });
    return files;
}

facts::TFolderModel TrainFolderModel(TSearchIndex &index, const std::vector<TFileEntry> &files) {
    facts::TFolderModel model;
    for (const TFileEntry &f : files) {
        const std::optional<facts::TFilingFeatures> features = RecordedFeatures(index, f.path);
        if (features && (!features->words.empty() || !features->facts.empty()))
            model.Add(folderOf(f.path), *features);
    }
    model.stamp = IndexDigest(files);
    return model;
}

facts::TFolderModel UpToDateFolderModel(TSearchIndex &index, const std::vector<std::string> &folders,
                                        const std::filesystem::path &modelFile) {
    const std::vector<TFileEntry> files = RecordedFiles(index, folders);
    const std::string digest = IndexDigest(files);
    if (const std::optional<std::string> bytes = facts::ReadPrivateFile(modelFile, kModelName))
        if (std::optional<facts::TFolderModel> stored = facts::TFolderModel::Load(*bytes); stored && stored->stamp == digest)
            return std::move(*stored);
    const std::string bytes = TrainFolderModel(index, files).Save();
    facts::WritePrivateFile(modelFile, bytes, kModelName);
    // As it will be read next time: the words it leaves out are left out now too.
    return *facts::TFolderModel::Load(bytes);
}

void WriteFolderModel(const facts::TFolderModel &model, const std::filesystem::path &modelFile) {
    facts::WritePrivateFile(modelFile, model.Save(), kModelName);
}

}  // namespace search

#include "facts/filing_suggestion.h"

#include "facts/filing_name.h"
#include "platform/safe_file_name.h"

#include <filesystem>

namespace facts {

TFilingSuggestion SuggestFiling(const TFolderModel &model, const std::string &path, const TFilingFeatures &features,
                                const TDocumentFacts &facts, std::string_view nameTemplate,
                                const std::vector<std::string> &alsoLeaveOut) {
    const std::filesystem::path file(path);
    std::vector<std::string> leaveOut = alsoLeaveOut;
    leaveOut.push_back(file.parent_path().string());
    const std::vector<TFolderGuess> guesses = model.Suggest(features, 3, leaveOut);
    TFilingSuggestion out;
    if (guesses.empty())
        return out;
    out.folder = guesses.front().folder;
    for (std::size_t i = 1; i < guesses.size(); ++i)
        out.next.push_back(guesses[i].folder);
    // The file's own extension, as safe as the rest of the name and short, or none.
    std::string extension = platform::SafeFileName(file.extension().string(), "");
    if (!extension.empty())
        extension.insert(0, ".");
    constexpr std::size_t kLongestExtension = 16;
    if (extension.size() > kLongestExtension)
        extension.clear();
    std::string name = FilingName(nameTemplate, facts, extension);
    // Else the file's own name, as safe.
    if (name.empty())
        name = platform::SafeFileName(file.stem().string(), extension, kNumberedNameRoom);
    if (name.empty())
        name = "Dokument" + extension;
    out.name = FreeName(out.folder, name);
    return out;
}

}  // namespace facts

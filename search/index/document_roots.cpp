#include "search/index/document_roots.h"

#include <stdexcept>

namespace search {

namespace {

// One part of a stored path: a name, never "", "." or "..".
bool isName(std::string_view part) { return !part.empty() && part != "." && part != ".."; }

}  // namespace

void TDocumentRoots::Add(const std::string &name, const std::filesystem::path &folder) {
    if (!isName(name) || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        throw std::invalid_argument("Name einer Dokumentwurzel leer oder mit \"/\": " + name);
    if (!folder.is_absolute())
        throw std::invalid_argument("Ordner der Dokumentwurzel " + name + " ist kein absoluter Pfad: " + folder.string());
    // As the indexer names files: the folder's real path when it exists.
    std::error_code ec;
    std::filesystem::path real = std::filesystem::weakly_canonical(folder, ec);
    std::string text = (ec ? folder.lexically_normal() : real).string();
    while (text.size() > 1 && text.ends_with('/'))
        text.pop_back();
    folders_[name] = text;
}

bool TDocumentRoots::IsStoredForm(std::string_view stored) {
    if (stored.find('\0') != std::string_view::npos)
        return false;
    for (std::size_t start = 0;;) {
        const std::size_t slash = stored.find('/', start);
        if (!isName(stored.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start)))
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

std::optional<std::string> TDocumentRoots::Stored(const std::string &local) const {
    const std::pair<const std::string, std::string> *best = nullptr;
    for (const auto &root : folders_) {
        const std::string &folder = root.second;
        const bool below = local == folder || (local.starts_with(folder) && (folder == "/" || local[folder.size()] == '/'));
        if (below && (!best || folder.size() > best->second.size()))
            best = &root;
    }
    if (!best)
        return std::nullopt;
    const std::string rest = local.substr(best->second.size());
    std::string stored = best->first + (best->second == "/" && !rest.empty() ? "/" : "") + rest;
    if (!IsStoredForm(stored))
        return std::nullopt;
    return stored;
}

std::optional<std::string> TDocumentRoots::Local(const std::string &stored) const {
    if (!IsStoredForm(stored))
        return std::nullopt;
    const std::size_t slash = stored.find('/');
    const auto it = folders_.find(stored.substr(0, slash));
    if (it == folders_.end())
        return std::nullopt;
    if (slash == std::string::npos)
        return it->second;
    return (it->second == "/" ? "" : it->second) + stored.substr(slash);
}

}  // namespace search

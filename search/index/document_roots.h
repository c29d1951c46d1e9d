#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace search {

// Named document roots: a shared index stores a path below a root as "NAME/relative", so that
// workstations which mount the same folder at different places ("Rechnungen" at /mnt/rechnungen
// here, at /srv/buero/rechnungen there) share its entries. Every role that may write the shared
// index can add rows, so a row is trusted only in that form: relative to a root, without "..",
// "." or empty parts, absolute parts or NUL. A row that breaks it names a file outside every root
// (another user's, say) and is never shown.
class TDocumentRoots {
public:
    // Raises std::invalid_argument for an empty name, ".", "..", a name with "/" or NUL, or a folder
    // that is not absolute.
    void Add(const std::string &name, const std::filesystem::path &folder);
    bool Empty() const { return folders_.empty(); }
    const std::map<std::string, std::string> &Folders() const { return folders_; }

    // The stored form of a local absolute path; nullopt when it lies below no root.
    std::optional<std::string> Stored(const std::string &local) const;
    // The local path of a stored one; nullopt when its root is not mapped on this workstation or
    // the row is not of the stored form.
    std::optional<std::string> Local(const std::string &stored) const;

    // Whether a row has the stored form (whatever its root's name).
    static bool IsStoredForm(std::string_view stored);

private:
    std::map<std::string, std::string> folders_;  // name -> folder, without a trailing "/"
};

}  // namespace search

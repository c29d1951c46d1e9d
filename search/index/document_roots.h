#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace search {

// Named document roots: a shared index stores a path below a root as "NAME/relative", so that
// workstations which mount the same folder at different places ("Rechnungen" at /mnt/rechnungen
// here, at /srv/buero/rechnungen there) share its entries. Paths outside every root stay as they are.
class TDocumentRoots {
public:
    // Raises std::invalid_argument for an empty name, a name with "/" or a folder that is not absolute.
    void Add(const std::string &name, const std::filesystem::path &folder);
    bool Empty() const { return folders_.empty(); }

    // The stored form of a local absolute path.
    std::string Stored(const std::string &local) const;
    // The local path of a stored one; nullopt when its root is not mapped on this workstation.
    std::optional<std::string> Local(const std::string &stored) const;

private:
    std::map<std::string, std::string> folders_;  // name -> folder, without a trailing "/"
};

}  // namespace search

/*
 * Lists the regular files below a document folder by a sorted, depth-first walk with lstat,
 * following links only to targets inside the canonical root. WalkDocumentFolder makes the root and
 * the left-out folders canonical, seeds the seen set with the root's device and inode, and hands
 * them to a TWalker. Its walk and visit call each other and fill one TWalkResult.
 */
#include "search/indexer/folder_walker.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>

namespace search {

namespace fs = std::filesystem;

namespace {

// Compares part by part, so root /a/b holds /a/b/c but not /a/bc, because "b" and "bc" are
// different parts. A path shorter than root is outside.
bool isInside(const fs::path &canonical, const fs::path &root) {
    auto r = root.begin(), c = canonical.begin();
    for (; r != root.end(); ++r, ++c)
        if (c == canonical.end() || *r != *c)
            return false;
    return true;
}

struct TWalker {
    fs::path root;  // canonical
    std::vector<fs::path> leftOut;
    std::set<std::pair<dev_t, ino_t>> seen;
    TWalkResult result;

    void walk(const fs::path &folder) {
        DIR *dir = ::opendir(folder.c_str());
        if (!dir) {
            result.unreadable.push_back(folder.string());
            return;
        }
        std::vector<std::string> names;
        while (const dirent *e = ::readdir(dir))
            if (e->d_name[0] != '.')
                names.emplace_back(e->d_name);
        ::closedir(dir);
        // Sorting makes the listing order the same on every run, whatever order readdir returns.
        std::sort(names.begin(), names.end());
        for (const std::string &name : names)
            visit(folder / name);
    }

    void visit(const fs::path &path) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0)
            return;
        struct stat target = link;
        fs::path resolved = path;
        if (S_ISLNK(link.st_mode)) {
            std::error_code ec;
            resolved = fs::canonical(path, ec);
            // A link is kept only if its canonical target lies inside root. The target is then
            // lstat'ed, and its type, stamp, device and inode are what the entry records.
            if (ec || !isInside(resolved, root) || ::lstat(resolved.c_str(), &target) != 0)
                return;
        }
        if (S_ISDIR(target.st_mode)) {
            // Compared by the path as listed, against the canonical left-out paths.
            if (std::find(leftOut.begin(), leftOut.end(), path) != leftOut.end())
                return;
            // A folder whose device and inode were seen before, through a link or a loop, is not
            // walked again.
            if (seen.insert({target.st_dev, target.st_ino}).second)
                walk(path);
            return;
        }
        if (!S_ISREG(target.st_mode))
            return;
        result.files.push_back(
            {path.string(), {target.st_size, std::int64_t{target.st_mtim.tv_sec} * 1000000000 + target.st_mtim.tv_nsec},
             NameText(root, path), resolved.string(), target.st_dev, target.st_ino});
    }
};

}  // namespace

bool StampOf(const fs::path &file, TFileStamp &stamp) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp = {st.st_size, std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
    return true;
}

std::string NameText(const fs::path &root, const fs::path &file) {
    std::string out = file.filename().string();
    const fs::path relative = file.parent_path().lexically_relative(root);
    if (!relative.empty() && relative != ".")
        out += "\n" + relative.string();
    return out;
}

TWalkResult WalkDocumentFolder(const fs::path &root, const std::vector<fs::path> &leftOut) {
    TWalker w;
    std::error_code ec;
    w.root = fs::canonical(root, ec);
    if (ec) {
        w.result.unreadable.push_back(root.string());
        return std::move(w.result);
    }
    for (const fs::path &p : leftOut) {
        // A left-out path with a trailing slash ends in an empty name; dropping it lets /a/b/
        // compare equal to /a/b.
        fs::path real = fs::weakly_canonical(p, ec);
        if (!real.has_filename())
            real = real.parent_path();
        w.leftOut.push_back(real);
    }
    struct stat st {};
    if (::stat(w.root.c_str(), &st) == 0)
        w.seen.insert({st.st_dev, st.st_ino});
    w.walk(w.root);
    return std::move(w.result);
}

}  // namespace search

#pragma once

// The data of the CJK character collections that fonts which are not embedded need: the
// predefined CMaps by name and the Unicode value of each CID of a collection, read at run time
// from the CMap and CID-to-Unicode resources that poppler-data installs.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/encoding_cmap.h"

namespace pdf {

// The Unicode value of each CID of a character collection, 0 where it has none; spaces are
// U+0020.
using TCIDUnicode = std::vector<char32_t>;

class TCIDResources {
public:
    // Where poppler-data puts them.
    static constexpr std::string_view kDefaultFolder = "/usr/share/poppler";
    // A collection has at most this many CIDs, and its table file is read up to this size.
    static constexpr std::size_t kMaxCIDs = 65536;
    static constexpr std::size_t kMaxTableBytes = 1u << 20;

    explicit TCIDResources(std::filesystem::path folder = std::filesystem::path(kDefaultFolder));
    TCIDResources(const TCIDResources &) = delete;
    TCIDResources &operator=(const TCIDResources &) = delete;

    // A predefined CMap by name, read once; Identity-H and Identity-V need no file. nullptr for
    // a name no file holds (or no plain file name) and a file that is not a CMap.
    std::shared_ptr<const TPDFCMap> PredefinedCMap(std::string_view name);
    // The table of the collection ("Japan1", "GB1", "CNS1", "Korea1"), read once; nullptr when
    // it is not installed.
    std::shared_ptr<const TCIDUnicode> CIDUnicode(std::string_view ordering);

    // The resources of the process, from the default folder.
    static TCIDResources &Process();

private:
    std::shared_ptr<const TPDFCMap> loadCMap(std::string_view name, int depth);

    std::filesystem::path folder_;
    std::mutex lock_;
    // nullptr entries: looked for and not found.
    std::map<std::string, std::shared_ptr<const TPDFCMap>, std::less<>> cmaps_;
    std::map<std::string, std::shared_ptr<const TCIDUnicode>, std::less<>> tables_;
};

}  // namespace pdf

#include "pdf/fonts/cid_resources.h"

#include <algorithm>
#include <charconv>
#include <fstream>

namespace pdf {

namespace {

// The folders of cMap/ that hold the predefined CMaps of each collection.
constexpr std::string_view kCollectionFolders[] = {"Adobe-Japan1", "Adobe-GB1", "Adobe-CNS1", "Adobe-Korea1",
                                                   "Adobe-KR", "Adobe-Japan2"};

// A resource name as a plain file name: letters, digits and "-_.+", not starting with a dot.
bool plainName(std::string_view name) {
    return !name.empty() && name.size() <= 64 && name[0] != '.' && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.' || c == '+';
    });
}

// The file's bytes when it is a plain file of at most limit bytes.
bool readLimited(const std::filesystem::path &path, std::size_t limit, std::string &out) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > limit)
        return false;
    std::ifstream in(path, std::ios::binary);
    out.resize(static_cast<std::size_t>(size));
    return in && in.read(out.data(), static_cast<std::streamsize>(size));
}

}  // namespace

TCIDResources::TCIDResources(std::filesystem::path folder) : folder_(std::move(folder)) {}

TCIDResources &TCIDResources::Process() {
    static TCIDResources resources;
    return resources;
}

std::shared_ptr<const TPDFCMap> TCIDResources::PredefinedCMap(std::string_view name) { return loadCMap(name, 0); }

std::shared_ptr<const TPDFCMap> TCIDResources::loadCMap(std::string_view name, int depth) {
    if (name == "Identity-H" || name == "Identity-V")
        return TPDFCMap::Identity(name == "Identity-V");
    if (!plainName(name))
        return nullptr;
    {
        std::lock_guard guard(lock_);
        if (const auto found = cmaps_.find(name); found != cmaps_.end())
            return found->second;
    }
    std::string text, ordering;
    for (const std::string_view collection : kCollectionFolders)
        if (readLimited(folder_ / "cMap" / collection / name, TPDFCMap::kMaxTextBytes, text)) {
            ordering = collection.substr(collection.find('-') + 1);
            break;
        }
    std::shared_ptr<const TPDFCMap> cmap;
    // Parsed without the lock: the CMap it uses is loaded on the way.
    if (text.find("begincmap") != std::string::npos)
        cmap = TPDFCMap::Parse(
            text, std::string(name), ordering,
            [this](std::string_view used, int usedDepth) { return loadCMap(used, usedDepth); }, depth);
    std::lock_guard guard(lock_);
    return cmaps_.try_emplace(std::string(name), std::move(cmap)).first->second;
}

std::shared_ptr<const TCIDUnicode> TCIDResources::CIDUnicode(std::string_view ordering) {
    if (!plainName(ordering))
        return nullptr;
    {
        std::lock_guard guard(lock_);
        if (const auto found = tables_.find(ordering); found != tables_.end())
            return found->second;
    }
    std::string text;
    std::shared_ptr<TCIDUnicode> table;
    if (readLimited(folder_ / "cidToUnicode" / ("Adobe-" + std::string(ordering)), kMaxTableBytes, text)) {
        // One hexadecimal value per line, the line's number being the CID.
        table = std::make_shared<TCIDUnicode>();
        for (std::size_t at = 0; at < text.size() && table->size() < kMaxCIDs;) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            std::string_view line = std::string_view(text).substr(at, end - at);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                line.remove_suffix(1);
            std::uint32_t value = 0;
            const auto [stop, error] = std::from_chars(line.data(), line.data() + line.size(), value, 16);
            if (error != std::errc() || stop != line.data() + line.size() || value > 0x10FFFF)
                value = 0;
            // Japan1 lists its spaces as no-break spaces; in text they are the blanks between
            // words, as other readers give them.
            table->push_back(value == 0xA0 ? U' ' : value);
            at = end + 1;
        }
    }
    std::lock_guard guard(lock_);
    return tables_.try_emplace(std::string(ordering), std::move(table)).first->second;
}

}  // namespace pdf

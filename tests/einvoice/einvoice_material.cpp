#include "einvoice_material.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace einvoicetest {

std::filesystem::path StandardMaterial() {
    namespace fs = std::filesystem;
    if (const char *dir = std::getenv("ORVIK_EINVOICE_DIR"))
        return fs::is_directory(fs::path(dir) / "en16931") ? fs::path(dir) / "en16931" : fs::path();
    for (fs::path folder = fs::path(ORVIK_SOURCE_DIR); folder.has_relative_path(); folder = folder.parent_path()) {
        const fs::path candidate = folder.parent_path() / "shared" / "einvoice" / "en16931";
        if (fs::is_directory(candidate))
            return candidate;
    }
    return {};
}

std::string ReadFileBytes(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace einvoicetest

#include "platform/registry.h"

#include "platform/case_fold.h"

#include <cstdlib>
#include <fstream>

namespace platform {

std::filesystem::path RegistryFile()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    if (config && *config) base = config;
    else if (const char *home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".config";
    else return {};
    return base / "larkspan" / "registry.ini";
}

namespace {

std::string trim(const std::string &s)
{
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

}  // namespace

std::string ReadRegistryString(const std::string &key, const std::string &name)
{
    std::filesystem::path file = RegistryFile();
    if (file.empty()) return {};
    std::ifstream in(file);
    std::string line;
    bool inKey = false;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t.front() == '[' && t.back() == ']') {
            inKey = SameText(t.substr(1, t.size() - 2), key);
            continue;
        }
        if (!inKey) continue;
        auto eq = t.find('=');
        if (eq != std::string::npos && SameText(trim(t.substr(0, eq)), name))
            return trim(t.substr(eq + 1));
    }
    return {};
}

}  // namespace platform

/*
 * Keeps registry-style string values in an INI file under the user's configuration directory.
 * Reading scans the file line by line for the section and the name; writing loads every line,
 * replaces or inserts one entry and writes the whole file back.
 */
#include "platform/registry.h"

#include "platform/case_fold.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

namespace platform {

std::filesystem::path RegistryFile()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // An empty path means no location was found; both read and write then give up.
    if (config && *config) base = config;
    else if (const char *home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".config";
    else return {};
    return base / "larkspan" / "registry.ini";
}

namespace {

std::string trim(const std::string &s)
{
    // Carriage returns are trimmed too, so files with CRLF line ends read the same.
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
        // The first matching name in a matching section wins; a key whose section appears twice is
        // searched in both.
        if (eq != std::string::npos && SameText(trim(t.substr(0, eq)), name))
            return trim(t.substr(eq + 1));
    }
    return {};
}

bool WriteRegistryString(const std::string &key, const std::string &name, const std::string &value)
{
    std::filesystem::path file = RegistryFile();
    if (file.empty()) return false;
    std::vector<std::string> lines;
    {
        std::ifstream in(file);
        // A missing file reads as no lines, so the write creates it.
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    const std::string entry = name + "=" + value;
    bool inKey = false;
    std::size_t keyEnd = std::string::npos;  // where a new name goes: after the key's last line
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string t = trim(lines[i]);
        if (!t.empty() && t.front() == '[' && t.back() == ']') {
            inKey = SameText(t.substr(1, t.size() - 2), key);
            if (inKey) keyEnd = i + 1;
            continue;
        }
        if (!inKey) continue;
        // Blank lines do not move keyEnd, so a new entry goes right after the section's last
        // non-blank line: with "[K]", "a=1", "", "[L]" it lands between "a=1" and the blank line.
        if (!t.empty()) keyEnd = i + 1;
        auto eq = t.find('=');
        if (t.empty() || t[0] == ';' || eq == std::string::npos || !SameText(trim(t.substr(0, eq)), name)) continue;
        // The whole line is replaced, so its original spacing around '=' is lost.
        lines[i] = entry;
        keyEnd = std::string::npos;
        inKey = false;
        break;
    }
    if (keyEnd != std::string::npos) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(keyEnd), entry);
    } else if (std::none_of(lines.begin(), lines.end(), [&](const std::string &l) { return l == entry; })) {
        lines.push_back("[" + key + "]");
        lines.push_back(entry);
    }
    std::error_code ec;
    // A directory error is ignored here; it shows up as the stream failing to open, which makes
    // flush report false.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::trunc);
    for (const std::string &line : lines) out << line << '\n';
    return static_cast<bool>(out.flush());
}

}  // namespace platform

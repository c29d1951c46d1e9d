/*
 * Builds German names for country and currency codes from two kinds of files: JSON tables that
 * give each code an English name, and gettext .mo catalogs that translate those names. The
 * constructor calls ReadTable once per standard. ReadTable reads both files through ReadSmallFile,
 * parses the JSON with JsonEntries and the catalog with ReadMoCatalog, which reads its words
 * through MoWords. A missing, oversized or unreadable file arrives as empty bytes and so as an
 * empty table or catalog. A code whose name has no translation keeps the English name, and Country
 * and Currency fall back to the trimmed code.
 */
#include "einvoice/iso_code_names.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

namespace einvoice {

namespace {

// The tables are a few hundred kB; anything far larger is not the package's file.
constexpr std::uintmax_t kMaxTableBytes = 8 * 1024 * 1024;
// The gettext .mo magic number; ReadMoCatalog compares the file's first word with it in both byte
// orders.
constexpr std::uint32_t kMoMagic = 0x950412de;

std::string ReadSmallFile(const std::filesystem::path &path) {
    std::error_code ec;
    // A missing file reports its failure through ec instead of throwing, and is read as empty.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxTableBytes)
        return {};
    std::string bytes(size, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(bytes.data(), std::streamsize(size));
    // A short read gives an empty string, so a partly read file is never parsed as a shorter
    // table.
    return in.gcount() == std::streamsize(size) ? bytes : std::string();
}

// The entries of an iso-codes JSON table: flat objects of string members. Only what the package
// writes is read ("\uXXXX" escapes to UTF-8); anything else ends the reading.
std::vector<std::map<std::string, std::string>> JsonEntries(std::string_view json) {
    std::vector<std::map<std::string, std::string>> entries;
    // Reading starts at the first '['; without one, at is npos, the loop below never runs and no
    // entries come back.
    size_t at = json.find('[');
    // Reads the quoted string starting at at and leaves at just past its closing quote; returns
    // false when at is not on a quote, or when the text ends before the string does.
    const auto string = [&](std::string &out) {
        if (at >= json.size() || json[at] != '"')
            return false;
        for (++at; at < json.size() && json[at] != '"'; ++at) {
            if (json[at] != '\\') {
                out += json[at];
                continue;
            }
            if (++at >= json.size())
                return false;
            if (json[at] != 'u') {
                out += json[at] == 'n' ? '\n' : json[at] == 't' ? '\t' : json[at];
                continue;
            }
            if (at + 4 >= json.size() || json.substr(at + 1, 4).find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
                return false;
            const unsigned code = unsigned(std::stoul(std::string(json.substr(at + 1, 4)), nullptr, 16));
            at += 4;
            if (code < 0x80) {
                out += char(code);
            } else if (code < 0x800) {
                out += char(0xC0 | (code >> 6));
                out += char(0x80 | (code & 0x3F));
            } else {
                out += char(0xE0 | (code >> 12));
                out += char(0x80 | ((code >> 6) & 0x3F));
                out += char(0x80 | (code & 0x3F));
            }
        }
        ++at;
        // When the loop stopped at the end of the text without a closing quote, the increment puts
        // at past the end, and the string counts as unterminated.
        return at <= json.size();
    };
    const auto skip = [&] {
        // Commas are skipped together with white space, so the separators between members and
        // between entries need no handling of their own.
        while (at < json.size() && (json[at] == ' ' || json[at] == '\n' || json[at] == '\r' || json[at] == '\t' || json[at] == ','))
            ++at;
    };
    while (at != std::string_view::npos && at < json.size()) {
        at = json.find('{', at);
        if (at == std::string_view::npos)
            break;
        ++at;
        std::map<std::string, std::string> entry;
        // Reads "key": value pairs until the closing brace; a malformed pair returns the entries
        // completed so far and drops the one being read.
        for (skip(); at < json.size() && json[at] != '}'; skip()) {
            std::string key, value;
            if (!string(key))
                return entries;
            skip();
            if (at >= json.size() || json[at] != ':')
                return entries;
            ++at;
            skip();
            if (!string(value))
                return entries;
            entry.emplace(std::move(key), std::move(value));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Code to German name for one table: standard "3166-1" keyed by alpha_2, "4217" by alpha_3.
std::map<std::string, std::string, std::less<>> ReadTable(const std::filesystem::path &share, const std::string &standard,
                                                          const char *codeKey) {
    // The standard picks both files: for example "3166-1" reads iso_3166-1.mo and iso_3166-1.json.
    const std::string name = "iso_" + standard;
    const auto german = ReadMoCatalog(ReadSmallFile(share / "locale" / "de" / "LC_MESSAGES" / (name + ".mo")));
    std::map<std::string, std::string, std::less<>> names;
    for (const auto &entry : JsonEntries(ReadSmallFile(share / "iso-codes" / "json" / (name + ".json")))) {
        const auto code = entry.find(codeKey);
        const auto english = entry.find("name");
        if (code == entry.end() || english == entry.end())
            continue;
        const auto translated = german.find(english->second);
        // emplace keeps the first entry of a code that appears twice; an English name with no
        // catalog entry stays English.
        names.emplace(code->second, translated == german.end() ? english->second : translated->second);
    }
    return names;
}

std::string Trimmed(std::string_view code) {
    const size_t first = code.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    // Unlike NormalizeSpace, inner white space is kept; only the ends are cut, and an all-blank
    // code becomes "".
    return std::string(code.substr(first, code.find_last_not_of(" \t\r\n") - first + 1));
}

// The catalog's words in the byte order its magic number tells.
class MoWords {
public:
    explicit MoWords(std::string_view bytes) : bytes_(bytes) {}
    // Must run before any other word is read: it reads the magic with swapped_ still false, and
    // sets swapped_ when the magic does not match as read. Returns false when the first word
    // matches in neither byte order.
    bool SetOrder() {
        const std::optional<std::uint32_t> magic = Word(0);
        swapped_ = magic && *magic != kMoMagic;
        return magic && (*magic == kMoMagic || Swap(*magic) == kMoMagic);
    }
    // Assembles four bytes least significant first and swaps them when SetOrder found the other
    // order; nothing when the word would run past the end.
    std::optional<std::uint32_t> Word(std::uint64_t at) const {
        if (at + 4 > bytes_.size())
            return std::nullopt;
        std::uint32_t word = 0;
        for (int i = 3; i >= 0; --i)
            word = (word << 8) | static_cast<unsigned char>(bytes_[at + std::uint64_t(i)]);
        return swapped_ ? Swap(word) : word;
    }
    // The string the table entry at 'at' points to; nothing when it leaves the file.
    std::optional<std::string_view> String(std::uint64_t at) const {
        const std::optional<std::uint32_t> length = Word(at), offset = Word(at + 4);
        // A table entry holds the length and then the offset; the sum is taken in 64 bits, so a
        // huge offset cannot wrap past the size check.
        if (!length || !offset || std::uint64_t{*offset} + *length > bytes_.size())
            return std::nullopt;
        return bytes_.substr(*offset, *length);
    }

private:
    static std::uint32_t Swap(std::uint32_t w) { return (w >> 24) | ((w >> 8) & 0xFF00) | ((w << 8) & 0xFF0000) | (w << 24); }
    std::string_view bytes_;
    bool swapped_ = false;
};

}  // namespace

std::map<std::string, std::string, std::less<>> ReadMoCatalog(std::string_view bytes) {
    std::map<std::string, std::string, std::less<>> catalog;
    MoWords words(bytes);
    if (!words.SetOrder())
        return catalog;
    // The header words: the string count at 8, the offset of the originals table at 12 and of the
    // translations table at 16.
    const std::optional<std::uint32_t> count = words.Word(8), originals = words.Word(12), translations = words.Word(16);
    if (!count || !originals || !translations)
        return catalog;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto original = words.String(std::uint64_t{*originals} + 8 * std::uint64_t{i});
        const auto translation = words.String(std::uint64_t{*translations} + 8 * std::uint64_t{i});
        // An entry that points outside the file empties the whole catalog, not only that entry;
        // the 64-bit offsets keep a large count from wrapping onto valid entries.
        if (!original || !translation)
            return {};
        // The header (empty original), entries with a context (\4) and plural forms (\0).
        if (original->empty() || original->find('\4') != std::string_view::npos || original->find('\0') != std::string_view::npos)
            continue;
        catalog.emplace(std::string(*original), std::string(*translation));
    }
    return catalog;
}

// Both tables are read once here; the default constructor leaves them empty, so every lookup
// returns its code.
IsoCodeNames::IsoCodeNames(const std::filesystem::path &share)
    : countries_(ReadTable(share, "3166-1", "alpha_2")), currencies_(ReadTable(share, "4217", "alpha_3")) {}

std::string IsoCodeNames::Country(std::string_view code) const {
    const std::string key = Trimmed(code);
    const auto found = countries_.find(key);
    // For example " DE " is looked up as "DE", and an unknown "XX" returns "XX".
    return found == countries_.end() ? key : found->second;
}

std::string IsoCodeNames::Currency(std::string_view code) const {
    const std::string key = Trimmed(code);
    const auto found = currencies_.find(key);
    return found == currencies_.end() ? key : found->second;
}

}  // namespace einvoice

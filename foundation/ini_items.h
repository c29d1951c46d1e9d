#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

enum class TIniLineKind : std::uint8_t {
    Key,       // a line with "=", parsed
    Plain,     // a line without "=", parsed
    Unparsed,  // not looked at yet
    Section,   // "[" ... "]"
    Comment,   // first character ";"
    Blank,
};

// One line of an initialisation file. A line keeps its bytes as loaded and is saved with them
// unless it was written, so a rewrite changes only the lines that were written.
struct TIniLine {
    TIniLineKind Kind = TIniLineKind::Unparsed;
    bool Written = false;    // saved as Text "=" Value instead of Raw
    std::uint32_t Hash = 0;  // key lines: the hash of the name
    std::string Raw;         // the line as loaded (or built)
    std::string Text;        // key lines: the name; plain lines: the line without leading blanks
    std::string Value;       // key lines: the value (trimmed when loaded)
};

// Without leading and trailing control characters and blanks (the class library's Trim).
std::string_view TrimBlanks(std::string_view s);

// Names of sections and keys match without regard to case; the hash agrees with that match.
std::uint32_t IniNameHash(std::string_view name);
bool SameIniName(std::string_view a, std::string_view b);

// The line store of TFastIniFile: the lines in file order, an index of the sections by name
// hash, and per-section key indexes for large files.
class TIniItems {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    struct TSectionEntry {
        std::string Name;
        std::uint32_t Hash = 0;
        std::size_t FirstLine = 0;  // the line after the header
        // 256 buckets by the low byte of a key's hash, each with key line indexes in file order.
        std::unique_ptr<std::array<std::vector<std::size_t>, 256>> KeyIndex;
    };

    struct TStatistics {
        std::size_t Blank = 0, Comment = 0, Other = 0, Sections = 0;
    };

    TIniItems();
    ~TIniItems();

    // Replaces the store with the lines of text (CR, LF or CR LF end a line; a 0 ends the text).
    void LoadText(std::string_view text);
    // Every line followed by CR LF.
    std::string SaveText() const;
    void Clear();

    std::size_t Count() const { return lines_.size(); }
    // Raises EListError for an index outside the store.
    const TIniLine &Line(std::size_t index) const;
    TIniLine &Line(std::size_t index);
    bool IndexKeys() const { return indexKeys_; }

    // The section of that name, or none; with create, a missing one is appended.
    TSectionEntry *FindSection(std::string_view name, bool create);
    // The line index of the key in the section, or npos; with create, a missing one is inserted.
    std::size_t FindKey(TSectionEntry &section, std::string_view name, bool create);
    // One past the section's last line (the next header or the end).
    std::size_t SectionEnd(const TSectionEntry &section) const;
    // Parses the line when it was not parsed yet.
    void Parse(std::size_t index);
    void DeleteKeyLine(TSectionEntry &section, std::size_t index);
    void EraseSection(TSectionEntry &section);

private:
    std::size_t findKeyLinear(const TSectionEntry &section, std::string_view name, std::uint32_t hash);
    std::size_t findKeyIndexed(TSectionEntry &section, std::string_view name, std::uint32_t hash);
    void buildKeyIndex(TSectionEntry &section);
    std::size_t insertKey(TSectionEntry &section, std::string_view name, std::uint32_t hash);
    void appendLine(std::string raw);
    // Moves the first line of every section that starts after index by delta and drops their
    // key indexes, which refer to lines that moved.
    void shiftSections(std::size_t index, std::ptrdiff_t delta);
    void count(const TIniLine &line, int delta);

    std::vector<TIniLine> lines_;
    std::vector<std::unique_ptr<TSectionEntry>> sections_;
    std::array<std::vector<TSectionEntry *>, 256> buckets_;  // newest entry last
    TSectionEntry *lastSection_ = nullptr;
    TStatistics statistics_;
    bool indexKeys_ = false;
};

}  // namespace foundation
